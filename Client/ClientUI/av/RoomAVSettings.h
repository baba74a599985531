// The room's audio/video settings part: the expert settings window behind
// the audio strip's "高级设置", made on first use, owned by the room window
// and kept.
#pragma once

#include <QPointer>

#include "av/ExpertSettingsForm.h"
#include "room/parts/RoomAVSettingsPart.h"
#include "room/parts/RoomHost.h"

class TRoomAVSettings : public IRoomAVSettingsPart {
  public:
    explicit TRoomAVSettings(IRoomHost& room) : room_(room) {}

    void ShowExpertSettings() override;
    TfrmExpertSettings* Window() const { return form_; }

  private:
    IRoomHost& room_;
    QPointer<TfrmExpertSettings> form_;
};
