/*
 * Tests the XML parser and tag writer. Parsing builds a tree of named tags whose attributes keep
 * their source order and whose content is a list of pieces, each marked as CDATA or text, with
 * entities decoded. GBK bytes and a leading UTF-8 byte order mark pass through unchanged.
 * Malformed, multi-root, very deep or unreadable input gives null. ToXml escapes text and splits
 * CDATA so that its output parses back to the same tree.
 */
#include "common/XMLTag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/GbkText.h"

namespace {

TEST(XMLParser, BuildsTheTree) {
    auto root = XMLParser::Parse(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
        "<gifts ver=\"2\">\n"
        "  <gift id=\"1\" name=\"rose\" price=\"10\"/>\n"
        "  <gift name=\"car\" id=\"2\">fast &amp; red</gift>\n"
        "  <note><![CDATA[<b>x</b>]]> tail</note>\n"
        "  <blank> </blank>\n"
        "</gifts>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name, "gifts");
    EXPECT_EQ(root->Attribute("ver"), "2");
    EXPECT_TRUE(root->Content.empty());  // indentation between tags is no content
    auto gifts = root->ChildrenNamed("gift");
    ASSERT_EQ(gifts.size(), 2u);
    // Attributes are stored as ordered name/value pairs in document order, not sorted or keyed by
    // name.
    EXPECT_EQ(gifts[0]->Attributes, (std::vector<std::pair<std::string, std::string>>{
                                        {"id", "1"}, {"name", "rose"}, {"price", "10"}}));
    // The second gift writes name before id, and that order is kept.
    EXPECT_EQ(gifts[1]->Attributes.front().first, "name");
    // Text joins the content pieces, with &amp; already decoded to a single &.
    EXPECT_EQ(gifts[1]->Text(), "fast & red");
    EXPECT_EQ(gifts[1]->Attribute("missing", "def"), "def");
    EXPECT_FALSE(gifts[1]->HasAttribute("ID"));  // names are exact

    const XMLTag* note = root->Child("note");
    ASSERT_NE(note, nullptr);
    // A CDATA piece and the plain " tail" after it are separate content pieces, and Text
    // concatenates them.
    ASSERT_EQ(note->Content.size(), 2u);
    EXPECT_TRUE(note->Content[0].IsCData);
    EXPECT_EQ(note->Content[0].Text, "<b>x</b>");
    EXPECT_FALSE(note->Content[1].IsCData);
    EXPECT_EQ(note->Text(), "<b>x</b> tail");
    // Whitespace-only content in a tag without children is kept, unlike the indentation between
    // child tags checked above.
    EXPECT_EQ(root->Child("blank")->Text(), " ");
    EXPECT_EQ(root->Child("none"), nullptr);
}

TEST(XMLParser, KeepsGbkBytes) {
    // The GBK bytes must come back unchanged from both an attribute value and the text.
    const std::string name = Utf8ToGbk("鲜花");
    auto root = XMLParser::Parse("<a n=\"" + name + "\">" + name + "</a>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Attribute("n"), name);
    EXPECT_EQ(root->Text(), name);
    // A UTF-8 byte order mark before the first tag is skipped.
    auto bom = XMLParser::Parse("\xEF\xBB\xBF<a/>");
    ASSERT_NE(bom, nullptr);
    EXPECT_EQ(bom->Name, "a");
}

TEST(XMLParser, TextThatDoesNotParseGivesNoTree) {
    // Each of these is rejected: empty, whitespace only, a mismatched close, an unclosed tag, an
    // unquoted value, no tag at all, and two root elements.
    for (const char* bad :
         {"", "   ", "<a><b></a>", "<a>", "<a x=1/>", "just text", "<a></a><b></b>"})
        EXPECT_EQ(XMLParser::Parse(bad), nullptr) << bad;
    // 100000 nested levels are well-formed, yet they must still give null, so the parser has a
    // depth limit below that.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    for (int i = 0; i < 100000; ++i)
        deep += "</d>";
    EXPECT_EQ(XMLParser::Parse(deep), nullptr);
    EXPECT_EQ(XMLParser::ParseFile("/nonexistent/gift.xml"), nullptr);
}

TEST(XMLParser, ParseFile) {
    auto path = std::filesystem::temp_directory_path() / "xmltag_test_file.xml";
    // The temporary stream is flushed and closed at the end of this statement, before ParseFile
    // reads the file.
    std::ofstream(path, std::ios::binary) << "<root><item k=\"v\"/></root>";
    auto root = XMLParser::ParseFile(path.string());
    // The file is removed before the assertions so that a failing check does not leave it behind.
    std::filesystem::remove(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Child("item")->Attribute("k"), "v");
}

TEST(XMLTag, WritesEscapesAndEmptyTags) {
    XMLTag root;
    root.Name = "r";
    root.SetAttribute("a", "x&y'\"<>");
    root.SetAttribute("b", "1");
    root.SetAttribute("a", "z");  // replaced in place
    XMLTag& empty = root.AddChild("e");
    // An empty value is still written as k="", and a tag without content is written self-closed.
    empty.SetAttribute("k", "");
    XMLTag& text = root.AddChild("t");
    text.Content.push_back({"a<b & 'c' \"d\">", false});
    XMLTag& cdata = root.AddChild("c");
    // "]]>" cannot appear inside one CDATA section, so ToXml ends the section after "]]" and opens
    // a new one for the rest, as the expected string shows.
    cdata.Content.push_back({"<raw>]]>end", true});
    // All five special characters are escaped in text: & < > ' and ".
    EXPECT_EQ(root.ToXml(),
              "<r a=\"z\" b=\"1\"><e k=\"\"/>"
              "<t>a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;</t>"
              "<c><![CDATA[<raw>]]]]><![CDATA[>end]]></c></r>");

    // What is written parses back to the same tree.
    auto again = XMLParser::Parse(root.ToXml());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ToXml(), root.ToXml());
    // The two CDATA sections written above join back into the original text.
    EXPECT_EQ(again->Child("c")->Text(), "<raw>]]>end");
    EXPECT_EQ(again->Child("t")->Text(), text.Text());
}

}  // namespace
