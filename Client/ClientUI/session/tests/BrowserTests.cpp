// The browser layer: the login window shows its banner without the browser
// engine; the engine's plug-in is loaded with the first page, and the lobby's
// room commands and the document queries work through it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <optional>
#include <thread>

#include "TestSupport.h"
#include "common/Cipher.h"
#include "common/IniFile.h"
#include "foundation/APIUtils.h"
#include "session/BannerPage.h"
#include "session/LoginBanner.h"
#include "session/LoginForm.h"
#include "session/WbRegistForm.h"
#include "session/WebBrowser.h"

namespace {

// True once the Qt WebEngine library is mapped into this process, which shows the plug-in was
// loaded.
bool MapsBrowserEngine() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

// Grants every account lock and does nothing else, so a login window can be built without a
// session.
struct NoHall : ILoginHall {
    void BeginLogin() override {}
    bool AcquireAccountLock(const std::string&) override { return true; }
    void ReleaseAccountLock() override {}
};

}  // namespace

// The marker counts only as an id or name attribute with exactly that value, in any letter case,
// quoting or spacing. A class, data-id, longer value or plain text does not count.
TEST(BannerPage, FindsTheMarkerElementByIdOrName) {
    struct Case {
        const char* html;
        bool found;
    };
    const Case cases[] = {
        {R"(<div id="successed">x</div>)", true},
        {R"(<p><INPUT NAME='successed'></p>)", true},
        {R"(<span class=a id=successed>)", true},
        {"<div\nid = \"successed\"/>", true},
        {R"(<div class="successed">)", false},
        {R"(<div data-id="successed">)", false},
        {R"(<div id="successed2">)", false},
        {"<p>successed</p>", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlHasNamedElement(c.html, "successed"), c.found) << c.html;
}

TEST(BannerPage, PicturesAndCharacterSet) {
    EXPECT_EQ(HtmlImageSources(R"(<img src="a.png"><IMG alt=x SRC='/b c.gif'><img src=d.jpg>)"),
              (std::vector<std::string>{"a.png", "/b c.gif", "d.jpg"}));
    // The header's charset wins over the meta tag. The meta http-equiv content is used when the
    // header names none, and the result is empty when neither does.
    EXPECT_EQ(HtmlCharset("text/html; charset=GBK", "<meta charset=utf-8>"), "GBK");
    EXPECT_EQ(HtmlCharset("text/html", R"(<meta http-equiv="Content-Type" content="text/html;)"
                                       R"( charset=gb2312">)"),
              "gb2312");
    EXPECT_EQ(HtmlCharset("", "<p>no charset</p>"), "");
}

class LoginBannerPage : public ::testing::Test {
  protected:
    void SetUp() override {
        TestQtApp();
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The picture is saved and read back, so the server sends the exact bytes of a 40x20 PNG.
        picture.save(QString::fromStdString(dir_.path().toStdString() + "/pic.png"));
        QFile png(dir_.path() + "/pic.png");
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        const std::string pngBytes = png.readAll().toStdString();
        http_.Get("/marked.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<div id=\"successed\">欢迎 <img src=\"pic.png\"></div>",
                            "text/html; charset=UTF-8");
        });
        http_.Get("/plain.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<h1>页面不存在</h1>", "text/html; charset=UTF-8");
        });
        http_.Get("/register", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("<p>kind " + req.get_param_value("kind") +
                                "</p><span id=Account>20001</span><b id=LogonPassword>pw1</b>",
                            "text/html; charset=UTF-8");
        });
        http_.Get("/pic.png", [pngBytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(pngBytes, "image/png");
        });
        // Binds to a free port on loopback; listening runs on its own thread until TearDown stops
        // it.
        port_ = http_.bind_to_any_port("127.0.0.1");
        server_ = std::thread([this] { http_.listen_after_bind(); });
    }
    void TearDown() override {
        // Stop comes before join, or listen_after_bind never returns.
        http_.stop();
        server_.join();
        UseBuiltProgramFolder();
    }
    // A program folder whose banner address is `page` on the test's server.
    void UseBanner(const char* page) {
        const std::string appDir = dir_.path().toStdString() + "/";
        IniFile table(appDir + "WebAddress.dat");
        const std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/";
        // The entries are sealed with the key and cipher the program reads them with. Entry 1 is
        // the base address, 9 the banner page and 7 the registration template.
        table.WriteString("WebAddress", "1", SealText(base, kWebAddressKey, KeyKind::Aes256));
        table.WriteString("WebAddress", "9", SealText(page, kWebAddressKey, KeyKind::Aes256));
        table.WriteString(
            "WebAddress", "7",
            SealText("register?kind=%d&promotion=%d", kWebAddressKey, KeyKind::Aes256));
        // Points the program, and PluginPath's first choice, at the temporary folder.
        AppDir = appDir;
    }

    QTemporaryDir dir_;
    httplib::Server http_;
    int port_ = 0;
    std::thread server_;
    NoHall hall_;
};

TEST_F(LoginBannerPage, AMarkedPageTakesThePicturesPlaceWithoutTheBrowserEngine) {
    UseBanner("marked.html");
    TfrmLogin login(hall_);
    ASSERT_TRUE(PumpQt([&] { return !login.wbLoginBar->isHidden(); }));
    EXPECT_TRUE(login.imgLoginbar->isHidden());
    // The banner takes the picture's place at the picture's size.
    EXPECT_EQ(login.wbLoginBar->size(), login.imgLoginbar->size());
    EXPECT_TRUE(login.wbLoginBar->toPlainText().contains(QString::fromUtf8("欢迎")));
    // The picture the banner page names was fetched and placed: it has the 40x20 size it was saved
    // with.
    const QImage shown = login.wbLoginBar->document()
                             ->resource(QTextDocument::ImageResource, QUrl("pic.png"))
                             .value<QImage>();
    EXPECT_EQ(shown.size(), QSize(40, 20));
    // The banner was drawn without the engine: its library is not mapped and the plug-in is not
    // loaded.
    EXPECT_FALSE(MapsBrowserEngine());
    EXPECT_FALSE(BrowserEngineLoaded());
}

TEST_F(LoginBannerPage, APageWithoutTheMarkerOrNoPageKeepsThePicture) {
    // missing.html is not served, so the server answers with an error page.
    for (const char* page : {"plain.html", "missing.html"}) {
        UseBanner(page);
        TfrmLogin login(hall_);
        bool finished = false;
        QObject::connect(login.wbLoginBar, &TLoginBanner::loadFinished,
                         [&finished](bool) { finished = true; });
        ASSERT_TRUE(PumpQt([&] { return finished; })) << page;
        // Lets the widget changes posted after loadFinished take effect before they are checked.
        ASSERT_TRUE(DrainPostedEvents());
        EXPECT_TRUE(login.wbLoginBar->isHidden()) << page;
        EXPECT_FALSE(login.imgLoginbar->isHidden()) << page;
    }
}

// The visitor login reads the account the registration page shows from a
// window that is never shown, through the engine's plug-in.
TEST_F(LoginBannerPage, VisitorLoginReadsTheAccountFromTheHiddenRegistrationPage) {
    UseBanner("plain.html");
    // The plug-in must be reachable from the temporary program folder, which PluginPath searches
    // first.
    QFile::link(QString(CHATROOM_TEST_APP_DIR) + "/libChatRoomBrowser.so",
                dir_.path() + "/libChatRoomBrowser.so");
    // Not deleted here: the dialog deletes itself in Finish.
    auto* regist = new TfrmWbRegist();
    regist->SetAccountKind(2);
    std::optional<std::pair<std::string, std::string>> got;
    regist->SetDoneCallback(
        [&got](const std::string& a, const std::string& p) { got = std::make_pair(a, p); });
    regist->StartHidden();
    ASSERT_TRUE(PumpQt([&] { return got.has_value(); }, std::chrono::seconds(60)));
    // The page has Account and LogonPassword; Label1 and Label2 are missing, so the later ids
    // supply both values.
    EXPECT_EQ(*got, std::make_pair(std::string("20001"), std::string("pw1")));
}

TEST(BrowserEngine, LoadedWithTheFirstPageWhereRoomCommandsReachTheOwner) {
    TestQtApp();
    UseBuiltProgramFolder();
    TWebBrowser view;
    view.resize(300, 200);
    view.show();
    bool answered = false;
    // Without a page the callback runs synchronously with an invalid value, so answered is already
    // true on the next line.
    view.RunScript("1", [&answered](const QVariant& v) { answered = !v.isValid(); });
    EXPECT_TRUE(answered);  // nothing loaded, nothing to ask
    // RunScript alone loads no engine; only creating a page does.
    EXPECT_FALSE(MapsBrowserEngine());

    std::vector<QUrl> asked;
    view.SetBeforeNavigate([&asked](const QUrl& url) {
        asked.push_back(url);
        // Only room-scheme navigations are cancelled, so SetHtml's own load goes through.
        return url.scheme() == "room";
    });
    bool loaded = false;
    QObject::connect(&view, &TWebBrowser::loadFinished, [&loaded](bool ok) { loaded = ok; });
    // The first page: this creates the page and loads the plug-in.
    view.SetHtml(
        "<a id=r href='room:1001,0,10086,0'>room</a>"
        "<span id=Account>10099</span><input name=successed>");
    ASSERT_TRUE(PumpQt([&] { return loaded; }, std::chrono::seconds(60)));
    EXPECT_TRUE(MapsBrowserEngine());
    ASSERT_NE(view.View(), nullptr);

    std::optional<bool> marked, missing;
    QVariantMap texts;
    view.HasElement("successed", [&marked](bool found) { marked = found; });
    // The apostrophe checks Quoted's escaping; the script runs and finds nothing instead of
    // failing.
    view.HasElement("it's not there", [&missing](bool found) { missing = found; });
    view.ElementTexts({"Account", "LogonPassword"}, [&texts](QVariantMap t) { texts = t; });
    ASSERT_TRUE(PumpQt([&] { return marked && missing && !texts.isEmpty(); }));
    EXPECT_TRUE(*marked);
    EXPECT_FALSE(*missing);
    // LogonPassword is absent from the page, so the map holds only Account.
    EXPECT_EQ(texts, (QVariantMap{{"Account", "10099"}}));

    view.RunScript("document.getElementById('r').click()");
    // The plug-in registers the room scheme, so the click's navigation reaches the filter, which
    // cancels it.
    ASSERT_TRUE(PumpQt([&] { return !asked.empty() && asked.back().scheme() == "room"; }));
    EXPECT_EQ(asked.back().toString(), "room:1001,0,10086,0");
    // Cancelled: the page is still there.
    std::optional<bool> still;
    // The link is still found, so the cancelled navigation left the document in place.
    view.HasElement("r", [&still](bool found) { still = found; });
    ASSERT_TRUE(PumpQt([&] { return still.has_value(); }));
    EXPECT_TRUE(*still);
}
