// The checks the client makes before a room command leaves, kept by the
// service too, so a modified client gains nothing: which room settings a
// rank may change, the text limits, member emoticons and auto replies (the
// HTML subset a room notice may carry is common/NoticeHtml.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/EngineRecords.h"

namespace roomsvc::rules {

// A settings change from `role`/`level` (the service's own ranks): false
// when the rank does not open the settings or the request changes a field
// the rank may not (common/RoomSettingRights.h); the switches and the texts
// go with opening. A password set but left empty means "keep it"; an empty
// name changes nothing; `requested` is not read unless `infoChanged`.
bool MayChangeRoomInfo(const TRoomInfo& current, const TRoomInfo& requested, bool infoChanged,
                       int role, int level);

// The editors' limits, in bytes of message text (the font wrapper not
// counted).
inline constexpr std::size_t kChatTextBytes = 700;
inline constexpr std::size_t kRoomNoticeBytes = 800;
inline constexpr std::size_t kSystemNoticeBytes = 200;
inline constexpr std::size_t kHornBytes = 200;
// The system notice's red label "【系统通知】：" comes on top of its text.
inline constexpr std::size_t kSystemNoticeLabelBytes = 14;

// The bytes of a body's text: everything but the
// `<FONT STYLE="...">` and `</FONT>` tags around it.
std::size_t BodyTextBytes(std::string_view body);

// "\E" and three digits from 101: an emoticon of the members' set.
bool HasMemberEmoticon(std::string_view body);
// Who may send member emoticons (the picker's rule).
inline bool MayUseMemberEmoticons(int role, int level) {
    return role > 1 && level > 100;
}

}  // namespace roomsvc::rules
