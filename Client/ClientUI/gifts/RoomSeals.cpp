/*
 * Opens the room's seal chooser and clearing confirmation, each made on first use with the room
 * window as owner and then kept. Each choice in the chooser goes straight to the room's engine.
 */
#include "gifts/RoomSeals.h"

#include "modules/ClientEngineInf.h"

namespace {
TRoomSeals::TRunClear& ClearRunner() {
    static TRoomSeals::TRunClear run;
    return run;
}
}  // namespace

void TRoomSeals::SetClearRunner(TRunClear run) {
    ClearRunner() = std::move(run);
}

void TRoomSeals::OpenSeal(std::int32_t user, const std::string& nickName) {
    if (!seal_) {
        seal_ = new TfrmSeal(room_.Window(), seals_ ? seals_() : std::vector<TSealChoice>{});
        seal_->OnChoose = [this](std::int32_t target, std::int32_t key, const std::string& nick) {
            if (IClientEngine* engine = room_.Engine())
                engine->SendSeal(target, key, nick.c_str());
        };
    }
    seal_->SetTarget(user, nickName);
    seal_->show();
    seal_->raise();
}

bool TRoomSeals::ConfirmClearSeal(std::int32_t, const std::string&) {
    if (!clear_)
        clear_ = new TfrmClearSeal(room_.Window());
    // An installed runner takes the place of exec(). Either way, only QDialog::Accepted counts as
    // confirmation.
    const int result = ClearRunner() ? ClearRunner()(*clear_) : clear_->exec();
    return result == QDialog::Accepted;
}
