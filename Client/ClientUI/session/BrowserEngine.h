// The seam between the program and the browser engine. The engine lives in a
// plug-in (browser/) that is loaded the first time a page is shown, so a
// program that never shows one (the login window, most tests) never maps the
// engine's libraries. Only Qt Core and Widgets types cross the seam.
#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <functional>

class QWidget;

// What a page tells its owner.
struct TBrowserPageHooks {
    // Returns true to cancel the navigation.
    std::function<bool(const QUrl& url)> BeforeNavigate;
    std::function<void(bool ok)> LoadFinished;
};

// One page with its view; the view is a child of the parent it was made with
// and goes with it.
class IBrowserPage {
  public:
    virtual ~IBrowserPage() = default;
    virtual QWidget* View() = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void SetHtml(const QString& html) = 0;
    virtual void Stop() = 0;
    virtual void RunScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    virtual void SetScrollBars(bool shown) = 0;
};

class IBrowserEngine {
  public:
    virtual ~IBrowserEngine() = default;
    virtual IBrowserPage* CreatePage(QWidget* parent, TBrowserPageHooks hooks) = 0;
};

#define ChatRoomBrowserEngine_iid "ChatRoom.IBrowserEngine/1"
Q_DECLARE_INTERFACE(IBrowserEngine, ChatRoomBrowserEngine_iid)
