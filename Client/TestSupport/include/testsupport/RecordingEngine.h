// A recording engine for tests of the engine's users: every call becomes one
// line "Name(arg,arg,...)" in Calls; GetMyInfo and GetRoomInfo answer records
// the test fills in.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "modules/ClientEngineInf.h"
#include "modules/RefCounted.h"

// Answers every engine call by appending one text line to Calls. The three info getters return
// pointers to public members, so a test fills MyInfo, RoomInfo and RoomTexts beforehand and sees
// any change the code under test makes through them.
class TRecordingEngine : public TUncounted<IClientEngine, IID_IClientEngine> {
  public:
    // The records are zeroed byte by byte, so every field a test leaves unset reads as zero.
    TRecordingEngine() {
        std::memset(&MyInfo, 0, sizeof MyInfo);
        std::memset(&RoomInfo, 0, sizeof RoomInfo);
        std::memset(&RoomTexts, 0, sizeof RoomTexts);
    }
    virtual ~TRecordingEngine() = default;

    std::vector<std::string> Calls;
    // The last sink passed to SetViewSink, kept so a test can call the view back; the engine does
    // not own it.
    IClientViewSink* Sink = nullptr;
    TMyInfo MyInfo;
    TRoomInfo RoomInfo;
    TRoomTexts RoomTexts;

    // Fills the caller's own record in one call; mic defaults to 0.
    void SetMe(std::int32_t id, const std::string& nick, std::int16_t role, std::int16_t level,
               std::int16_t mic = 0) {
        MyInfo.UserID.Set(id);
        MyInfo.NickName.Set(nick);
        MyInfo.Role.Set(role);
        MyInfo.Level.Set(level);
        MyInfo.MyMic.Set(mic);
    }
    // Calls that start with `name` + "(".
    std::vector<std::string> CallsOf(const std::string& name) const {
        // rfind at position 0 is a prefix test. Adding "(" to name keeps out calls whose names
        // merely begin with name: a call named RequestMicNow would not match RequestMic.
        std::vector<std::string> out;
        for (const std::string& c : Calls) {
            if (c.rfind(name + "(", 0) == 0)
                out.push_back(c);
        }
        return out;
    }

    void SetViewSink(IClientViewSink* sink) override {
        Sink = sink;
        Log("SetViewSink");
    }
    // The address is logged as a decimal number, since std::to_string prints the uint32_t as it
    // is.
    void AddServer(std::uint32_t address) override { Log("AddServer", address); }
    void ClearServers() override { Log("ClearServers"); }
    // String arguments are written into the line by hand because Log formats only numbers through
    // std::to_string; they appear exactly as passed, without quoting.
    void EnterRoom(std::int32_t roomId, std::int32_t userId, const char* roomPassword,
                   const char* passwordDigest, std::uint16_t hallValue, std::int32_t hidden,
                   std::int32_t enterCount) override {
        Calls.push_back("EnterRoom(" + std::to_string(roomId) + "," + std::to_string(userId) + "," +
                        roomPassword + "," + passwordDigest + "," + std::to_string(hallValue) +
                        "," + std::to_string(hidden) + "," + std::to_string(enterCount) + ")");
    }
    void LeaveRoom() override { Log("LeaveRoom"); }
    void RequestMic(std::int32_t micType) override { Log("RequestMic", micType); }
    void InviteToMic(std::int32_t kind, std::int32_t userId) override {
        Log("InviteToMic", kind, userId);
    }
    void ReleaseMic() override { Log("ReleaseMic"); }
    void CancelMic(std::int32_t userId) override { Log("CancelMic", userId); }
    void Reserved12() override { Log("Reserved12"); }
    // The unnamed text argument is left out of the line; only the recipient, the two flags and the
    // HTML are recorded.
    void SendChat(std::int32_t toUserId, const char*, std::int32_t isPrivate,
                  std::int32_t autoReply, const char* html) override {
        Calls.push_back("SendChat(" + std::to_string(toUserId) + "," + std::to_string(isPrivate) +
                        "," + std::to_string(autoReply) + "," + html + ")");
    }
    void SendGift(std::int32_t toUserId, std::int32_t giftId, std::int32_t count,
                  const char* message, std::int32_t world) override {
        Calls.push_back("SendGift(" + std::to_string(toUserId) + "," + std::to_string(giftId) +
                        "," + std::to_string(count) + "," + message + "," + std::to_string(world) +
                        ")");
    }
    void SendCheque(std::int32_t toUserId, std::int32_t giftId, std::int32_t amount,
                    const char*) override {
        Log("SendCheque", toUserId, giftId, amount);
    }
    // Returns the member itself, so writes by the code under test stay visible in MyInfo.
    TMyInfo* GetMyInfo() override { return &MyInfo; }
    // Only face is recorded; the three text arguments are dropped and MyInfo is not changed.
    void ModifyMyInfo(const char*, const char*, const char*, std::int32_t face) override {
        Log("ModifyMyInfo", face);
    }
    void ExchangePoints(std::int32_t points) override { Log("ExchangePoints", points); }
    void ThrowDice(std::int32_t value) override { Log("ThrowDice", value); }
    void AddFavoriteRoom() override { Log("AddFavoriteRoom"); }
    void QueryUserDetails(std::int32_t userId) override { Log("QueryUserDetails", userId); }
    void SendSeal(std::int32_t userId, std::int32_t sealKey, const char*) override {
        Log("SendSeal", userId, sealKey);
    }
    void ClearSeal(std::int32_t userId, const char* nickName) override {
        Calls.push_back("ClearSeal(" + std::to_string(userId) + "," + nickName + ")");
    }
    void QueryUserIP(std::int32_t userId) override { Log("QueryUserIP", userId); }
    void AddTempManager(std::int32_t userId) override { Log("AddTempManager", userId); }
    void RemoveTempManager(std::int32_t userId) override { Log("RemoveTempManager", userId); }
    void AddRoomManager(std::int32_t userId) override { Log("AddRoomManager", userId); }
    void PunishUser(std::int32_t mode, std::int32_t userId) override {
        Log("PunishUser", mode, userId);
    }
    void SendRoomNotice(const char*) override { Log("SendRoomNotice"); }
    void SendSystemNotice(const char*) override { Log("SendSystemNotice"); }
    // The horn text is dropped; only world is recorded.
    void SendHorn(const char*, std::int32_t world) override { Log("SendHorn", world); }
    TRoomInfo* GetRoomInfo() override { return &RoomInfo; }
    TRoomTexts* GetRoomTexts() override { return &RoomTexts; }
    // Only the call is recorded; RoomInfo and RoomTexts keep their contents.
    void ModifyRoomInfo(const TRoomInfo*, std::int32_t, const TRoomTexts*, std::int32_t) override {
        Log("ModifyRoomInfo");
    }
    void ConnectPrivateMic(std::int32_t userId) override { Log("ConnectPrivateMic", userId); }
    void DisconnectPrivateMic(std::int32_t userId) override { Log("DisconnectPrivateMic", userId); }
    void CutPrivateMicViewer(std::int32_t userId) override { Log("CutPrivateMicViewer", userId); }
    void AnswerMicRequest(std::int32_t userId, std::int32_t accept) override {
        Log("AnswerMicRequest", userId, accept);
    }
    void SetBanChat(std::int32_t userId, std::int32_t kind, std::int32_t milliseconds,
                    std::int32_t on) override {
        Log("SetBanChat", userId, kind, milliseconds, on);
    }
    void CloseEngine() override { Log("CloseEngine"); }
    void SendShake(std::int32_t userId) override { Log("SendShake", userId); }
    void AddServerPort(std::uint32_t address, std::uint16_t port) override {
        Log("AddServerPort", address, port);
    }

  private:
    // Formats numeric arguments only: the fold runs left to right and puts a comma before every
    // argument but the first. Log("InviteToMic", 2, 10003) gives "InviteToMic(2,10003)", and a
    // call without arguments gives "LeaveRoom()".
    template <typename... Args>
    void Log(const char* name, Args... args) {
        std::string line = std::string(name) + "(";
        bool first = true;
        ((line += (first ? "" : ",") + std::to_string(args), first = false), ...);
        Calls.push_back(line + ")");
    }
};
