/*
 * Loads the browser engine plug-in at most once per process and wraps its page in TWebBrowser. The
 * load result, including a failure, is cached in a function-local static and never retried.
 * TWebBrowser creates its page lazily on the first Navigate or SetHtml. It wires the navigation
 * filter and the load signal through hooks that call back into the widget. Stop and RunScript, and
 * with it the element queries, act only on an existing page. The queries build JavaScript from
 * quoted ids and answer through the engine's asynchronous script callback.
 */
#include "session/WebBrowser.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QPluginLoader>
#include <QVBoxLayout>

#include "common/GbkText.h"
#include "foundation/APIUtils.h"
#include "foundation/AppPaths.h"
#include "foundation/Globals.h"
#include "session/BrowserEngine.h"

namespace {

constexpr const char* kPluginFile = "libChatRoomBrowser.so";

struct TEngineLoad {
    bool tried = false;
    IBrowserEngine* engine = nullptr;
};

TEngineLoad& Load() {
    // Function-local static: built on first use and shared by BrowserEngine and
    // BrowserEngineLoaded.
    static TEngineLoad load;
    return load;
}

// The program folder; a test's data folder may lack the plug-in, so the
// running program's own folder is asked next.
QString PluginPath() {
    // AppDir is tried first, then ProgramFolder, skipping an empty folder. When neither holds the
    // file, AppPath's path is returned even if missing, and the loader's error is logged.
    for (const std::string& folder : {AppDir, ProgramFolder()}) {
        const QString path = QString::fromStdString(folder) + kPluginFile;
        if (!folder.empty() && QFile::exists(path))
            return path;
    }
    return QString::fromStdString(AppPath(kPluginFile));
}

QString Quoted(QString text) {
    // Backslashes are escaped before quotes, so the backslash added for a quote is not doubled.
    // For example, it's becomes 'it\'s'.
    return "'" + text.replace('\\', "\\\\").replace('\'', "\\'") + "'";
}

}  // namespace

IBrowserEngine* BrowserEngine() {
    TEngineLoad& load = Load();
    if (load.tried)
        return load.engine;
    // Set before loading, so a failed load is logged once and later calls return null at once.
    load.tried = true;
    // Never unloaded: the engine's threads and helper processes live until
    // the program ends.
    QPluginLoader loader(PluginPath());
    loader.setLoadHints(QLibrary::PreventUnloadHint);
    load.engine = qobject_cast<IBrowserEngine*>(loader.instance());
    if (!load.engine)
        WriteLog("browser engine not loaded: " + loader.errorString().toStdString());
    return load.engine;
}

bool BrowserEngineLoaded() {
    return Load().engine != nullptr;
}

void PrepareBrowserEngine() {
    // The engine reads the application's shared OpenGL context when it
    // starts, and only the application object makes it (without GL an
    // invalid one): asked for now, or the engine loaded later fails.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The pages are drawn in software: no GL driver in the process (a
    // software driver alone maps tens of megabytes).
    if (qgetenv("CHATROOM_BROWSER_GL") != "1" &&
        !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // With an effective uid of 0 the sandbox is turned off. The plug-in reads this variable to add
    // its no-sandbox switches.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setContextMenuPolicy(Qt::NoContextMenu);
}

IBrowserPage* TWebBrowser::Page() {
    if (page_)
        return page_;
    IBrowserEngine* engine = BrowserEngine();
    if (!engine)
        return nullptr;
    TBrowserPageHooks hooks;
    hooks.BeforeNavigate = [this](const QUrl& url) {
        // Cancels only when a handler is set and returns true. The handler is read at each
        // navigation, so one set later still applies.
        return beforeNavigate_ && beforeNavigate_(url);
    };
    hooks.LoadFinished = [this](bool ok) { emit loadFinished(ok); };
    page_ = engine->CreatePage(this, std::move(hooks));
    // Applies a scroll bar choice made before the page existed.
    page_->SetScrollBars(scrollBars_);
    page_->View()->setContextMenuPolicy(Qt::NoContextMenu);
    layout()->addWidget(page_->View());
    return page_;
}

QWidget* TWebBrowser::View() const {
    return page_ ? page_->View() : nullptr;
}

void TWebBrowser::SetScrollBars(bool shown) {
    scrollBars_ = shown;
    if (page_)
        page_->SetScrollBars(shown);
}

void TWebBrowser::Navigate(const std::string& address) {
    // Page() creates the page on first use; without an engine the address is dropped silently. The
    // GBK address is converted to UTF-8 before it is parsed as a URL.
    if (IBrowserPage* page = Page())
        page->Load(QUrl(QString::fromStdString(GbkToUtf8(address))));
}

void TWebBrowser::SetHtml(const QString& html) {
    if (IBrowserPage* page = Page())
        page->SetHtml(html);
}

void TWebBrowser::Stop() {
    if (page_)
        page_->Stop();
}

void TWebBrowser::RunScript(const QString& script, std::function<void(const QVariant&)> done) {
    // Without a page, done is answered at once and synchronously with an invalid QVariant. The
    // test relies on this to show no page was made.
    if (page_)
        page_->RunScript(script, std::move(done));
    else if (done)
        done(QVariant());
}

void TWebBrowser::HasElement(const QString& idOrName, std::function<void(bool)> done) {
    const QString script = QStringLiteral(
                               "!!(document.getElementById(%1) || "
                               "document.getElementsByName(%1).length)")
                               .arg(Quoted(idOrName));
    // The same quoted text fills both %1. `!!` turns the element or the match count into a
    // boolean, and a failed script's invalid variant reads as false.
    RunScript(script, [done](const QVariant& v) { done(v.toBool()); });
}

void TWebBrowser::ElementTexts(const QStringList& ids, std::function<void(QVariantMap)> done) {
    QStringList quoted;
    for (const QString& id : ids)
        quoted << Quoted(id);
    // Ids with no element, or whose first match is not an HTMLElement, are left out of the map.
    // For names, only the first element counts.
    const QString script =
        QStringLiteral(
            "(function(){var r={};[%1].forEach(function(id){"
            "var e=document.getElementById(id)||document.getElementsByName(id)[0];"
            "if(e&&e instanceof HTMLElement)r[id]=e.innerText;});return r;})()")
            .arg(quoted.join(','));
    // An invalid result, as when there is no page, becomes an empty map.
    RunScript(script, [done](const QVariant& v) { done(v.toMap()); });
}
