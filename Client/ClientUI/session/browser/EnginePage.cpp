/*
 * Qt WebEngine side of the page seam. The page asks the owner's filter before every navigation and
 * keeps requests for new windows in itself. The view installs that page, turns off context menus
 * and forwards its loadFinished signal to the owner's hook.
 */
#include "EnginePage.h"

#include <QWebEngineSettings>

TEnginePage::TEnginePage(QObject* parent, std::function<bool(const QUrl&)> beforeNavigate)
    : QWebEnginePage(parent), beforeNavigate_(std::move(beforeNavigate)) {}

bool TEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // True from the filter refuses the navigation and leaves the current document in place;
    // otherwise the base class decides.
    if (beforeNavigate_ && beforeNavigate_(url))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* TEnginePage::createWindow(WebWindowType) {
    // Returning this page makes the new window's target load here instead.
    return this;
}

TEngineView::TEngineView(QWidget* parent, TBrowserPageHooks hooks) : QWebEngineView(parent) {
    setPage(new TEnginePage(this, std::move(hooks.BeforeNavigate)));
    setContextMenuPolicy(Qt::NoContextMenu);
    if (hooks.LoadFinished)
        connect(this, &QWebEngineView::loadFinished, this, hooks.LoadFinished);
}

void TEngineView::RunScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (done)
        page()->runJavaScript(script, [done](const QVariant& v) { done(v); });
    else
        page()->runJavaScript(script);
}

void TEngineView::SetScrollBars(bool shown) {
    page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
}
