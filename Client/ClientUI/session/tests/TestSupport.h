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

// The test process's application object, set up before it exists for the
// browser views of the hall and the registration window.
TChatApplication& TestQtApp();
