// The audio/video settings part of a room: the windows behind the mic
// strip's settings button. The AV settings implement it; until then
// TNullAVSettingsPart stands in.
#pragma once

class IRoomAVSettingsPart {
  public:
    virtual ~IRoomAVSettingsPart() = default;

    // The expert audio settings window (button btnAdvanceSet).
    virtual void ShowExpertSettings() = 0;
};
