// The room's tests' engine: the shared recording engine, handed to the room
// through its engine source.
#pragma once

#include <QApplication>

#include "room/RoomSession.h"
#include "testsupport/RecordingEngine.h"
#include "testsupport/TestApplication.h"

// Hands the room a recording engine; every (re)load counts and keeps the
// same engine object, so a test sees the calls across reloads.
class TFakeEngineSource : public IRoomEngineSource {
  public:
    explicit TFakeEngineSource(TRecordingEngine& engine, bool loads = true)
        : engine_(engine), loads_(loads) {}
    bool CreateInstance() override {
        ++Creates;
        held_ = loads_;
        return loads_;
    }
    void CloseInstance() override {
        if (held_) {
            ++Closes;
            engine_.Calls.push_back("CloseInstance()");
        }
        held_ = false;
    }
    IClientEngine* Engine() override { return held_ ? &engine_ : nullptr; }

    int Creates = 0;
    int Closes = 0;

  private:
    TRecordingEngine& engine_;
    bool loads_;
    bool held_ = false;
};

// The test process's one application object.
inline QApplication& RoomTestApp() {
    return TestApplication();
}
