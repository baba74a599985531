#include "TestSupport.h"

#include "session/WebBrowser.h"

TChatApplication& TestQtApp() {
    // A scheme registered after the application object exists is ignored.
    static const bool registered = [] {
        RegisterRoomScheme();
        return true;
    }();
    (void)registered;
    return TestApplication();
}
