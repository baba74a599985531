// The embedded browser of the lobby and the registration window: navigations
// can be intercepted before they happen, context menus are off, and the
// loaded document can be asked about its elements. The view is an empty
// panel until its first page: only then is the browser engine's plug-in
// loaded (BrowserEngine.h).
#pragma once

#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <string>

class IBrowserEngine;
class IBrowserPage;

class TWebBrowser : public QWidget {
    Q_OBJECT

  public:
    // Returns true to cancel the navigation.
    using BeforeNavigate = std::function<bool(const QUrl& url)>;

    explicit TWebBrowser(QWidget* parent = nullptr);

    void SetBeforeNavigate(BeforeNavigate handler) { beforeNavigate_ = std::move(handler); }
    void SetScrollBars(bool shown);

    void Navigate(const std::string& address);  // GBK/ASCII address text
    void SetHtml(const QString& html);
    void Stop();

    // Runs a script in the loaded document; without one `done` gets an
    // invalid value.
    void RunScript(const QString& script, std::function<void(const QVariant&)> done = {});
    // Whether the document holds an element with this id or name.
    void HasElement(const QString& idOrName, std::function<void(bool)> done);
    // The inner texts of the elements with these ids (or names) that exist.
    void ElementTexts(const QStringList& ids, std::function<void(QVariantMap)> done);

    // The page's view once a page was shown, for tools that look at it.
    QWidget* View() const;

  signals:
    void loadFinished(bool ok);

  private:
    IBrowserPage* Page();

    BeforeNavigate beforeNavigate_;
    IBrowserPage* page_ = nullptr;
    bool scrollBars_ = true;
};

// The browser engine of the process, loaded from the program folder on the
// first call; null (and logged once) when the plug-in is missing or broken.
IBrowserEngine* BrowserEngine();
// Whether the engine's plug-in is loaded into this process.
bool BrowserEngineLoaded();

// Settings the engine needs before the application object exists: software
// drawing without any OpenGL driver (CHATROOM_BROWSER_GL=1 keeps OpenGL), no
// sandbox for root. Loads nothing of the engine.
void PrepareBrowserEngine();
