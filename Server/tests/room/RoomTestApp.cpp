// The stand-in UI thread every room test pumps.
#include "RoomHarness.h"

TestApp& App() {
    static TestApp* app = [] {
        auto* a = new TestApp();
        SetApplication(a);
        return a;
    }();
    return *app;
}
