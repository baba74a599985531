// The browser engine plug-in. Loading it sets the engine up before its first
// page exists: the "room" scheme, software drawing and the switches that keep
// the engine's memory small.
#include <QObject>
#include <QQuickWindow>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "EnginePage.h"

namespace {

// Room commands never load anything: the hall takes them in
// acceptNavigationRequest. The browser only sends a navigation there when
// some handler serves the scheme, so this one refuses every request.
class TRoomSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

// Measured with tools/mem-bench.sh (see the README's figures).
constexpr const char* kLeanSwitches =
    "--renderer-process-limit=1 --disable-gpu --enable-low-end-device-mode";

// Without the sandbox (the program runs as root, or the user switched it
// off) the zygote processes have nothing to prepare: the renderer is started
// directly, which saves the zygotes' own copies of the engine's relocated
// data (8-9 MB PSS measured). With the sandbox they stay: it needs them.
constexpr const char* kWithoutSandbox = " --no-zygote --no-sandbox";

// The switches are read when the engine starts, with the first page.
// CHATROOM_BROWSER_SWITCHES replaces the program's own choice (the memory
// benchmark compares them); QTWEBENGINE_CHROMIUM_FLAGS adds the user's.
void UseLeanSwitches() {
    QByteArray own(kLeanSwitches);
    if (qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1")
        own += kWithoutSandbox;
    QByteArray lean = qEnvironmentVariableIsSet("CHATROOM_BROWSER_SWITCHES")
                          ? qgetenv("CHATROOM_BROWSER_SWITCHES")
                          : own;
    const QByteArray given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!given.isEmpty())
        lean = given + ' ' + lean;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", lean.trimmed());
}

void RegisterRoomScheme() {
    QWebEngineUrlScheme scheme("room");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // No flags: lobby pages served over http may navigate to it.
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace

class TBrowserEnginePlugin : public QObject, public IBrowserEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ChatRoomBrowserEngine_iid)
    Q_INTERFACES(IBrowserEngine)

  public:
    TBrowserEnginePlugin() {
        RegisterRoomScheme();
        UseLeanSwitches();
        if (qgetenv("CHATROOM_BROWSER_GL") != "1")
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    IBrowserPage* CreatePage(QWidget* parent, TBrowserPageHooks hooks) override {
        QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
        if (!profile->urlSchemeHandler("room"))
            profile->installUrlSchemeHandler("room", new TRoomSchemeHandler(profile));
        return new TEngineView(parent, std::move(hooks));
    }
};

#include "EnginePlugin.moc"
