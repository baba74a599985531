// What a room part may ask of the room it belongs to: the engine (the room
// alone holds it), the current user, the chat panes' system lines, and the
// places where a part puts its widgets. Parts of other subsystems (gifts,
// audio/video, room settings) see the room only through this.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "room/parts/IconCell.h"

class IClientEngine;
class QWidget;
class THtmlChatEdit;
class THtmlChatView;
class TGiftStatistic;
class TImageList;
class TRollingTipPanel;
struct TMyInfo;
struct TRoomInfo;

// A user present in the room, as a part sees him (the group gift's list).
struct TRoomPartUser {
    std::int32_t UserID = 0;
    std::string NickName;  // GBK
    std::int16_t Role = 0;
    std::int16_t Level = 0;
    std::int16_t SortKey = 0;  // the user list's order weight
    bool Hidden = false;       // entered hidden: highlighted
    // The user list's three icons (rank, mic, face), as they are now.
    std::array<TIconCell, 3> Cells;
};

// Places where parts put their widgets.
enum class TRoomPartPlace { ChatFrame, GiftPanel, RoomNote };

class IRoomHost {
  public:
    virtual ~IRoomHost() = default;

    // The room's window: the parent of a part's dialogs.
    virtual QWidget* Window() = 0;
    // Null while the engine module is reloaded.
    virtual IClientEngine* Engine() const = 0;
    // Null until the engine has entered the room.
    virtual const TMyInfo* GetMyInfo() const = 0;
    // The room's settings (its gift speed); null until entered.
    virtual const TRoomInfo* GetRoomInfo() const { return nullptr; }
    // From an entry until the connection is lost: whether a message sent now
    // can reach the room.
    virtual bool InRoom() const { return Engine() != nullptr; }
    virtual std::int32_t MyUserId() const = 0;

    // A system line in the private pane (through the word filter and log).
    virtual void ShowSystemLine(const std::string& text) = 0;
    // The MD5 digest of the login password, which the my-info dialog renews.
    virtual const std::string& PasswordDigest() const = 0;
    virtual void SetPasswordDigest(const std::string& digest) = 0;

    virtual void PlacePart(TRoomPartPlace place, QWidget* widget) = 0;
    // A chat frame brings its own panes, editor and tip strip in place of
    // the room's; a null argument keeps the room's own.
    virtual void UseChatPanes(THtmlChatView* publicPane, THtmlChatView* privatePane,
                              THtmlChatEdit* editor, TRollingTipPanel* tips) = 0;

    // The chat frame's font change (stored in the profile) and shake button.
    virtual void ChangeFont(const std::string& font) = 0;
    virtual void ShakeSomeBody() = 0;

    // The gifts of this stay in the room (the my-gifts window); null in a
    // host without them.
    virtual TGiftStatistic* GiftStatistics() { return nullptr; }
    // The users present, in order of arrival.
    virtual std::vector<TRoomPartUser> RoomUsers() const { return {}; }
    // The user list's image list (the icons of TRoomPartUser::Cells); null
    // without one.
    virtual const TImageList* UserImages() const { return nullptr; }
    // A notice in the private pane, unfiltered and not logged.
    virtual void ShowPrivateNotice(const std::string& text) { ShowSystemLine(text); }
};
