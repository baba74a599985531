// Shared pieces of the session tests: the built program folder and the
// application object set up for browser views.
#pragma once

#include <string>

#include "foundation/Globals.h"
#include "testsupport/QueuedApplication.h"
#include "testsupport/TestApplication.h"

inline void UseBuiltProgramFolder() {
    AppDir = std::string(CHATROOM_TEST_APP_DIR) + "/";
}

// The test process's application object, with the room scheme the login
// window's and the hall's browser views need registered before it exists.
TChatApplication& TestQtApp();
