/*
 * Shows chat lines in a read-only rich-text browser. Each line arrives as GBK HTML through
 * AppendLine, loses its trailing break, gets its colours styled for display, and is inserted as
 * one or more blocks tagged with a per-line id in the block user state, so RewriteElement can
 * later find and replace exactly those blocks. A bounded TMsgArray keeps the newest lines; after
 * kRebuildAfter appends the document is cleared and rebuilt from it. GIF pictures animate through
 * shared QMovie objects counted per source by UseMovies. An event filter on the browser and its
 * viewport routes keys, context menus and link clicks to HandleKey, ContextMenuAt and NavigateAt.
 */
#include "chat/HtmlChatView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "chat/ChatTexts.h"
#include "common/GbkText.h"
#include "foundation/ResDll.h"

namespace {

// Used when the resource pack has no page: the two classes the client's own
// lines need.
const char* const kFallbackStyle = ".nickrgb { color: #1F4E9A; } .red { color: #FF0000; }";

// File URLs give their local path and scheme-less URLs, such as a bare path parsed as a URL, give
// their path; any other scheme gives an empty string, so no load or movie is attempted for it.
QString LocalPathOf(const QUrl& url) {
    if (url.isLocalFile()) {
        return url.toLocalFile();
    }
    if (url.scheme().isEmpty()) {
        return url.path();
    }
    return {};
}

// One line per text block: the block break stands for the line's "<BR>".
std::string WithoutTrailingBreak(const std::string& html) {
    std::size_t end = html.size();
    while (end > 0 && (html[end - 1] == ' ' || html[end - 1] == '\r' || html[end - 1] == '\n')) {
        --end;
    }
    // Trailing blanks, CRs and LFs are skipped first, so "hi<br>\r\n" ends at "hi<br>" and then
    // loses the tag, giving "hi"; only one break tag is removed, and text ending in anything else
    // is returned unchanged with its blanks.
    if (end >= 4) {
        const std::string tail = html.substr(end - 4, 4);
        if (tail == "<BR>" || tail == "<br>" || tail == "<Br>" || tail == "<bR>") {
            return html.substr(0, end - 4);
        }
    }
    return html;
}

// The name must be longer than the four-character extension itself; only an all-lower or all-upper
// ".gif" matches, so a ".Gif" source is not animated.
bool IsGifSource(const std::string& src) {
    return src.size() > 4 && (src.compare(src.size() - 4, 4, ".gif") == 0 ||
                              src.compare(src.size() - 4, 4, ".GIF") == 0);
}

}  // namespace

// With capacity 0 nothing is kept; otherwise the oldest line is dropped once full, so the array
// holds at most capacity_ of the newest lines.
void TMsgArray::Add(std::string line) {
    if (capacity_ == 0) {
        return;
    }
    if (lines_.size() >= capacity_) {
        lines_.pop_front();
    }
    lines_.push_back(std::move(line));
}

// Only the first equal line changes, so with duplicate lines the later copies keep their old text;
// RewriteElement uses this to keep recent_ in step with the shown lines.
bool TMsgArray::ReplaceFirst(const std::string& from, const std::string& to) {
    for (std::string& line : lines_) {
        if (line == from) {
            line = to;
            return true;
        }
    }
    return false;
}

// Only image resources are served, and only from local paths; an unreadable file or any other
// resource type gives an empty QVariant, so the document shows no picture.
QVariant TChatBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) {
        return {};
    }
    const QString path = LocalPathOf(name);
    if (path.isEmpty()) {
        return {};
    }
    QImage image(path);
    if (image.isNull()) {
        return {};
    }
    return image;
}

// UTF-8 is tried first; a replacement character in the result means the bytes were not clean
// UTF-8, so the whole page is read as GBK instead.
QString DecodePageBytes(const QByteArray& bytes) {
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter)) {
        return utf8;
    }
    return QString::fromStdString(GbkToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

// Collects the body of every style element, matched case-insensitively and across line breaks; the
// lazy match ends each block at its own closing tag, and a newline separates blocks. Empty when
// the page has none.
QString PageStyleSheet(const QString& page) {
    static const QRegularExpression style(
        QStringLiteral("<style[^>]*>(.*?)</style>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString css;
    for (auto it = style.globalMatch(page); it.hasNext();) {
        css += it.next().captured(1);
        css += QLatin1Char('\n');
    }
    return css;
}

// Undo is turned off on both the widget and its document so appended lines build up no undo
// history.
THtmlChatView::THtmlChatView(QWidget* parent) : QWidget(parent), wb_(new TChatBrowser(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wb_);
    wb_->setOpenLinks(false);
    wb_->setOpenExternalLinks(false);
    wb_->setUndoRedoEnabled(false);
    wb_->setContextMenuPolicy(Qt::NoContextMenu);
    wb_->document()->setUndoRedoEnabled(false);
    wb_->document()->setDefaultStyleSheet(QString::fromLatin1(kFallbackStyle));
    wb_->installEventFilter(this);
    // Mouse events arrive at the viewport rather than the browser, so the filter is installed on
    // both.
    wb_->viewport()->installEventFilter(this);
    // Keeps the view at the bottom whenever the content grows, including when a picture's size
    // changes the layout after the line was appended.
    connect(wb_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (enableScroll_) {
            ScrollToEnd();
        }
    });

    selectionMenu_ = new QMenu(this);
    miSelectAll_ = selectionMenu_->addAction(GbkToQString(GbkText("全选(Ctrl+A)")));
    miCopy_ = selectionMenu_->addAction(GbkToQString(GbkText("复制(Ctrl+C)")));
    miClear_ = selectionMenu_->addAction(GbkToQString(GbkText("清除(Ctrl+Q)")));
    connect(miSelectAll_, &QAction::triggered, this, [this] { SelectAll(); });
    connect(miCopy_, &QAction::triggered, this, [this] { CopySelection(); });
    connect(miClear_, &QAction::triggered, this, [this] { ClearLines(); });

    // These actions act on linkUserId_ and linkNickName_, which ContextMenuAt sets from the link
    // under the pointer just before this menu pops up.
    userMenu_ = new QMenu(this);
    connect(userMenu_->addAction(GbkToQString(GbkText("复制昵称"))), &QAction::triggered, this,
            [this] { CopyText(linkNickName_); });
    connect(userMenu_->addAction(GbkToQString(GbkText("复制ID"))), &QAction::triggered, this,
            [this] { CopyText(std::to_string(linkUserId_)); });
    userMenu_->addSeparator();
    connect(userMenu_->addAction(GbkToQString(GbkText("选中赠送用户"))), &QAction::triggered, this,
            [this] {
                if (OnSelectToGift) {
                    OnSelectToGift(linkUserId_, linkNickName_);
                }
            });
    connect(userMenu_->addAction(GbkToQString(GbkText("选中聊天对象"))), &QAction::triggered, this,
            [this] {
                if (OnSelectToChat) {
                    OnSelectToChat(linkUserId_, linkNickName_);
                }
            });
    connect(userMenu_->addAction(GbkToQString(GbkText("用户定位"))), &QAction::triggered, this,
            [this] {
                if (OnFindinUserList) {
                    OnFindinUserList(linkUserId_, linkNickName_);
                }
            });
}

THtmlChatView::~THtmlChatView() = default;

void THtmlChatView::InitPage() {
    QString page;
    // Without a resource pack or a "template" page, page stays empty and InitPageFrom falls back
    // to kFallbackStyle and an empty document.
    if (ResDll != nullptr) {
        ResDll->Load();
        if (auto stream = ResDll->OpenResource("template", "html")) {
            page = DecodePageBytes(stream->readAll());
        }
    }
    InitPageFrom(page);
}

void THtmlChatView::InitPageFrom(const QString& page) {
    const QString css = PageStyleSheet(page);
    // A page without style content, or with only blanks in it, keeps the fallback classes so the
    // client's own lines still get their colours.
    wb_->document()->setDefaultStyleSheet(
        css.trimmed().isEmpty() ? QString::fromLatin1(kFallbackStyle) : css);
    // The page's body gives the look (colours, margins); its text, if any,
    // is not chat and goes with the first clear.
    wb_->setHtml(page);
    wb_->document()->setUndoRedoEnabled(false);
    // Records whether the page left any content, so the first inserted line knows whether it needs
    // a new block or can use the empty one.
    pageEmpty_ = wb_->document()->isEmpty();
    // The loaded page replaced every block, so no shown line is left to rewrite.
    shown_.clear();
}

void THtmlChatView::AppendLine(const std::string& html) {
    // Once kRebuildAfter lines have been appended the document is rebuilt from recent_, which
    // holds only the newest lines, so the document stops growing; the counter then restarts and
    // the new line is added after the rebuild.
    if (lineCount_ >= kRebuildAfter) {
        ClearLines();
        for (const std::string& line : recent_.Lines()) {
            InsertLine(line);
        }
        lineCount_ = 0;
    }
    ++lineCount_;
    recent_.Add(html);
    InsertLine(html);
    if (enableScroll_) {
        ScrollToEnd();
    }
}

void THtmlChatView::ClearLines() {
    // Removing all text leaves one empty block; its formats are reset and its state set to -1 so
    // no old line's id stays on it.
    QTextCursor cursor(wb_->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.block().setUserState(-1);
    for (const TShownLine& line : shown_) {
        UseMovies(line.Html, -1);
    }
    shown_.clear();
    // The next line then goes into the remaining empty block instead of after it.
    pageEmpty_ = true;
}

void THtmlChatView::SelectAll() {
    wb_->selectAll();
}

void THtmlChatView::CopySelection() {
    // Copying only with a selection leaves the clipboard untouched when nothing is selected.
    if (wb_->textCursor().hasSelection()) {
        wb_->copy();
    }
}

void THtmlChatView::SetEnableScroll(bool on) {
    enableScroll_ = on;
}

std::vector<std::string> THtmlChatView::ShownLines() const {
    std::vector<std::string> out;
    out.reserve(shown_.size());
    for (const TShownLine& line : shown_) {
        out.push_back(line.Html);
    }
    return out;
}

// Movies paused at zero uses and single-frame pictures, which are never started, are not counted.
int THtmlChatView::RunningMovieCount() const {
    int n = 0;
    for (const auto& [src, slot] : movies_) {
        n += slot.Movie->state() == QMovie::Running ? 1 : 0;
    }
    return n;
}

void THtmlChatView::InsertLine(const std::string& html) {
    const int id = nextLineId_++;
    // Movies are taken before insertion so each GIF's first frame is already a document resource
    // when the line is laid out.
    UseMovies(html, +1);
    QTextCursor cursor(wb_->document());
    cursor.movePosition(QTextCursor::End);
    // A new block separates this line from the last; when the document is empty the line goes into
    // the existing block so no blank line sits above it.
    if (!pageEmpty_) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    pageEmpty_ = false;
    InsertBlocks(cursor, html, id);
    shown_.push_back({id, html});
}

// The block numbers before and after insertHtml bracket every block the line produced; each is
// tagged with the id. For example, starting at block 7 with HTML holding one paragraph break ends
// at block 8, so blocks 7 and 8 get the id.
void THtmlChatView::InsertBlocks(QTextCursor& cursor, const std::string& html, int id) {
    const int first = cursor.blockNumber();
    cursor.insertHtml(GbkToQString(StyleColorsForDisplay(WithoutTrailingBreak(html))));
    const int last = cursor.blockNumber();
    QTextBlock block = wb_->document()->findBlockByNumber(first);
    for (int n = first; n <= last && block.isValid(); ++n, block = block.next()) {
        block.setUserState(id);
    }
}

// Only the first shown line holding the element is rewritten. The new HTML's movies are taken
// before the old ones are released, so a GIF used by both never drops to zero uses and gets
// paused.
bool THtmlChatView::RewriteElement(const std::string& id, TElementRewrite how) {
    for (TShownLine& line : shown_) {
        std::string html = line.Html;
        if (!RewriteElementById(html, id, how)) {
            continue;
        }
        recent_.ReplaceFirst(line.Html, html);
        UseMovies(html, +1);
        UseMovies(line.Html, -1);
        line.Html = html;

        QTextDocument* doc = wb_->document();
        QTextBlock first;
        QTextBlock last;
        // A line's blocks are contiguous, so the scan stops at the first untagged block after the
        // run.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (b.userState() == line.Id) {
                if (!first.isValid()) {
                    first = b;
                }
                last = b;
            } else if (first.isValid()) {
                break;
            }
        }
        // When no block carries the id anymore, the stored line and recent_ are still updated and
        // the call counts as done.
        if (!first.isValid()) {
            return true;
        }
        QTextCursor cursor(doc);
        cursor.setPosition(first.position());
        // The selection stops before the last block's own terminator, so the following line's
        // block stays intact; the char format is reset so the new HTML does not inherit the
        // removed text's style.
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setCharFormat(QTextCharFormat());
        InsertBlocks(cursor, html, line.Id);
        return true;
    }
    return false;
}

// Keeps one QMovie per GIF source with a use count; +1 creates and starts it as needed, -1
// releases, and a source never seen is ignored on release. The quick check only looks for
// all-lower or all-upper img tags.
void THtmlChatView::UseMovies(const std::string& html, int delta) {
    if (html.find("<img") == std::string::npos && html.find("<IMG") == std::string::npos) {
        return;
    }
    for (const std::string& src : ImageSources(html)) {
        if (!IsGifSource(src)) {
            continue;
        }
        const QString key = GbkToQString(src);
        auto it = movies_.find(key);
        if (it == movies_.end()) {
            if (delta < 0) {
                continue;
            }
            auto* movie = new QMovie(LocalPathOf(QUrl(key)), QByteArray(), this);
            // A file QMovie cannot read gets no movie; the picture then comes from loadResource as
            // a still image.
            if (!movie->isValid()) {
                delete movie;
                continue;
            }
            const QUrl url(key);
            // Each new frame replaces the document's image resource for that URL and repaints,
            // which is what animates every line showing that picture.
            connect(movie, &QMovie::frameChanged, this, [this, movie, url] {
                wb_->document()->addResource(QTextDocument::ImageResource, url,
                                             movie->currentPixmap());
                wb_->viewport()->update();
            });
            it = movies_.emplace(key, TMovieSlot{movie, 0}).first;
            // The first frame is in place before the line is laid out, so the
            // picture has its size from the start.
            movie->jumpToFrame(0);
        }
        TMovieSlot& slot = it->second;
        // Clamped at zero so extra releases cannot push the count negative.
        slot.Uses = std::max(0, slot.Uses + delta);
        // Single-frame pictures are never started. A movie whose uses reach zero is paused, not
        // deleted, so it stays in movies_ for reuse.
        if (slot.Uses > 0 && slot.Movie->state() != QMovie::Running &&
            slot.Movie->frameCount() != 1) {
            slot.Movie->start();
        } else if (slot.Uses == 0 && slot.Movie->state() == QMovie::Running) {
            slot.Movie->setPaused(true);
        }
    }
}

void THtmlChatView::ScrollToEnd() {
    // The horizontal bar is reset to the left as well, so a wide line does not leave the view
    // scrolled sideways.
    wb_->horizontalScrollBar()->setValue(0);
    QScrollBar* bar = wb_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void THtmlChatView::CopyText(const std::string& gbk) {
    QApplication::clipboard()->setText(GbkToQString(gbk));
}

bool THtmlChatView::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    // F5 is swallowed with or without modifiers, and Ctrl+F is swallowed without doing anything;
    // other keys go on to the browser.
    if (key == Qt::Key_F5) {
        return true;
    }
    if (!ctrl) {
        return false;
    }
    switch (key) {
        case Qt::Key_A:
            SelectAll();
            return true;
        case Qt::Key_C:
            CopySelection();
            return true;
        case Qt::Key_F:
            return true;
        default:
            return false;
    }
}

QMenu* THtmlChatView::ContextMenuAt(const QPoint& viewportPos) {
    const QString href = wb_->anchorAt(viewportPos);
    // An href such as "id:123 name" is split on colons and blanks into "id", "123" and "name",
    // giving id 123 and nickname "name". A non-numeric id gives 0, and a nickname with blanks or
    // colons keeps only its first piece.
    if (href.startsWith(QLatin1String("id:"))) {
        static const QRegularExpression separators(QStringLiteral("[: ]"));
        const QStringList fields = href.split(separators, Qt::SkipEmptyParts);
        bool ok = false;
        const int id = fields.size() > 1 ? fields[1].toInt(&ok) : 0;
        linkUserId_ = ok ? id : 0;
        linkNickName_ = fields.size() > 2 ? QStringToGbk(fields[2]) : std::string();
        return userMenu_;
    }
    // Select all and clear are enabled only when there is text, and copy only when something is
    // selected.
    const bool hasText = !wb_->document()->toPlainText().isEmpty();
    miSelectAll_->setEnabled(hasText);
    miClear_->setEnabled(hasText);
    miCopy_->setEnabled(!wb_->textCursor().selectedText().isEmpty());
    return selectionMenu_;
}

bool THtmlChatView::NavigateAt(const QPoint& viewportPos) {
    const QString href = wb_->anchorAt(viewportPos);
    if (href.isEmpty()) {
        return false;
    }
    // The click counts as handled even without an OnSelect handler, so the browser never follows
    // the link itself.
    if (OnSelect) {
        OnSelect(QStringToGbk(href));
    }
    return true;
}

bool THtmlChatView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != wb_ && watched != wb_->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            return HandleKey(key->key(), key->modifiers());
        }
        case QEvent::ShortcutOverride: {
            // Keep the application's shortcuts away from the pane's own keys.
            auto* key = static_cast<QKeyEvent*>(event);
            const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
            if (key->key() == Qt::Key_F5 ||
                (ctrl &&
                 (key->key() == Qt::Key_A || key->key() == Qt::Key_C || key->key() == Qt::Key_F))) {
                event->accept();
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            // A context menu event on the browser itself, as from the keyboard, carries widget
            // coordinates; they are mapped into the viewport because anchorAt expects viewport
            // positions.
            const QPoint pos = watched == wb_->viewport()
                                   ? menuEvent->pos()
                                   : wb_->viewport()->mapFrom(wb_, menuEvent->pos());
            ContextMenuAt(pos)->popup(menuEvent->globalPos());
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // Right-button double clicks are swallowed; all others pass through.
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        case QEvent::MouseButtonPress:
            if (watched == wb_->viewport()) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // Only a left press over a link is remembered; any other press clears it.
                pressedAnchor_ = mouse->button() == Qt::LeftButton
                                     ? wb_->anchorAt(mouse->position().toPoint())
                                     : QString();
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (watched == wb_->viewport()) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const QPoint pos = mouse->position().toPoint();
                // Navigation fires only when the left button is released over the same link it was
                // pressed on, so dragging off a link cancels it; the release is then consumed.
                if (mouse->button() == Qt::LeftButton && !pressedAnchor_.isEmpty() &&
                    wb_->anchorAt(pos) == pressedAnchor_) {
                    pressedAnchor_.clear();
                    NavigateAt(pos);
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}
