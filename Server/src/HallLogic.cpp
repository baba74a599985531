/*
 * Decides the hall's answer to one record without touching a socket. Handle reads the record code:
 * a route request gets the required client version plus a per-HallLogic session counter, and a
 * login request goes to Login. Login looks up the account by name or number and enforces the
 * per-account and per-address wrong-password limits before any hash is computed. It checks the
 * digest through the shared VerifiedCredentials cache, then refuses locked and banned accounts.
 * Otherwise it fills the reply with the account's fields and the room-server list. Each refusal
 * raises the connection's count, and the fifth one asks for the connection to close.
 */
#include "HallLogic.h"

#include <algorithm>

#include "PasswordHash.h"
#include "ServerConfig.h"
#include "VerifiedCredentials.h"
#include "common/GbkText.h"
#include "common/HallProtocol.h"
#include "common/RoomProtocol.h"
#include "storage/Storage.h"

// Function-local statics: each text is converted to GBK once, on first use, and then shared by all
// threads.
const std::string& HallTextUnknownAccount() {
    static const std::string t = Utf8ToGbk("该帐号不存在，请检查您输入的帐号或用户号！");
    return t;
}
const std::string& HallTextWrongPassword() {
    static const std::string t = Utf8ToGbk("密码错误，请重新输入！");
    return t;
}
const std::string& HallTextLocked() {
    static const std::string t = Utf8ToGbk("该帐号已被锁定，请与客服联系！");
    return t;
}
const std::string& HallTextBanned() {
    static const std::string t = Utf8ToGbk("该帐号已被封禁，不能登录！");
    return t;
}

const std::string& HallTextTooManyTries() {
    static const std::string t = Utf8ToGbk("密码错误次数太多，请稍后再试！");
    return t;
}
const std::string& HallTextBusy() {
    static const std::string t = Utf8ToGbk("服务器忙，请稍后再试！");
    return t;
}

HallLogic::HallLogic(IStorage& storage, const ServerConfig& config,
                     VerifiedCredentials& credentials)
    : accounts_(storage.Accounts()),
      rooms_(storage.Rooms()),
      config_(config),
      credentials_(credentials) {}

HallLogic::Outcome HallLogic::Handle(std::string_view record, int& failedLogins,
                                     const std::string& address) {
    auto code = HallRecordCode(record);
    if (!code)
        return {{}, true, "record too short"};
    if (*code == kHallRouteRequest) {
        auto route = DecodeRouteRequest(record);
        if (!route)
            return {{}, true, "malformed route request"};
        // The atomic pre-increment gives each route request its own value, starting at 1, even
        // when several connections are handled at once.
        return {RecordBytes(MakeVersionReply(rooms_.RequiredVersion(),
                                             static_cast<std::int32_t>(++sessionCounter_))),
                false,
                {}};
    }
    if (*code == kHallLoginRequest)
        return Login(record, failedLogins, address);
    return {{}, true, "unknown record code " + std::to_string(*code)};
}

HallLogic::Outcome HallLogic::Login(std::string_view record, int& failedLogins,
                                    const std::string& address) {
    auto request = DecodeLoginRequest(record);
    if (!request)
        return {{}, true, "malformed login request"};

    bool byName = request->ByName.Get() == 1;
    std::string who = byName ? "name " + request->AccountName.Get()
                             : "number " + std::to_string(request->UserNumber.Get());
    // Every refusal counts, including an unknown account. With kMaxFailedLogins 5, the fifth
    // refusal on a connection sends its text and sets close.
    auto refuse = [&](const std::string& text, const char* why) {
        ++failedLogins;
        Outcome o{RecordBytes(MakeLoginError(text)), failedLogins >= kMaxFailedLogins,
                  std::string("login refused (") + why + ") for " + who};
        return o;
    };

    auto account = byName ? accounts_.FindAccountByName(request->AccountName.Get())
                          : accounts_.FindAccountByNumber(request->UserNumber.Get());
    if (!account)
        return refuse(HallTextUnknownAccount(), "unknown account");

    // The "a" prefix keeps address keys apart from the numeric account keys.
    const std::string user = std::to_string(account->number), from = "a" + address;
    // Checked before the hash, so a throttled account or address costs no hashing work.
    if (wrongByAccount_.Exhausted(user) || wrongByAddress_.Exhausted(from))
        return refuse(HallTextTooManyTries(), "too many wrong passwords");
    std::string digest = request->PasswordMd5.Get();
    // Lowercased so that a digest sent in uppercase hex matches the lowercase form the hash was
    // made from.
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!credentials_.Check(account->number, digest, account->passwordHash,
                            [&] { return VerifyPassword(digest, account->passwordHash); })) {
        // A wrong password is charged to both the account and the address.
        wrongByAccount_.Charge(user);
        wrongByAddress_.Charge(from);
        return refuse(HallTextWrongPassword(), "wrong password");
    }
    // Status is checked only after a correct password, so the locked and banned texts are shown
    // only to someone who knows the password.
    if (account->status == AccountStatus::Locked)
        return refuse(HallTextLocked(), "locked");
    if (account->status == AccountStatus::Banned)
        return refuse(HallTextBanned(), "banned");

    THallLoginReply reply = MakeLoginError("");
    reply.UserNumber.Set(account->number);
    reply.NickName.Set(Utf8ToGbk(account->nickname));
    reply.Face.Set(static_cast<std::int16_t>(account->face));
    reply.GiftPoints.Set(account->points);
    reply.Gold.Set(account->gold);
    // Clamped to 0..255 before narrowing; the seeded admin role is 255.
    reply.Role.Set(static_cast<std::int16_t>(std::clamp(account->role, 0, 255)));
    reply.Level.Set(static_cast<std::int16_t>(account->level));
    reply.Star.Set(static_cast<std::int16_t>(account->star));
    reply.LineType.Set(static_cast<std::int16_t>(account->lineType));
    std::size_t slot = 0;
    for (const auto& server : rooms_.RoomServers()) {
        std::string entry = server.address;
        // A room service off the usual port names its port ("address:port").
        if (entry.find(':') == std::string::npos && config_.roomPort != 0 &&
            config_.roomPort != room::kDefaultPort)
            entry += ":" + std::to_string(config_.roomPort);
        entry += "," + std::to_string(server.lineType);
        // An entry that does not fit would reach the client cut; leave it out.
        if (entry.size() > ShortString<21>::Capacity)
            continue;
        if (slot == kHallRoomServerCount)
            break;
        reply.RoomServers[slot++].Set(entry);
    }
    return {RecordBytes(reply), false,
            "login of " + who + " as " + std::to_string(account->number)};
}
