/*
 * Provides an owned element tree, XMLTag, and XMLParser, which builds such a tree from text or a
 * file through pugixml. Each tag keeps attributes in document order, text pieces that remember
 * whether they were CDATA, and children held by unique_ptr. Parse loads the text into a pugi
 * document, requires a single root element, and copies the subtree with Convert. ToXml writes the
 * tree back through Write, escaping attribute values and plain text and splitting CDATA where
 * needed. Write emits all text pieces before all children, so the interleaving of text and child
 * elements is not kept. Lookups are linear scans in which the first match wins.
 */
#include "common/XMLTag.h"

#include <cstdio>
#include <pugixml.hpp>

#include "common/TextUtils.h"

namespace {

// Deeper documents are refused: the tree is freed and written recursively,
// and no catalogue comes near this.
constexpr std::size_t kMaxDepth = 512;

void AppendCData(std::string& out, std::string_view text) {
    // A "]]>" inside the text ends one section and starts the next.
    out += "<![CDATA[";
    // Example: "a]]>b" finds a hit at 1 and appends "a]]" and "]]><![CDATA[", and then ">b"
    // follows. The output is "<![CDATA[a]]]]><![CDATA[>b]]>", which reads back as "a]]>b".
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find("]]>", pos)) != std::string_view::npos; pos = hit + 2) {
        out.append(text.substr(pos, hit + 2 - pos));
        out += "]]><![CDATA[";
    }
    out.append(text.substr(pos));
    out += "]]>";
}

// Element and attribute names are written as they are. Only attribute values and plain text pass
// through EscapeMarkup. A tag with neither text nor children is written as a self-closing element.
void Write(const XMLTag& tag, std::string& out) {
    out += '<';
    out += tag.Name;
    for (const auto& [name, value] : tag.Attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        out += EscapeMarkup(value);
        out += '"';
    }
    if (tag.Children.empty() && tag.Content.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const XMLCData& piece : tag.Content) {
        if (piece.IsCData)
            AppendCData(out, piece.Text);
        else
            out += EscapeMarkup(piece.Text);
    }
    for (const auto& child : tag.Children)
        Write(*child, out);
    out += "</";
    out += tag.Name;
    out += '>';
}

// Copies the element subtree without recursion; false when it is too deep.
bool Convert(pugi::xml_node root, XMLTag& tag) {
    struct Item {
        pugi::xml_node node;
        XMLTag* tag;
        std::size_t depth;
    };
    // The root starts at depth 1, so a tree is refused once an element sits 513 levels deep. The
    // check happens when the item is popped.
    std::vector<Item> stack{{root, &tag, 1}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        if (item.depth > kMaxDepth)
            return false;
        item.tag->Name = item.node.name();
        for (pugi::xml_attribute a : item.node.attributes())
            item.tag->Attributes.emplace_back(a.name(), a.value());
        for (pugi::xml_node child : item.node.children()) {
            switch (child.type()) {
                case pugi::node_element:
                    // AddChild runs when the child is pushed, so Children keeps document order
                    // even though the stack processes the last child first. The stored pointer
                    // stays valid because each child is its own heap object.
                    stack.push_back({child, &item.tag->AddChild({}), item.depth + 1});
                    break;
                case pugi::node_pcdata:
                    item.tag->Content.push_back({child.value(), false});
                    break;
                case pugi::node_cdata:
                    item.tag->Content.push_back({child.value(), true});
                    break;
                // Comments, processing instructions and other node kinds are dropped.
                default:
                    break;
            }
        }
    }
    return true;
}

}  // namespace

// Returns the value of the first attribute with this name. An attribute that is present but empty
// returns "", not def.
std::string XMLTag::Attribute(std::string_view name, std::string_view def) const {
    for (const auto& [n, v] : Attributes)
        if (n == name)
            return v;
    return std::string(def);
}

bool XMLTag::HasAttribute(std::string_view name) const {
    for (const auto& attr : Attributes)
        if (attr.first == name)
            return true;
    return false;
}

// Plain and CDATA pieces are joined without separators. Text inside child elements is not
// included.
std::string XMLTag::Text() const {
    std::string out;
    for (const XMLCData& piece : Content)
        out += piece.Text;
    return out;
}

const XMLTag* XMLTag::Child(std::string_view name) const {
    for (const auto& c : Children)
        if (c->Name == name)
            return c.get();
    return nullptr;
}

std::vector<const XMLTag*> XMLTag::ChildrenNamed(std::string_view name) const {
    std::vector<const XMLTag*> out;
    for (const auto& c : Children)
        if (c->Name == name)
            out.push_back(c.get());
    return out;
}

// The returned reference stays valid while the child remains in Children, even after later
// additions, because only the unique_ptr moves.
XMLTag& XMLTag::AddChild(std::string name) {
    Children.push_back(std::make_unique<XMLTag>());
    Children.back()->Name = std::move(name);
    return *Children.back();
}

// Updates the first attribute with this name in place, keeping its position. A new name is
// appended at the end.
void XMLTag::SetAttribute(std::string_view name, std::string_view value) {
    for (auto& [n, v] : Attributes) {
        if (n == name) {
            v = value;
            return;
        }
    }
    Attributes.emplace_back(name, value);
}

std::string XMLTag::ToXml() const {
    std::string out;
    Write(*this, out);
    return out;
}

// Returns null on a parse error, on top-level text, on zero or several root elements, or on a tree
// too deep for Convert. With parse_ws_pcdata_single, whitespace-only text is kept when it is an
// element's only child, so "<a> </a>" keeps its " ".
std::unique_ptr<XMLTag> XMLParser::Parse(std::string_view text) {
    pugi::xml_document doc;
    // UTF-8 mode passes bytes through untouched, so GBK text survives as is.
    pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!r)
        return nullptr;
    // Exactly one element and nothing else but markup at the top level.
    pugi::xml_node root;
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            return nullptr;
        if (n.type() != pugi::node_element)
            continue;
        if (root)
            return nullptr;
        root = n;
    }
    if (!root)
        return nullptr;
    auto tag = std::make_unique<XMLTag>();
    if (!Convert(root, *tag))
        return nullptr;
    return tag;
}

// Reads the whole file in 8 KB chunks. A missing file or a read error gives null, just as
// malformed XML does.
std::unique_ptr<XMLTag> XMLParser::ParseFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    std::string text;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return nullptr;
    return Parse(text);
}
