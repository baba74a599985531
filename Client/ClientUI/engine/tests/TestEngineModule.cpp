// A stand-in engine module that reports to the test what is done with its
// engine and when it is unloaded.
#include "modules/ClientEngineInf.h"

// Exports each name unmangled and visible, so the loader can find it by its plain name.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Recorder = void (*)(const char* event);
// While this is null, Record drops every event.
Recorder recorder = nullptr;
// 0: a working engine; 1: the factory returns null.
int mode = 0;

// Passes the event to the test's callback. Nothing is recorded before TestEngineSetRecorder has
// set one.
void Record(const char* event) {
    if (recorder != nullptr) {
        recorder(event);
    }
}

// Counts its own references. The factory hands out the single starting reference, so the loader's
// one Release deletes it.
class FakeEngine final : public IClientEngine {
  public:
    // Answers only for IID_IClientEngine. On success it adds a reference for the caller; otherwise
    // it nulls the out pointer and reports no interface.
    long QueryInterface(const TGuid& iid, void** object) override {
        if (iid == IID_IClientEngine) {
            *object = static_cast<IClientEngine*>(this);
            AddRef();
            return kS_OK;
        }
        *object = nullptr;
        return kE_NOINTERFACE;
    }
    unsigned long AddRef() override { return ++references_; }
    // Records before counting down, so the test sees every Release, the last one included. At zero
    // the object deletes itself and must not be touched again.
    unsigned long Release() override {
        Record("Release");
        const unsigned long left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    void SetViewSink(IClientViewSink*) override {}
    void AddServer(std::uint32_t) override {}
    void ClearServers() override {}
    void EnterRoom(std::int32_t, std::int32_t, const char*, const char*, std::uint16_t,
                   std::int32_t, std::int32_t) override {}
    void LeaveRoom() override {}
    void RequestMic(std::int32_t) override {}
    void InviteToMic(std::int32_t, std::int32_t) override {}
    void ReleaseMic() override {}
    void CancelMic(std::int32_t) override {}
    void Reserved12() override {}
    void SendChat(std::int32_t, const char*, std::int32_t, std::int32_t, const char*) override {}
    void SendGift(std::int32_t, std::int32_t, std::int32_t, const char*, std::int32_t) override {}
    void SendCheque(std::int32_t, std::int32_t, std::int32_t, const char*) override {}
    TMyInfo* GetMyInfo() override { return &myInfo_; }
    void ModifyMyInfo(const char*, const char*, const char*, std::int32_t) override {}
    void ExchangePoints(std::int32_t) override {}
    void ThrowDice(std::int32_t) override {}
    void AddFavoriteRoom() override {}
    void QueryUserDetails(std::int32_t) override {}
    void SendSeal(std::int32_t, std::int32_t, const char*) override {}
    void ClearSeal(std::int32_t, const char*) override {}
    void QueryUserIP(std::int32_t) override {}
    void AddTempManager(std::int32_t) override {}
    void RemoveTempManager(std::int32_t) override {}
    void AddRoomManager(std::int32_t) override {}
    void PunishUser(std::int32_t, std::int32_t) override {}
    void SendRoomNotice(const char*) override {}
    void SendSystemNotice(const char*) override {}
    void SendHorn(const char*, std::int32_t) override {}
    TRoomInfo* GetRoomInfo() override { return &roomInfo_; }
    TRoomTexts* GetRoomTexts() override { return &roomTexts_; }
    void ModifyRoomInfo(const TRoomInfo*, std::int32_t, const TRoomTexts*, std::int32_t) override {}
    void ConnectPrivateMic(std::int32_t) override {}
    void DisconnectPrivateMic(std::int32_t) override {}
    void CutPrivateMicViewer(std::int32_t) override {}
    void AnswerMicRequest(std::int32_t, std::int32_t) override {}
    void SetBanChat(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    // Records the call so the test can check that it comes before Release.
    void CloseEngine() override { Record("CloseEngine"); }
    void SendShake(std::int32_t) override {}
    void AddServerPort(std::uint32_t, std::uint16_t) override {}

  private:
    // The destructor is private, so the object can end only through Release and never on the stack
    // or by a plain delete.
    ~FakeEngine() = default;

    // Starts at 1: the reference the factory returns.
    unsigned long references_ = 1;
    TMyInfo myInfo_{};
    TRoomInfo roomInfo_{};
    TRoomTexts roomTexts_{};
};

// Runs when the module is really unmapped, not merely closed once.
__attribute__((destructor)) void ModuleUnloaded() {
    // Fires only when the library is really unmapped, which lets the test tell a full unload from
    // a closed handle.
    Record("unload");
}

}  // namespace

// Sets the callback and the mode together. A later call replaces both.
TEST_EXPORT void TestEngineSetRecorder(Recorder r, int m) {
    recorder = r;
    mode = m;
}

// Records the call before checking the mode, so the test sees the attempt even in mode 1, where
// null is returned.
TEST_EXPORT IClientEngine* CreateClientEngine() {
    Record("CreateClientEngine");
    if (mode == 1) {
        return nullptr;
    }
    return new FakeEngine();
}
