// The browser engine's side of the seam: a view over a page whose
// navigations the owner may cancel and whose new windows stay in it.
#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

#include "session/BrowserEngine.h"

class TEnginePage : public QWebEnginePage {
    Q_OBJECT

  public:
    TEnginePage(QObject* parent, std::function<bool(const QUrl&)> beforeNavigate);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Links that ask for a new window stay in this one.
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    std::function<bool(const QUrl&)> beforeNavigate_;
};

class TEngineView : public QWebEngineView, public IBrowserPage {
    Q_OBJECT

  public:
    TEngineView(QWidget* parent, TBrowserPageHooks hooks);

    QWidget* View() override { return this; }
    void Load(const QUrl& url) override { load(url); }
    void SetHtml(const QString& html) override { setHtml(html); }
    void Stop() override { stop(); }
    void RunScript(const QString& script, std::function<void(const QVariant&)> done) override;
    void SetScrollBars(bool shown) override;
};
