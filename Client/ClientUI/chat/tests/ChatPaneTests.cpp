/*
 * Drives the chat display pane and the chat input pane inside a running Qt application, through
 * their public calls and through real key, mouse and clipboard events. The view fixture shows one
 * THtmlChatView sized 400 by 200, small enough that sixty lines overflow it. The edit fixture
 * shows one THtmlChatEdit next to a scratch application folder and a recorder of message boxes.
 * Helpers find a link's on-screen point, a fragment's colour and a menu action by its caption, so
 * each test can click, read and trigger things as a user would.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <set>

#include "ChatTestSupport.h"
#include "chat/HtmlChatEdit.h"
#include "chat/HtmlChatView.h"

namespace {

// Every line ends in "<BR>", so each appended line becomes one block of the browser document and
// one line of its plain text.
std::string Line(int n) {
    return "line " + std::to_string(n) + "<BR>";
}

// A point inside the first link whose target is `href`.
QPoint AnchorPoint(QTextBrowser* wb, const QString& href) {
    // Walks every fragment of every block; the first fragment whose anchor target matches the href
    // wins.
    for (QTextBlock b = wb->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorHref() == href) {
                QTextCursor c(wb->document());
                // Placing the cursor one character into the fragment puts its rectangle inside the
                // link text itself, so a click at its centre lands on the link.
                c.setPosition(it.fragment().position() + 1);
                return wb->cursorRect(c).center();
            }
        }
    }
    // (-1, -1) is returned when no link has this target; the viewport holds no such point.
    return {-1, -1};
}

// The text colour of the first fragment holding `text`.
QColor ColourOf(QTextDocument* doc, const QString& text) {
    // Matches on a substring of the fragment text, so a short probe such as "a" finds the first
    // fragment that contains it anywhere.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text)) {
                return it.fragment().charFormat().foreground().color();
            }
        }
    }
    // An invalid QColor comes back when no fragment holds the text, and it compares unequal to any
    // real colour.
    return {};
}

// Captions are compared after decoding the argument as UTF-8, so Chinese captions can be written
// directly in the source; nullptr comes back when no action matches.
QAction* ActionNamed(QMenu* menu, const char* utf8) {
    for (QAction* a : menu->actions()) {
        if (a->text() == QString::fromUtf8(utf8)) {
            return a;
        }
    }
    return nullptr;
}

class ChatViewTest : public AppTest {
  protected:
    // The page is initialised from an empty string, and the view is shown so that layout, scroll
    // bars and cursor rectangles exist before the test reads them.
    void SetUp() override {
        TestApplication();
        view.resize(400, 200);
        view.InitPageFrom(QString());
        view.show();
    }
    THtmlChatView view;
};

// 150 lines are the limit that is kept; the 151st append rebuilds the page from the last five
// lines plus the new one (146 to 151), and the test expects the line count to restart at 1 after
// the rebuild.
TEST_F(ChatViewTest, The151stAppendStartsOverWithTheFiveRecentLines) {
    for (int i = 1; i <= 150; ++i) {
        view.AppendLine(Line(i));
    }
    EXPECT_EQ(view.ShownLines().size(), 150u);
    EXPECT_EQ(view.Browser()->document()->blockCount(), 150);

    view.AppendLine(Line(151));
    std::vector<std::string> expected;
    for (int i = 146; i <= 151; ++i) {
        expected.push_back(Line(i));
    }
    EXPECT_EQ(view.ShownLines(), expected);
    EXPECT_EQ(view.LineCount(), 1);
    EXPECT_EQ(view.Browser()->document()->toPlainText(),
              "line 146\nline 147\nline 148\nline 149\nline 150\nline 151");
}

TEST_F(ChatViewTest, ClearingKeepsTheCountSoARebuildBringsOldLinesBack) {
    for (int i = 1; i <= 149; ++i) {
        view.AppendLine(Line(i));
    }
    view.ClearLines();
    EXPECT_TRUE(view.Browser()->document()->toPlainText().isEmpty());
    view.AppendLine(Line(150));
    view.AppendLine(Line(151));
    EXPECT_EQ(view.Browser()->document()->toPlainText(),
              "line 146\nline 147\nline 148\nline 149\nline 150\nline 151");
}

TEST_F(ChatViewTest, ScrollsToTheNewestLineOnlyWhenEnabled) {
    for (int i = 1; i <= 60; ++i) {
        view.AppendLine(Line(i));
    }
    // Processing events lets layout run, so the scroll bar's maximum and value are current before
    // they are read.
    QApplication::processEvents();
    QScrollBar* bar = view.Browser()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // With scrolling off, a position the user set (here the top) has to survive the next append.
    view.SetEnableScroll(false);
    bar->setValue(0);
    view.AppendLine(Line(61));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ChatViewTest, UserLinkMenuAndSelectionMenu) {
    // On an empty view, any point gives the selection menu, with every action disabled.
    QMenu* menu = view.ContextMenuAt({5, 5});
    EXPECT_EQ(menu, view.SelectionMenu());
    for (QAction* a : menu->actions()) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }

    view.AppendLine("<a href=\"id:25:abc\">abc</a> said<BR>");
    // The nickname ends at the first space in the target, so "id:26:a b" yields "a"; a non-numeric
    // id gives 0 while the nickname "y" is still taken.
    view.AppendLine("<a href=\"id:26:a b\">ab</a><a href=\"id:x:y\">bad</a><BR>");
    QApplication::processEvents();
    // Right-clicking a user link opens the user menu and records its id and nickname for the copy
    // and select actions that follow.
    ASSERT_EQ(view.ContextMenuAt(AnchorPoint(view.Browser(), "id:25:abc")), view.UserMenu());
    EXPECT_EQ(view.LinkUserId(), 25);
    EXPECT_EQ(view.LinkNickName(), "abc");
    ActionNamed(view.UserMenu(), "复制ID")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "25");
    ActionNamed(view.UserMenu(), "复制昵称")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");

    std::vector<std::pair<int, std::string>> raised;
    view.OnSelectToChat = [&](int id, const std::string& nick) { raised.emplace_back(id, nick); };
    view.ContextMenuAt(AnchorPoint(view.Browser(), "id:26:a b"));
    ActionNamed(view.UserMenu(), "选中聊天对象")->trigger();
    view.ContextMenuAt(AnchorPoint(view.Browser(), "id:x:y"));
    ActionNamed(view.UserMenu(), "选中聊天对象")->trigger();
    EXPECT_EQ(raised, (std::vector<std::pair<int, std::string>>{{26, "a"}, {0, "y"}}));

    // Text but no selection: copying is the one thing left off.
    view.ContextMenuAt({300, 150});
    EXPECT_TRUE(ActionNamed(view.SelectionMenu(), "全选(Ctrl+A)")->isEnabled());
    EXPECT_FALSE(ActionNamed(view.SelectionMenu(), "复制(Ctrl+C)")->isEnabled());
}

// The link targets cover a user link, an action link and a web address that contains a space.
TEST_F(ChatViewTest, ClickingALinkRaisesItsRawTargetAndNeverNavigates) {
    view.AppendLine(
        G("<a href=\"id:25:小明\">x</a> <a href=\"rm:agree_25\">yes</a> <a "
          "href=\"http://example.com/a b\">web</a><BR>"));
    QApplication::processEvents();
    std::vector<std::string> targets;
    view.OnSelect = [&](const std::string& t) { targets.push_back(t); };
    for (const char* href : {"id:25:小明", "rm:agree_25", "http://example.com/a b"}) {
        const QPoint at = AnchorPoint(view.Browser(), QString::fromUtf8(href));
        QTest::mouseClick(view.Browser()->viewport(), Qt::LeftButton, {}, at);
    }
    // OnSelect receives each target exactly as written in the href, Chinese nickname and space
    // included.
    EXPECT_EQ(targets,
              (std::vector<std::string>{G("id:25:小明"), "rm:agree_25", "http://example.com/a b"}));
    // The unchanged text and the empty source show that no click loaded a page in the browser.
    EXPECT_EQ(view.Browser()->document()->toPlainText(), "x yes web");
    EXPECT_TRUE(view.Browser()->source().isEmpty());
}

TEST_F(ChatViewTest, KeyTable) {
    view.AppendLine("text<BR>");
    // F5 and Ctrl+F are handled even though they change nothing the test reads; a plain F goes
    // back to the caller as unhandled.
    EXPECT_TRUE(view.HandleKey(Qt::Key_F5, Qt::NoModifier));
    EXPECT_TRUE(view.HandleKey(Qt::Key_F, Qt::ControlModifier));
    EXPECT_FALSE(view.HandleKey(Qt::Key_F, Qt::NoModifier));
    EXPECT_TRUE(view.HandleKey(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(view.Browser()->textCursor().selectedText(), "text");
    EXPECT_TRUE(view.HandleKey(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QApplication::clipboard()->text(), "text");
}

// The wrapper's style colours the shown text, while a colour setting typed inside the body stays
// literal text, and the stored line keeps the exact wire form.
TEST_F(ChatViewTest, MessageBodyShowsItsFontColourAndKeepsItsWireForm) {
    const std::string line =
        WrapMessageBody(G("font:bold 12pt 宋体; color=#ff0000"), "hot color=#00ff00") + "<BR>";
    view.AppendLine(line);
    view.AppendLine(WrapMessageBody(DefaultFontStyle(), "plain") + "<BR>");
    QTextDocument* doc = view.Browser()->document();
    EXPECT_EQ(ColourOf(doc, "hot"), QColor(0xFF, 0, 0));
    EXPECT_EQ(ColourOf(doc, "plain"), QColor(Qt::black));
    EXPECT_TRUE(doc->toPlainText().contains("color=#00ff00"));  // typed text stays as typed
    EXPECT_EQ(view.ShownLines().front(), line);
}

TEST_F(ChatViewTest, RewrittenElementShowsItsLineAgain) {
    view.AppendLine("before<BR>");
    view.AppendLine("<span id=\"action_25\">ask <a href=\"rm:agree_25\">yes</a></span><BR>");
    view.AppendLine("after<BR>");
    // InnerToText strips the element's id and the link inside it, leaving plain text in the same
    // block.
    ASSERT_TRUE(view.RewriteElement("action_25", TElementRewrite::InnerToText));
    EXPECT_EQ(view.ShownLines()[1], "<span>ask yes</span><BR>");
    EXPECT_EQ(view.Browser()->document()->toPlainText(), "before\nask yes\nafter");
    QApplication::processEvents();
    EXPECT_TRUE(view.Browser()->anchorAt(AnchorPoint(view.Browser(), "rm:agree_25")).isEmpty());
    // A rebuild brings the rewritten line back, not the old one.
    EXPECT_EQ(view.RecentLines().Lines()[1], "<span>ask yes</span><BR>");
    // Once the id is gone, rewriting it a second time finds nothing and returns false.
    EXPECT_FALSE(view.RewriteElement("action_25", TElementRewrite::InnerToText));
}

TEST_F(ChatViewTest, AnimatedPicturesPlayWhileTheirLinesAreShown) {
    ScratchAppDir dir;
    dir.MakeFolder("Emotions");
    WriteFile(dir.Path("Emotions/3.gif"), AnimatedGif());

    const std::string line = "<img src=\"" + dir.Path("Emotions/3.gif") + "\"> hi<BR>";
    // The same picture on two lines shares one movie, so the counts stay at one.
    view.AppendLine(line);
    view.AppendLine(line);
    EXPECT_EQ(view.MovieCount(), 1);
    EXPECT_EQ(view.RunningMovieCount(), 1);
    const QUrl url(QString::fromStdString(dir.Path("Emotions/3.gif")));
    std::set<QRgb> seen;
    // Fifteen samples taken 30 ms apart cover about 450 ms, long enough for the two-frame picture
    // to change the pixel that is sampled.
    for (int i = 0; i < 15; ++i) {
        const QImage frame = view.Browser()
                                 ->document()
                                 ->resource(QTextDocument::ImageResource, url)
                                 .value<QPixmap>()
                                 .toImage();
        ASSERT_FALSE(frame.isNull());
        seen.insert(frame.pixel(0, 0));
        QTest::qWait(30);
    }
    EXPECT_EQ(seen.size(), 2u) << "both frames should have been shown";

    // Clearing the lines stops every movie, because no shown line uses them any more.
    view.ClearLines();
    EXPECT_EQ(view.RunningMovieCount(), 0);
}

class ChatEditTest : public AppTest {
  protected:
    // A fresh ScratchAppDir and BoxRecorder come with each test, so files and message boxes do not
    // carry over between tests.
    void SetUp() override {
        TestApplication();
        edit.show();
    }
    ScratchAppDir dir;
    THtmlChatEdit edit;
    BoxRecorder boxes;
};

// "<" and "&" are escaped, the picture becomes "\e112", and the Ctrl+Return break reads back as
// one space; the message length counts the escaped text, 8 + 5 + 1 + 9 = 23.
TEST_F(ChatEditTest, EmoticonTextAndBreaksReadBackAsMessageText) {
    edit.PasteText("a < b");
    edit.InsertEmoticon(AppDir + "emotions/", "12.gif");
    edit.HandleKey(Qt::Key_Return, Qt::ControlModifier);
    edit.PasteText("c & d");
    EXPECT_EQ(edit.BodyHtml(), "<BODY>a &lt; b<IMG src=\"" + AppDir +
                                   "emotions/12.gif\"><BR><!--  -->c &amp; d</BODY>");
    EXPECT_EQ(edit.MessageLength(), 23);
    // Reading the message also empties the editor, so an immediate second read returns the empty
    // string.
    EXPECT_EQ(edit.GetChatMessage(),
              WrapMessageBody(DefaultFontStyle(), "a &lt; b\\e112 c &amp; d"));
    EXPECT_TRUE(edit.Editor()->document()->isEmpty());
    EXPECT_EQ(edit.GetChatMessage(), "");
}

// smile.gif has no number, so no code can stand for it: the length is -1, the text reads as empty,
// and the editor keeps what it holds so nothing is lost.
TEST_F(ChatEditTest, UnreadablePictureKeepsTheContent) {
    edit.PasteText("x");
    edit.InsertEmoticon(AppDir + "emotions/", "smile.gif");
    EXPECT_EQ(edit.MessageLength(), -1);
    EXPECT_EQ(edit.ReadChatInfo(), "");
    EXPECT_FALSE(edit.Editor()->document()->isEmpty());
}

TEST_F(ChatEditTest, EnterSendsWithinTheLimitOnly) {
    int entered = 0;
    edit.MaxLength = 5;
    // With no OnEnterChat handler set, Enter neither sends nor shows a box.
    QTest::keyClick(edit.Editor(), Qt::Key_Return);
    EXPECT_TRUE(boxes.boxes.empty());  // nobody listens: nothing at all

    edit.OnEnterChat = [&] { ++entered; };
    QTest::keyClick(edit.Editor(), Qt::Key_Return);
    EXPECT_EQ(entered, 0);  // empty editor
    QTest::keyClicks(edit.Editor(), "abcde");
    QTest::keyClick(edit.Editor(), Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    // The editor was not emptied by the send, so one more character makes 6 against a limit of 5;
    // the keypad Enter is then refused with a notice box.
    QTest::keyClicks(edit.Editor(), "f");
    QTest::keyClick(edit.Editor(), Qt::Key_Enter);
    EXPECT_EQ(entered, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, G("您输入的字数超过最大字符限制！"));
    EXPECT_EQ(boxes.boxes[0].Caption, G("提示"));
    EXPECT_EQ(edit.Editor()->toPlainText(), "abcdef");  // Enter never adds a line
}

TEST_F(ChatEditTest, PasteAndDropTakePlainTextWithinTheLimit) {
    // 3000 characters are cut to the 2048-byte limit, which for one-byte characters is 2048
    // characters.
    QApplication::clipboard()->setText(QString(3000, QLatin1Char('x')));
    edit.HandleKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Editor()->toPlainText().size(), 2048);

    edit.ClearEditor();
    // Cut on a character boundary: 1025 two-byte characters give 1024.
    QApplication::clipboard()->setText(QString(1025, QChar(0x4E2D)));
    edit.HandleKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Editor()->toPlainText().size(), 1024);

    edit.ClearEditor();
    // A clipboard text that starts with a line break leaves the editor empty.
    QApplication::clipboard()->setText("\r\nlater");
    edit.HandleKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(edit.Editor()->document()->isEmpty());

    QMimeData html;
    html.setHtml("<b>bold</b>");
    // Rich text is refused outright, while plain text is taken with its markup escaped and its
    // line break read back as a space.
    EXPECT_FALSE(edit.Editor()->canInsertFromMimeData(&html));
    QMimeData text;
    text.setText("<b>two\nlines</b>");
    edit.Editor()->insertFromMimeData(&text);
    EXPECT_EQ(edit.ReadChatInfo(), "&lt;b&gt;two lines&lt;/b&gt;");
}

TEST_F(ChatEditTest, ChatFontBuildsTheStyleString) {
    EXPECT_EQ(edit.FontStyle, G("font:10pt 宋体; color:#000000"));
    // The colour number has red in its low byte: 255 becomes "#ff0000" and 0x00FF00 becomes
    // "#00ff00".
    edit.SetChatFont(kFontBold | kFontUnderline, G("宋体"), 255, 12);
    EXPECT_EQ(edit.FontStyle, G("font:bold 12pt 宋体; color=#ff0000; text-decoration:underline"));
    EXPECT_TRUE(edit.Editor()->document()->defaultFont().bold());
    edit.SetChatFont(kFontItalic, "Arial", 0x00FF00, 9);
    EXPECT_EQ(edit.FontStyle, "font:italic 9pt Arial; color=#00ff00");
    EXPECT_FALSE(edit.Editor()->document()->defaultFont().bold());
}

TEST_F(ChatEditTest, TypedTextTakesTheChosenColour) {
    const QColor red(0xFF, 0, 0);
    QTest::keyClicks(edit.Editor(), "a");
    // Changing the font recolours text already typed ("a") as well as later text, and an inserted
    // picture does not reset the colour for the text after it.
    edit.SetChatFont(0, G("宋体"), 255, 10);
    QTest::keyClicks(edit.Editor(), "b");
    edit.InsertEmoticon(AppDir + "emotions/", "12.gif");
    QTest::keyClicks(edit.Editor(), "c");
    QTextDocument* doc = edit.Editor()->document();
    for (const char* text : {"a", "b", "c"}) {
        EXPECT_EQ(ColourOf(doc, text), red) << text;
    }
    // Clearing the editor keeps the chosen colour for what is typed next.
    edit.ClearEditor();
    QTest::keyClicks(edit.Editor(), "d");
    EXPECT_EQ(ColourOf(doc, "d"), red);
    EXPECT_EQ(edit.GetChatMessage(), WrapMessageBody(G("font:10pt 宋体; color=#ff0000"), "d"));
}

TEST_F(ChatEditTest, ContextMenuAndKeys) {
    // With the editor empty, select-all and cut are off and paste is on.
    QMenu* menu = edit.ContextMenu();
    EXPECT_FALSE(ActionNamed(menu, "全选(Ctrl+A)")->isEnabled());
    EXPECT_FALSE(ActionNamed(menu, "剪切(Ctrl+X)")->isEnabled());
    EXPECT_TRUE(ActionNamed(menu, "粘贴(Ctrl+V)")->isEnabled());

    edit.PasteText("hello");
    EXPECT_TRUE(edit.HandleKey(Qt::Key_A, Qt::ControlModifier));
    menu = edit.ContextMenu();
    EXPECT_TRUE(ActionNamed(menu, "清除(Ctrl+Q)")->isEnabled());
    EXPECT_TRUE(ActionNamed(menu, "复制(Ctrl+C)")->isEnabled());
    // Ctrl+F is taken by the editor; Ctrl+Q clears it, and a plain letter goes back to the caller
    // as unhandled.
    EXPECT_TRUE(edit.HandleKey(Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(edit.HandleKey(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_TRUE(edit.Editor()->document()->isEmpty());
    EXPECT_FALSE(edit.HandleKey(Qt::Key_B, Qt::NoModifier));
}

// A picture set through HTML reads back as "\e" followed by 100 plus its file number: 5.gif gives
// "\e105", just as 12.gif gives "\e112".
TEST_F(ChatEditTest, SetHtmlShowsPicturesThatReadBackAsCodes) {
    edit.SetHtml("hi <img src=\"" + AppDir + "emotions/5.gif\">");
    EXPECT_EQ(edit.ReadChatInfo(), "hi \\e105");
}

}  // namespace
