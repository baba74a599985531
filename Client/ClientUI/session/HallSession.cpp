/*
 * Drives the hall login as a staged exchange over a transport and a view. BeginLogin connects to
 * the first hall server. OnConnected either drops a refusing server and tries the next, or sends a
 * route request. The version reply leads to the login request, and the login reply fills the user
 * and the ordered room servers before the view is told. The stage field gates each callback, so
 * late or unexpected events are ignored or end the attempt through Fail, which returns to Idle and
 * shows an error text.
 */
#include "session/HallSession.h"

#include <sys/stat.h>

#include "common/Cipher.h"
#include "common/GbkText.h"
#include "common/HallProtocol.h"
#include "common/IniFile.h"
#include "common/NetUtils.h"
#include "common/TextUtils.h"
#include "modules/ClientSocketInf.h"
#include "session/RoomAddress.h"

namespace {

bool FileExists(const std::string& path) {
    struct stat st {};
    // Only a regular file counts; a directory with that path fails.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A value that is present must be a whole number; an absent one takes the
// default.
std::optional<std::int64_t> ReadNumber(const IniFile& ini, std::string_view key, std::int64_t def) {
    if (!ini.ValueExists("server", key))
        return def;
    return ParseDecimal(TrimBlanks(ini.ReadString("server", key, "")));
}

}  // namespace

std::optional<THallServerList> LoadHallServerList(const std::string& path,
                                                  std::uint32_t (*resolve)(std::string_view)) {
    if (!FileExists(path))
        return std::nullopt;
    IniFile ini(path);
    auto count = ReadNumber(ini, "ServerCount", 0);
    auto port = ReadNumber(ini, "ServerPort", 7400);
    if (!count || *count < 0 || !port || *port < 1 || *port > 65535)
        return std::nullopt;
    THallServerList list;
    list.Port = static_cast<std::uint16_t>(*port);
    // Keys run Server1, Server2 and so on up to ServerCount, capped at 1000; a missing ServerCount
    // gives an empty list, not a failure.
    for (std::int64_t i = 1; i <= *count && i <= 1000; ++i) {
        std::string host = TrimBlanks(ini.ReadString("server", "Server" + std::to_string(i), ""));
        if (host.empty())
            continue;
        // Hosts that do not resolve are dropped; the rest are kept as address text and resolved
        // again when the route request is made.
        if (std::uint32_t address = resolve(host))
            list.Addresses.push_back(IpToText(address));
    }
    return list;
}

THallSession::THallSession(IHallSessionView& view, IHallTransport* transport, TEnvironment env)
    : view_(view), transport_(transport), env_(std::move(env)) {
    // Without a resolver ResolveHost is used, so the later calls through env_.Resolve need no
    // check.
    if (!env_.Resolve)
        env_.Resolve = &ResolveHost;
}

bool THallSession::LoadServerList() {
    // Cleared first, so a failed load leaves no servers from an earlier one.
    hallServers_.clear();
    auto list = env_.LoadServers ? env_.LoadServers() : std::nullopt;
    if (!list)
        return false;
    hallServers_ = std::move(list->Addresses);
    serverPort_ = list->Port;
    return true;
}

void THallSession::BeginLogin() {
    if (Busy())
        return;
    loginRequested_ = 1;
    // The list is loaded only when empty; OnConnected erases each server that fails, so after all
    // have failed the next attempt reads the file again.
    if (hallServers_.empty())
        LoadServerList();
    if (hallServers_.empty() || !transport_) {
        Fail(TextNoServer());
        return;
    }
    ConnectFirst();
}

void THallSession::ConnectFirst() {
    stage_ = TStage::Connecting;
    transport_->Connect(hallServers_.front(), serverPort_);
}

void THallSession::Fail(const std::string& text) {
    stage_ = TStage::Idle;
    view_.ShowLoginError(text);
}

void THallSession::OnConnected(long error) {
    if (stage_ != TStage::Connecting)
        return;
    if (error != 0) {
        // The refusing server is dropped and the next one tried: with three servers, two refusals
        // lead to a connect on the third.
        if (!hallServers_.empty())
            hallServers_.erase(hallServers_.begin());
        if (!hallServers_.empty())
            ConnectFirst();
        else  // a refusal is no time-out
            Fail(error == kSocketTimedOut ? TextTimedOut() : TextNoServer());
        return;
    }
    // An account text that is not a number sends 0.
    std::int32_t number = ParseAccountNumber(TrimBlanks(view_.AccountText())).value_or(0);
    // The front server is the one just connected; its text is resolved again for the request.
    auto request = MakeRouteRequest(env_.Resolve(hallServers_.front()), serverPort_, number);
    stage_ = TStage::Routing;
    transport_->Send(RecordBytes(request));
}

void THallSession::OnReceive(std::string_view record) {
    auto code = HallRecordCode(record);
    if (code == kHallVersionReply && stage_ == TStage::Routing)
        OnVersionReply(record);
    else if (code == kHallLoginReply && stage_ == TStage::LoggingIn)
        OnLoginReply(record);
    else if (stage_ == TStage::Routing || stage_ == TStage::LoggingIn)
        // Any record stops the socket's reply timer, so a server that answers
        // with something else would keep the login waiting for good.
        Fail(TextNoServer());
    // Records nobody waits for are ignored.
}

void THallSession::OnVersionReply(std::string_view record) {
    if (loginRequested_ == 0 || stage_ != TStage::Routing)
        return;
    auto reply = DecodeVersionReply(record);
    if (!reply) {
        Fail(TextNoServer());
        return;
    }
    sessionValue_ = reply->SessionValue.Get();
    auto required = static_cast<std::uint32_t>(reply->RequiredVersion.Get());
    // An absent ProgramVersion counts as a mismatch. The password goes both as its MD5 hex digest
    // and as typed; a missing MAC or tick source sends an empty text or 0.
    if (env_.ProgramVersion && *env_.ProgramVersion == required) {
        std::string password = view_.PasswordText();
        auto request = MakeLoginRequest(view_.AccountText(), Md5Hex(password), password,
                                        env_.MacAddress ? env_.MacAddress() : std::string(),
                                        env_.TickCount ? env_.TickCount() : 0);
        stage_ = TStage::LoggingIn;
        transport_->Send(RecordBytes(request));
        return;
    }
    // On a mismatch the stage returns to Idle before the view is told, so no later record can
    // continue this login.
    stage_ = TStage::Idle;
    view_.CompleteLogin(1);
    view_.VersionMismatch();
}

void THallSession::OnLoginReply(std::string_view record) {
    if (stage_ != TStage::LoggingIn)
        return;
    auto reply = DecodeLoginReply(record);
    if (!reply) {
        Fail(TextNoServer());
        return;
    }
    // Idle before any outcome, so a second login reply is ignored.
    stage_ = TStage::Idle;
    if (std::string error = reply->ErrorText.Get(); !error.empty()) {
        view_.ShowLoginError(error);
        return;
    }
    view_.CompleteLogin(0);
    THallUser user;
    user.UserNumber = reply->UserNumber.Get();
    user.NickName = reply->NickName.Get();
    user.Face = reply->Face.Get();
    user.GiftPoints = reply->GiftPoints.Get();
    user.Gold = reply->Gold.Get();
    user.Role = static_cast<std::uint16_t>(reply->Role.Get());
    user.Level = static_cast<std::uint16_t>(reply->Level.Get());
    user.Star = static_cast<std::uint16_t>(reply->Star.Get());
    user.LineType = static_cast<std::uint16_t>(reply->LineType.Get());
    user_ = user;
    loggedIn_ = true;
    // A login retried after a refused lock brings the same servers again.
    roomServers_.clear();
    for (const auto& entry : reply->RoomServers) {
        // Entries that fail to parse are skipped; AddRoomServer puts those on the user's line
        // first.
        if (auto server = ParseRoomServerEntry(entry.Get(), env_.Resolve))
            AddRoomServer(roomServers_, *server, user.LineType);
    }
    view_.LoginAccepted(user_);
}

void THallSession::OnClosed(long reason) {
    // Failures while connecting come through OnConnected; a close while Idle belongs to no
    // attempt.
    if (stage_ == TStage::Idle || stage_ == TStage::Connecting)
        return;
    Fail(reason == kSocketTimedOut ? TextTimedOut() : TextNoServer());
}

#define GBK_TEXT(name, utf8)                             \
    const std::string& THallSession::name() {            \
        static const std::string text = Utf8ToGbk(utf8); \
        return text;                                     \
    }
GBK_TEXT(TextNoServer, "连接服务器失败！")
GBK_TEXT(TextTimedOut, "与服务器连接超时！请检查网络状况！")
GBK_TEXT(TextDamagedInstall, "安装文件被损坏，请重新下载安装！")
#undef GBK_TEXT
