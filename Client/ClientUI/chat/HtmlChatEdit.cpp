/*
 * Implements the chat input box. THtmlChatEdit wraps a plain-text-only TChatEditBox, takes its
 * background from the packaged editor page, and writes the document out as browser-shaped body
 * HTML: escaped text, IMG tags for pictures and the Ctrl+Enter marker for breaks.
 * ConvertEditorHtml reads that HTML both for sending and for measuring length. Key, mouse and
 * context-menu events of the box and its viewport pass through eventFilter. There, Enter maps to
 * sending and Ctrl keys to the same actions the menu offers. SetChatFont keeps the box's text
 * colour and FontStyle, the wrapper style of outgoing bodies, in step.
 */
#include "chat/HtmlChatEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIODevice>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <QVBoxLayout>

#include "chat/ChatBoxes.h"
#include "chat/ChatFormat.h"
#include "chat/ChatTexts.h"
#include "chat/HtmlChatView.h"
#include "common/GbkText.h"
#include "foundation/APIUtils.h"
#include "foundation/ResDll.h"

namespace {

// U+2028, Qt's line separator: Ctrl+Enter inserts it so the break stays inside one block, and
// AppendEscaped writes it as kEditorLineBreak.
constexpr char16_t kLineSeparator = 0x2028;

// Used on ColorToHtml's output, e.g. "#FF0080" becomes "#ff0080".
std::string LowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// Text as a browser writes it inside the body.
void AppendEscaped(const QString& text, QString& out) {
    // A no-break space becomes &nbsp; and every break form, U+2028 included, becomes the editor's
    // line-break marker, the form ConvertEditorHtml turns into a blank.
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case 0x00A0:
                out += QLatin1String("&nbsp;");
                break;
            case kLineSeparator:
            case u'\n':
            case u'\r':
                out += QLatin1String(kEditorLineBreak.data(), kEditorLineBreak.size());
                break;
            default:
                out += c;
                break;
        }
    }
}

// Newlines of pasted text would cut the message at the receiver: blanks.
std::string FlattenLines(std::string text) {
    // Works byte by byte because GBK double-byte characters never use 0x0D or 0x0A; a CR LF pair
    // becomes two blanks.
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// Shared by the clipboard command and by drops and pastes into the box, so both obey the same
// limit.
std::string CutToPasteLimit(const std::string& text) {
    return text.substr(0, GbkSafePrefix(text, kPasteLimit));
}

}  // namespace

// Builds font shorthand, then colour, then decoration: bold size 12, name Arial, colour 0x0000FF,
// underline gives "font:bold 12pt Arial; color=#ff0000; text-decoration:underline". The colour
// uses the "=" wire form.
std::string BuildFontStyle(int styles, const std::string& name, std::uint32_t color, int size) {
    std::string style = "font:";
    if (styles & kFontBold) {
        style += "bold ";
    }
    if (styles & kFontItalic) {
        style += "italic ";
    }
    style += std::to_string(size) + "pt " + name;
    // The colour as a browser reports it back: lower-case hexadecimal.
    style += "; color=" + LowerAscii(ColorToHtml(color));
    if (styles & kFontUnderline) {
        style += "; text-decoration:underline";
    }
    return style;
}

const std::string& DefaultFontStyle() {
    // Unlike BuildFontStyle, this spells the colour with ":".
    return GbkText("font:10pt 宋体; color:#000000");
}

bool TChatEditBox::canInsertFromMimeData(const QMimeData* source) const {
    // Only text is accepted, so dropped or pasted rich content arrives as its plain text.
    return source != nullptr && source->hasText();
}

void TChatEditBox::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) {
        return;
    }
    // Insertion goes through OnPasteText, which the constructor sets to PasteText so line breaks
    // are flattened; without a handler the paste is dropped.
    const std::string text = CutToPasteLimit(QStringToGbk(source->text()));
    if (OnPasteText) {
        OnPasteText(text);
    }
}

THtmlChatEdit::THtmlChatEdit(QWidget* parent) : QWidget(parent), wb_(new TChatEditBox(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wb_);
    // Rich text and undo are off. The filter goes on both the box and its viewport so key, mouse
    // and menu events reach eventFilter whichever receives them.
    wb_->setAcceptRichText(false);
    wb_->setUndoRedoEnabled(false);
    wb_->setContextMenuPolicy(Qt::NoContextMenu);
    wb_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    wb_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wb_->OnPasteText = [this](const std::string& text) { PasteText(text); };
    wb_->installEventFilter(this);
    wb_->viewport()->installEventFilter(this);

    // Built once; ContextMenu sets the enabled states at each popup.
    menu_ = new QMenu(this);
    miSelectAll_ = menu_->addAction(GbkToQString(GbkText("全选(Ctrl+A)")));
    miCopy_ = menu_->addAction(GbkToQString(GbkText("复制(Ctrl+C)")));
    miPaste_ = menu_->addAction(GbkToQString(GbkText("粘贴(Ctrl+V)")));
    miCut_ = menu_->addAction(GbkToQString(GbkText("剪切(Ctrl+X)")));
    miClear_ = menu_->addAction(GbkToQString(GbkText("清除(Ctrl+Q)")));
    connect(miSelectAll_, &QAction::triggered, wb_, &QTextEdit::selectAll);
    connect(miCopy_, &QAction::triggered, wb_, &QTextEdit::copy);
    connect(miPaste_, &QAction::triggered, this, [this] { PasteClipboard(); });
    connect(miCut_, &QAction::triggered, wb_, &QTextEdit::cut);
    connect(miClear_, &QAction::triggered, this, [this] { ClearEditor(); });

    InitPage();
}

THtmlChatEdit::~THtmlChatEdit() = default;

// The page is read only for its background colour. Without the resource library, the page or a
// background-color in it, the fixed default colour stays.
void THtmlChatEdit::InitPage() {
    QString page;
    if (ResDll != nullptr) {
        ResDll->Load();
        if (auto stream = ResDll->OpenResource("editor", "html")) {
            page = DecodePageBytes(stream->readAll());
        }
    }
    // The editable body's own style sits last in the page (written by its
    // load script); its background is the box's.
    QColor background(0xFB, 0xEF, 0xF7);
    static const QRegularExpression bg(QStringLiteral("background-color:\\s*(#[0-9A-Fa-f]{6})"));
    QString last;
    // Only the last capture is kept, so any earlier colour in the page is overridden.
    for (auto it = bg.globalMatch(page); it.hasNext();) {
        last = it.next().captured(1);
    }
    if (!last.isEmpty()) {
        background = QColor(last);
    }
    QPalette palette = wb_->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, Qt::black);
    wb_->setPalette(palette);
    // The 10 pt 宋体 default matches the font of DefaultFontStyle.
    QFont font = wb_->document()->defaultFont();
    font.setFamily(GbkToQString(GbkText("宋体")));
    font.setPointSize(10);
    wb_->document()->setDefaultFont(font);
    wb_->document()->setDocumentMargin(2);
    ApplyTextColor();
    // Posted through a zero timer, so OnNavigateComplete2 fires after the constructor returns and
    // the owner can set the handler first.
    QTimer::singleShot(0, this, [this] {
        if (OnNavigateComplete2) {
            OnNavigateComplete2();
        }
    });
}

std::string THtmlChatEdit::BodyHtml() const {
    // Built as one text and converted once: the conversion dominates.
    QString out = QStringLiteral("<BODY>");
    const QTextDocument* doc = wb_->document();
    bool firstBlock = true;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (!firstBlock) {
            // A second paragraph only comes from foreign HTML; keep its text
            // on the same line rather than lose it.
            out += QLatin1String(kEditorLineBreak.data(), kEditorLineBreak.size());
        }
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // The image name goes into src as it stands, so the folder plus file name given to
                // InsertEmoticon is what ConvertEditorHtml reads back.
                const QString src = format.toImageFormat().name();
                // One object character per picture in the fragment.
                for (int i = 0; i < fragment.length(); ++i) {
                    out += QLatin1String("<IMG src=\"") + src + QLatin1String("\">");
                }
                continue;
            }
            AppendEscaped(fragment.text(), out);
        }
    }
    out += QLatin1String("</BODY>");
    return QStringToGbk(out);
}

std::string THtmlChatEdit::ReadChatInfo() {
    const std::string html = BodyHtml();
    const std::optional<std::string> text = ConvertEditorHtml(html);
    // The editor is cleared only on success. An unreadable picture leaves the text in place and
    // returns empty, which GetChatMessage treats as nothing to send.
    if (!text) {
        WriteLog("ReadChatInfo: unreadable picture in " + html);
        return {};
    }
    ClearEditor();
    DebugLine("ReadChatInfo outerHtml:" + html);
    return *text;
}

std::string THtmlChatEdit::GetChatMessage() {
    const std::string text = ReadChatInfo();
    DebugLine("ReadChatInfo Result:" + text);
    if (text.empty()) {
        return {};
    }
    // FontStyle as SetChatFont last built it wraps the text.
    return WrapMessageBody(FontStyle, text);
}

int THtmlChatEdit::MessageLength() const {
    // Measured on the converted message, so a picture counts as its code's bytes. It is -1 when a
    // picture is unreadable.
    const std::optional<std::string> text = ConvertEditorHtml(BodyHtml());
    return text ? static_cast<int>(text->size()) : -1;
}

void THtmlChatEdit::InsertEmoticon(const std::string& folder, const std::string& fileName) {
    // emotionFolder_ holds the folder of the most recent picture.
    emotionFolder_ = folder;
    FocusEditor();
    QTextImageFormat image;
    image.setName(GbkToQString(folder + fileName));
    image.setForeground(textColor_);  // text typed after the picture keeps it
    wb_->textCursor().insertImage(image);
}

void THtmlChatEdit::PasteHtml(const std::string& html) {
    FocusEditor();
    // Unlike pasting, this parses HTML, so it can add pictures and extra blocks that BodyHtml then
    // writes out.
    wb_->textCursor().insertHtml(GbkToQString(html));
}

void THtmlChatEdit::PasteText(const std::string& text) {
    FocusEditor();
    wb_->textCursor().insertText(GbkToQString(FlattenLines(text)));
}

void THtmlChatEdit::SetPlainText(const std::string& text) {
    // Replacing the content drops character formats, so the text colour is applied again.
    wb_->setPlainText(GbkToQString(text));
    ApplyTextColor();
}

void THtmlChatEdit::SetHtml(const std::string& html) {
    wb_->setHtml(GbkToQString(html));
    // Typing continues after the loaded HTML.
    wb_->moveCursor(QTextCursor::End);
    ApplyTextColor();
}

void THtmlChatEdit::ClearEditor() {
    wb_->clear();
    ApplyTextColor();
}

void THtmlChatEdit::ApplyTextColor() {
    QTextCharFormat format;
    format.setForeground(textColor_);
    // Colours existing text and also the cursor's current format, so the next typed text uses it.
    // Only the foreground is merged; other formats stay.
    QTextCursor all(wb_->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    wb_->mergeCurrentCharFormat(format);
}

void THtmlChatEdit::FocusEditor() {
    wb_->setFocus(Qt::OtherFocusReason);
}

void THtmlChatEdit::SetChatFont(int styles, const std::string& name, std::uint32_t color,
                                int size) {
    QFont font = wb_->document()->defaultFont();
    font.setFamily(GbkToQString(name));
    // A size of 0 or less keeps the box's point size, while BuildFontStyle still gets the size as
    // given.
    if (size > 0) {
        font.setPointSize(size);
    }
    font.setBold((styles & kFontBold) != 0);
    font.setItalic((styles & kFontItalic) != 0);
    font.setUnderline((styles & kFontUnderline) != 0);
    wb_->document()->setDefaultFont(font);
    QPalette palette = wb_->palette();
    // Goes through ColorToHtml, where the lowest byte is red: 0x0000FF shows as red.
    textColor_ = QColor(GbkToQString(ColorToHtml(color)));
    palette.setColor(QPalette::Text, textColor_);
    wb_->setPalette(palette);
    ApplyTextColor();
    // Rebuilt from the same arguments, so outgoing bodies match what the box shows.
    FontStyle = BuildFontStyle(styles, name, color, size);
}

QMenu* THtmlChatEdit::ContextMenu() {
    // Select all and clear need text, copy and cut need a selection, and paste is always offered.
    const bool hasText = !wb_->document()->isEmpty();
    const bool hasSelection = wb_->textCursor().hasSelection();
    miSelectAll_->setEnabled(hasText);
    miClear_->setEnabled(hasText);
    miCopy_->setEnabled(hasSelection);
    miCut_->setEnabled(hasSelection);
    miPaste_->setEnabled(true);
    return menu_;
}

void THtmlChatEdit::PasteClipboard() {
    const std::string text = QStringToGbk(QApplication::clipboard()->text());
    // An empty clipboard text, or one starting with a carriage return, is ignored. Otherwise the
    // text is cut to the limit before PasteText flattens it.
    if (text.empty() || text[0] == '\r') {
        return;
    }
    PasteText(CutToPasteLimit(text));
}

void THtmlChatEdit::PressEnter() {
    if (!OnEnterChat) {
        return;
    }
    // Over MaxLength, a warning shows and the text stays; 0 (empty) and -1 (unreadable picture)
    // send nothing.
    const int length = MessageLength();
    if (length > MaxLength) {
        ShowChatBox(this, GbkText("您输入的字数超过最大字符限制！"), GbkText("提示"),
                    TBoxIcon::Warning);
    } else if (length > 0) {
        OnEnterChat();
    }
}

// Returns true when the key is consumed, so eventFilter keeps it from the box. Ctrl+F is swallowed
// with no action, and other Ctrl keys reach the box.
bool THtmlChatEdit::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (ctrl) {
            wb_->textCursor().insertText(QString(QChar(kLineSeparator)));
        } else {
            PressEnter();
        }
        return true;
    }
    if (!ctrl) {
        return false;
    }
    switch (key) {
        case Qt::Key_A:
            wb_->selectAll();
            return true;
        case Qt::Key_C:
            wb_->copy();
            return true;
        case Qt::Key_V:
            PasteClipboard();
            return true;
        case Qt::Key_X:
            wb_->cut();
            return true;
        case Qt::Key_Q:
            ClearEditor();
            return true;
        case Qt::Key_F:
            return true;
        default:
            return false;
    }
}

bool THtmlChatEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != wb_ && watched != wb_->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            return HandleKey(key->key(), key->modifiers());
        }
        case QEvent::ShortcutOverride: {
            // Accepting ShortcutOverride for the handled Ctrl keys keeps window shortcuts from
            // taking them, so the KeyPress arrives here.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers().testFlag(Qt::ControlModifier)) {
                switch (key->key()) {
                    case Qt::Key_A:
                    case Qt::Key_C:
                    case Qt::Key_V:
                    case Qt::Key_X:
                    case Qt::Key_Q:
                    case Qt::Key_F:
                        event->accept();
                        return true;
                    default:
                        break;
                }
            }
            return false;
        }
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            // Pops up this widget's menu at the event's global position and consumes the event.
            ContextMenu()->popup(menuEvent->globalPos());
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // A right-button double click is swallowed; other double clicks reach the box.
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        default:
            return false;
    }
}
