// What the room service holds in memory: the rooms loaded so far and the
// users present in them, plus the small helpers every room unit shares.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/Framing.h"
#include "common/GbkText.h"
#include "common/RoomProtocol.h"
#include "common/TextUtils.h"
#include "net/FramedServer.h"

namespace roomsvc {

using Clock = std::chrono::steady_clock;
using Frame = net::Frame;

// A UTF-8 literal as GBK, converted once per call site.
#define GBK(utf8)                                             \
    ([]() -> const std::string& {                             \
        static const std::string converted = Utf8ToGbk(utf8); \
        return converted;                                     \
    }())

template <typename T>
Frame Make(const T& record) {
    return std::make_shared<const std::string>(EncodeFrame(room::Encode(record)));
}

inline std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "nick(id)", escaped for the HTML panes.
inline std::string Who(const std::string& nick, std::int32_t id) {
    return HtmlEscapeLine(nick) + "(" + std::to_string(id) + ")";
}

class Session;

struct Member {
    std::shared_ptr<Session> session;
    std::int32_t id = 0;
    std::string nick;  // GBK
    std::int16_t face = 0;
    int accountRole = 0;
    int roomRole = 0;
    int level = 0;
    int star = 0;
    std::int16_t mic = 0;
    bool hidden = false;
    std::int64_t banUntilMs = 0;
    std::int32_t seal = 0;
    std::uint32_t ip = 0;
    std::int32_t gold = 0;
    std::int32_t points = 0;
    std::string digest;
    Clock::time_point entered{};
    Clock::time_point lastChat{};
    Clock::time_point lastShake{};
    std::set<std::int32_t> watching;  // private mics this user watches
    std::set<std::int32_t> viewers;   // users watching this user's private mic
    std::set<std::int32_t> asks;      // users waiting for consent to watch
    std::set<std::int32_t> asked;     // holders this user waits on for consent

    int Role() const { return std::max(accountRole, roomRole); }
    bool Banned() const { return banUntilMs > NowMs(); }
    room::Party AsParty() const {
        return {id, nick, static_cast<std::uint16_t>(Role()), static_cast<std::uint16_t>(level),
                seal};
    }
};

struct Room {
    std::int32_t id = 0;
    TRoomInfo info{};
    TRoomTexts texts{};
    std::string passwordHash;
    std::string verifiedPassword;  // the last password that matched the hash
    std::map<std::int32_t, Member> members;
    std::array<std::int32_t, 3> frames{};
    std::deque<std::int32_t> queue;
    std::set<std::int32_t> tempManagers;
    // Entered and left notices not sent yet, oldest first
    // (RoomPresenceNotices.cpp).
    struct PresenceNotice {
        std::int32_t id;
        bool entered;  // false: he left
        bool hidden;
        std::string bytes;  // the framed record
    };
    std::vector<PresenceNotice> presenceNotices;

    Member* Find(std::int32_t id) {
        auto it = members.find(id);
        return it == members.end() ? nullptr : &it->second;
    }
};

}  // namespace roomsvc
