/*
 * Keeps on the service the checks the client makes before sending room commands. MayChangeRoomInfo
 * compares the requested room info with the current one, group by group, against the rights of the
 * sender's rank. BodyTextBytes and HasMemberEmoticon scan message bodies for the text limits and
 * the members' emoticons.
 */
#include "room/RoomCommandRules.h"

#include <algorithm>
#include <array>

#include "common/RoomSettingRights.h"
#include "common/TextUtils.h"

namespace roomsvc::rules {

bool MayChangeRoomInfo(const TRoomInfo& current, const TRoomInfo& requested, bool infoChanged,
                       int role, int level) {
    const rank::TRoomSettingRights may = rank::RoomSettingRights(role, level);
    // Only the ranks that open the settings send them at all.
    if (!may.Other)
        return false;
    if (!infoChanged)
        return true;
    const TRoomInfo& a = current;
    const TRoomInfo& b = requested;
    if (b.OwnerID.Get() != a.OwnerID.Get() && !may.AgentNumber)
        return false;
    if ((b.DeputyID1.Get() != a.DeputyID1.Get() || b.DeputyID2.Get() != a.DeputyID2.Get()) &&
        !may.Deputies12)
        return false;
    if ((b.DeputyID3.Get() != a.DeputyID3.Get() || b.DeputyID4.Get() != a.DeputyID4.Get()) &&
        !may.Deputies34)
        return false;
    // The password counts as changed when it is turned on or off, or when it stays on with new
    // text. Staying on with empty text changes nothing.
    const bool passwordChanges = (b.HasPassword != 0) != (a.HasPassword != 0) ||
                                 (b.HasPassword != 0 && !b.Password.Get().empty());
    if (passwordChanges && !may.Password)
        return false;
    const std::string name = TrimBlanks(b.RoomName.Get());
    if (!name.empty() && name != TrimBlanks(a.RoomName.Get()) && !may.RoomName)
        return false;
    return true;
}

namespace {

bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    // The size test comes first, so substr and the comparison never read past the end.
    return text.size() - at >= prefix.size() &&
           EqualsNoCase(text.substr(at, prefix.size()), prefix);
}

}  // namespace

std::size_t BodyTextBytes(std::string_view body) {
    static constexpr std::string_view kOpen = "<FONT STYLE=\"";
    static constexpr std::string_view kClose = "</FONT>";
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < body.size()) {
        if (body[i] == '<' && StartsNoCase(body, i, kOpen)) {
            const std::size_t end = body.find("\">", i + kOpen.size());
            // An opening tag with no closing `">` is counted as text. For example, `<FONT
            // STYLE="x">hi</FONT>` counts 2 bytes.
            if (end != std::string_view::npos) {
                i = end + 2;
                continue;
            }
        }
        if (body[i] == '<' && StartsNoCase(body, i, kClose)) {
            i += kClose.size();
            continue;
        }
        ++bytes;
        ++i;
    }
    return bytes;
}

bool HasMemberEmoticon(std::string_view body) {
    for (std::size_t at = body.find("\\E"); at != std::string_view::npos;
         at = body.find("\\E", at + 1)) {
        // Fewer than three characters follow "\E", and any later "\E" would have even fewer, so
        // none can match.
        if (at + 5 > body.size())
            return false;
        const std::string_view digits = body.substr(at + 2, 3);
        // With exactly three digits, comparing the strings compares the numbers. "\E101" matches,
        // while "\E100" and "\E1a3" do not.
        if (std::all_of(digits.begin(), digits.end(),
                        [](char c) { return c >= '0' && c <= '9'; }) &&
            digits >= "101")
            return true;
    }
    return false;
}

}  // namespace roomsvc::rules
