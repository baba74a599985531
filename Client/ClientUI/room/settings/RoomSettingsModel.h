// The room settings dialog's decisions, without widgets: the greeting's
// style text both ways, the gift-speed steps, the enable rules, the single
// setting buttons and OK. The dialog (RoomInfoForm) only moves texts between
// its controls and TSettingsControls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/EngineRecords.h"

// ---------------------------------------------------------------- style

// The greeting's font: name (GBK), shape item (0 常规, 1 粗体, 2 斜体, -1
// none), point size and colour in the system's blue-green-red order.
struct TWelcomeStyle {
    std::string FontName;
    int Shape = 0;
    int Size = 9;
    std::uint32_t ColorBgr = 0xFF0000;
};

// "font:bold 12pt 宋体;color:#FF0000" into its parts. An empty text gives
// 宋体, 常规, 9 and 0xFF0000. The font name loses the blank it starts with.
TWelcomeStyle ParseWelcomeStyle(std::string_view style);
// The style text of the four style controls (shape -1 writes no shape word).
std::string BuildWelcomeStyle(const TWelcomeStyle& style);

// The size box's items and the item of a size (any other size: "9").
inline constexpr std::array<int, 8> kWelcomeSizes{8, 9, 10, 11, 12, 14, 16, 18};
int WelcomeSizeItem(int size);

// The greeting stored as its text and, behind "{style}", its style.
struct TGreetingParts {
    std::string Text;
    std::string Style;
};
TGreetingParts SplitGreeting(std::string_view greeting);

// ---------------------------------------------------------------- gift speed

// Item 0..4 (慢速 .. 特快) to GiftSpeed; no item (-1) gives 0.
std::int32_t GiftSpeedOfItem(int item);
int GiftSpeedItem(std::int32_t speed);

// ---------------------------------------------------------------- controls

// What the dialog's controls hold (GBK texts, memo lines ending in CR LF).
struct TSettingsControls {
    // edtRoomMaster, edtRoomOwner1 .. edtRoomOwner4.
    std::array<std::string, 5> Numbers;
    std::string RoomName;
    std::string Password;
    int SpeedItem = -1;
    bool Dice = false;
    bool CloseRoom = false;
    bool FreePublicMic = false;
    bool FreePrivateMic = false;
    bool ColorWord = false;
    bool HideEnterLeave = false;
    bool HidePublicChat = false;
    bool HidePrivateChat = false;
    bool HideRoomNotice = false;
    std::string Greeting;
    TWelcomeStyle Style;
    std::array<std::string, 3> Notices;
};

// The controls the enable rules switch; the deputy 3 and 4 controls and the
// rest are always enabled.
struct TSettingsEnables {
    bool Agent = true;       // btnSetRoomOwner, edtRoomMaster
    bool Deputies12 = true;  // btnSetRoomOwner1/2, edtRoomOwner1/2
    bool Password = true;    // btnSetRoomPwd, edtPwd
    bool RoomName = true;    // btnSetRoomName, editRoomName
};

// Each TRoomTexts field holds this many bytes before its terminator.
inline constexpr std::size_t kRoomTextBytes = 500;

class TRoomSettingsModel {
  public:
    // The dialog's copies, with both change flags.
    using TApply = std::function<void(TRoomInfo& info, bool settingsChanged, TRoomTexts& texts,
                                      bool textsChanged)>;
    TApply OnApply;

    // Copies the records, fills the controls (the password box keeps its
    // text when the room has none) and applies the enable rules of the
    // caller's role and level. A control once disabled stays so.
    void ShowSettings(const TRoomInfo& info, const TRoomTexts& texts, int role, int level,
                      TSettingsControls& controls);

    // The single-setting buttons: each applies its own change when the value
    // differs from the copy; true when it applied. Index 0 is the agent
    // number, 1..4 the deputies; a box that is not a number changes nothing.
    bool SetNumber(int index, std::string_view box);
    bool SetRoomName(std::string_view box);
    bool SetPassword(std::string_view box);
    bool SetGiftSpeed(int item);

    // OK: everything into the copies and one apply. A greeting (escaped,
    // with its style) or a notice over its field is refused with the text to
    // show, and nothing changes.
    std::optional<std::string> Confirm(const TSettingsControls& controls);

    const TRoomInfo& Info() const { return info_; }
    const TRoomTexts& Texts() const { return texts_; }
    const TSettingsEnables& Enables() const { return enables_; }

  private:
    void Apply(bool settingsChanged, bool textsChanged);

    TRoomInfo info_{};
    TRoomTexts texts_{};
    TSettingsEnables enables_;
};

// The greeting as stored: the escaped first line, "{style}" and the style;
// empty when the text is only blanks.
std::string StoredGreeting(std::string_view memo, const TWelcomeStyle& style);
