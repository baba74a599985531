#include "TestSupport.h"

#include "session/WebBrowser.h"

TChatApplication& TestQtApp() {
    // What the browser engine needs before the application object exists.
    static const bool prepared = [] {
        PrepareBrowserEngine();
        return true;
    }();
    (void)prepared;
    return TestApplication();
}
