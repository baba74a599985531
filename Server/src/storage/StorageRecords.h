// The service's stored records, independent of where they are kept. Texts are
// UTF-8; passwords appear only as HashPassword values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class AccountStatus : int { Active = 0, Locked = 1, Banned = 2 };

struct AccountRecord {
    std::int32_t number = 0;
    std::string name;      // login name (ASCII), may be empty
    std::string nickname;  // UTF-8
    std::string passwordHash;
    int face = 0;
    std::int32_t gold = 0;
    std::int32_t points = 0;
    int role = 0;
    int level = 0;
    int star = 0;
    int lineType = 0;
    AccountStatus status = AccountStatus::Active;
    bool visitor = false;
    int promotion = 0;
};

struct NewAccount {
    std::string name;         // empty for visitors
    std::string nickname;     // UTF-8; empty = a generated one
    std::string passwordMd5;  // what the client will send
    bool visitor = false;
    int promotion = 0;
};

struct RoomRecord {
    std::int32_t id = 0;
    std::string name;  // UTF-8
    std::int32_t ownerId = 0;
    int hallValue = 10086;
    // HashPassword of the plain room password (check with VerifyPassword);
    // empty = no password.
    std::string passwordHash;
    int capacity = 0;
    bool HasPassword() const { return !passwordHash.empty(); }
};

struct RoomServerEntry {
    std::string address;
    int lineType = 0;
};

// What the room service keeps of one room beyond the hall's record.
struct RoomSettingsRecord {
    std::string name;          // UTF-8; also the hall's room name
    std::int32_t ownerId = 0;  // the agent number; also the hall's room owner
    std::array<std::int32_t, 4> deputies{};
    std::int32_t giftSpeed = 100;
    bool allowDice = true;
    bool freePublicMic = true;
    bool freePrivateMic = true;
    bool roomClosed = false;
    bool allowColorWord = true;
    bool allowPublicChat = true;
    bool allowPrivateChat = true;
    bool allowRoomNotice = true;
    bool showEnterLeave = true;
};

struct RoomTextsRecord {  // UTF-8
    std::string greeting;
    std::string notice1;
    std::string notice2;
    std::string notice3;
};

struct RoomStateRecord {
    std::int32_t id = 0;
    std::int32_t ownerId = 0;
    std::string passwordHash;  // empty = no password
    RoomSettingsRecord settings;
    RoomTextsRecord texts;
};

// Required client version 1.0.0.1 as the client packs it.
inline constexpr std::int32_t kSeedRequiredVersion = (1 << 24) | (0 << 16) | (0 << 8) | 1;
inline constexpr std::int32_t kFirstRegisteredNumber = 10100;
// The gold a newly registered account starts with (the lobby's banner
// promises it: "新用户注册即送金币").
inline constexpr std::int32_t kRegistrationGold = 5000;
inline constexpr std::int32_t kFirstVisitorNumber = 900000;
