#include "testsupport/TestApplication.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <memory>
#include <thread>

namespace {

TChatApplication* application = nullptr;

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void TearDown() override {
        delete application;
        application = nullptr;
    }
};

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

TChatApplication& TestApplication() {
    if (auto* existing = TChatApplication::Instance())
        return *existing;
    static int argc = 1;
    static char name[] = "ChatRoomTests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    application = new TChatApplication(argc, argv);
    return *application;
}

bool PumpQt(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside a running loop, windows closed with WA_DeleteOnClose would
        // wait for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool DrainPostedEvents(std::chrono::milliseconds limit) {
    // A zero timer, not a queued call: it runs after earlier zero timers
    // whether Qt posts them or arms them, and after earlier posted events.
    // Shared, so a marker that fires after a time-out writes nowhere stale.
    auto reached = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [reached] { *reached = true; });
    return PumpQt([&] { return *reached; }, limit);
}
