// The room's seals part: the seal chooser (kept, modeless; each choice goes
// to the engine at once) and the modal clearing confirmation.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "gifts/SealForm.h"
#include "room/parts/RoomHost.h"
#include "room/parts/RoomSealPart.h"

class TRoomSeals : public IRoomSealPart {
  public:
    using TSeals = std::function<std::vector<TSealChoice>()>;
    // `seals` lists the seal catalogue when the chooser is first made.
    TRoomSeals(IRoomHost& room, TSeals seals) : room_(room), seals_(std::move(seals)) {}

    void OpenSeal(std::int32_t user, const std::string& nickName) override;
    bool ConfirmClearSeal(std::int32_t user, const std::string& nickName) override;

    TfrmSeal* SealDialog() const { return seal_; }
    // The confirmation is modal; tests replace how it runs (its result).
    using TRunClear = std::function<int(TfrmClearSeal&)>;
    static void SetClearRunner(TRunClear run);

  private:
    IRoomHost& room_;
    TSeals seals_;
    QPointer<TfrmSeal> seal_;
    QPointer<TfrmClearSeal> clear_;
};
