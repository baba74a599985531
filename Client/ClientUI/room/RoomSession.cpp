/*
 * Keeps one room's connection to a chat engine taken from an IRoomEngineSource. Load creates the
 * engine and registers the view sink. The hall's calls store the servers and entry values, and
 * ConnectRoom passes them to the engine to enter. Engine events come back through Entered,
 * EnterFailed and Disconnected. A mode-1 disconnection drops engine_, queues one module reload on
 * reloadContext_ and starts the reconnect timer, whose ticks call ConnectRoom again. Close sets
 * closing_, which silences later events and reloads, and left_ is never reset, so LeaveRoom runs
 * at most once per session.
 */
#include "room/RoomSession.h"

#include "engine/ClientEngineHelper.h"
#include "foundation/APIUtils.h"
#include "room/RoomTexts.h"

namespace {

// Forwards each call to the TClientEngineHelper it owns; Engine reads the helper's Engine member,
// so it is only meaningful after CreateInstance.
class TModuleEngineSource : public IRoomEngineSource {
  public:
    bool CreateInstance() override { return helper_.CreateInstance(); }
    void CloseInstance() override { helper_.CloseInstance(); }
    IClientEngine* Engine() override { return helper_.Engine; }

  private:
    TClientEngineHelper helper_;
};

}  // namespace

std::unique_ptr<IRoomEngineSource> MakeModuleEngineSource() {
    return std::make_unique<TModuleEngineSource>();
}

// A null source falls back to the module source, so source_ is never null and the destructor, Load
// and ReleaseEngine dereference it without checks. The timeout connection uses reloadContext_ as
// its context, so it ends when that member is destroyed.
TRoomSession::TRoomSession(std::unique_ptr<IRoomEngineSource> source, IRoomSessionView& view)
    : source_(source ? std::move(source) : MakeModuleEngineSource()), view_(view) {
    tmrReConnect_.setObjectName("tmrReConnect");
    tmrReConnect_.setInterval(reconnect_.Interval());
    QObject::connect(&tmrReConnect_, &QTimer::timeout, &reloadContext_,
                     [this] { tmrReConnectTimer(); });
}

// The timer stops first, so no tick can reach ConnectRoom during teardown; engine_ is cleared
// before the source releases the engine it points to.
TRoomSession::~TRoomSession() {
    tmrReConnect_.stop();
    engine_ = nullptr;
    source_->CloseInstance();
}

// The sink is stored before creation so that ReleaseEngine can register it again on a reloaded
// engine. On failure engine_ keeps its old value, null on a first call, and ConnectRoom then only
// logs.
bool TRoomSession::Load(IClientViewSink* sink) {
    sink_ = sink;
    if (!source_->CreateInstance() || source_->Engine() == nullptr) {
        WriteLog("room: the chat engine module cannot be loaded");
        return false;
    }
    engine_ = source_->Engine();
    engine_->SetViewSink(sink_);
    return true;
}

// Each server is kept as decimal text, with ":port" only for a nonzero port: address 5 with port
// 8000 gives "5:8000", and with port 0 gives "5". ConnectRoom parses this form back.
void TRoomSession::AddRoomServer(std::uint32_t address, std::uint16_t port) {
    serverList_.push_back(std::to_string(address) +
                          (port != 0 ? ":" + std::to_string(port) : std::string()));
}

void TRoomSession::SetReconnectInterval(int milliseconds) {
    reconnect_.SetInterval(milliseconds);
    // A negative interval is clamped to 0 for the timer only; reconnect_ receives the raw value.
    tmrReConnect_.setInterval(std::max(0, milliseconds));
}

void TRoomSession::OpenRoom(std::int32_t roomId, std::int32_t userId, bool hidden,
                            std::uint16_t hallValue, const std::string& passwordDigest,
                            const std::string& roomPassword) {
    roomId_ = roomId;
    entryUserId_ = userId;
    // The flag is kept as a 0/1 byte because that is what EnterRoom takes. Every value is stored
    // so that each reconnect re-enters with the same values.
    hidden_ = hidden ? 1 : 0;
    hallValue_ = hallValue;
    passwordDigest_ = passwordDigest;
    roomPassword_ = roomPassword;
    ConnectRoom();
}

void TRoomSession::ConnectRoom() {
    view_.ShowProgress("正在连接房间服务器...");
    if (engine_ == nullptr) {
        WriteLog("room " + std::to_string(roomId_) + ": no engine to connect with");
        return;
    }
    // Servers are cleared and added again on every call, because the reconnect timer calls this
    // repeatedly and the list would otherwise grow each time.
    engine_->ClearServers();
    for (const std::string& server : serverList_) {
        const auto colon = server.find(':');
        // stoul stops at the first non-digit, so it reads only the part before the colon: "5:8000"
        // gives 5, and the substring after the colon gives 8000.
        const auto address = static_cast<std::uint32_t>(std::stoul(server));
        if (colon == std::string::npos)
            engine_->AddServer(address);
        else
            engine_->AddServerPort(
                address, static_cast<std::uint16_t>(std::stoul(server.substr(colon + 1))));
    }
    DebugLine("room " + std::to_string(roomId_) + " entering through " +
              std::to_string(serverList_.size()) + " server(s)");
    // EnterCount is raised by one in Entered, so the engine learns how many entries succeeded
    // before this one.
    engine_->EnterRoom(roomId_, entryUserId_, roomPassword_.c_str(), passwordDigest_.c_str(),
                       hallValue_, hidden_, EnterCount);
}

// Stopping the timer ends the retries after a successful entry. Reconnecting is read before
// reconnect_.Entered(), so the system line reflects the state from before this entry.
void TRoomSession::Entered() {
    tmrReConnect_.stop();
    // The last line was "reconnecting": say that the room is back.
    if (reconnect_.Reconnecting())
        view_.ShowSystemLine(RoomText("已重新连接到房间。"));
    reconnect_.Entered();
    inRoom_ = true;
    EnterCount += 1;
}

bool TRoomSession::EnterFailed(const std::string& text) {
    DebugLine("room " + std::to_string(roomId_) + " entry failed: " + text);
    // Returns false while closing or reconnecting, so a refusal during a retry does not close the
    // room and the timer keeps running.
    return !closing_ && !reconnect_.Reconnecting();
}

void TRoomSession::Disconnected(const std::string& text, std::int32_t mode) {
    // Once Close has run, nothing here happens. Modes other than 0 and 1 only clear inRoom_, the
    // video and the roster.
    if (closing_)
        return;
    inRoom_ = false;
    view_.StopVideo();
    roster_.ClearUsers();
    if (mode == 0) {
        LeaveOnce();
        view_.FinalDisconnection(text);
    } else if (mode == 1) {
        view_.ShowSystemLine(text);
        // The engine is in its own callback: it is closed and its module
        // unloaded only once the callback has returned.
        engine_ = nullptr;
        // reloadPending_ folds repeated mode-1 events into one queued reload; the flag is cleared
        // when that reload runs.
        if (!reloadPending_) {
            reloadPending_ = true;
            // A queued call runs after the engine's callback returns. It checks closing_ again
            // because Close can come in between.
            QMetaObject::invokeMethod(
                &reloadContext_,
                [this] {
                    reloadPending_ = false;
                    if (!closing_)
                        ReleaseEngine();
                },
                Qt::QueuedConnection);
        }
        if (reconnect_.Begin()) {
            // The timer takes reconnect_'s current interval each time a retry sequence begins.
            tmrReConnect_.setInterval(reconnect_.Interval());
            tmrReConnect_.start();
        }
    }
}

void TRoomSession::Close() {
    // closing_ is set before leaving, so a Disconnected caused by the leave returns at once
    // instead of starting a reconnect.
    closing_ = true;
    tmrReConnect_.stop();
    reconnect_.Stop();
    LeaveOnce();
}

void TRoomSession::LeaveOnce() {
    // With no engine nothing happens and left_ stays false, so a later call with an engine can
    // still leave.
    if (engine_ != nullptr && !left_) {
        left_ = true;
        engine_->LeaveRoom();
    }
}

// The timer keeps running until Entered or Close stops it, so every period shows the line and
// tries again.
void TRoomSession::tmrReConnectTimer() {
    view_.ShowSystemLine(RoomText("正在重连服务器...."));
    ConnectRoom();
}

// On failure engine_ stays null, so InRoom is false and ConnectRoom only logs. On success the new
// engine gets the stored sink.
void TRoomSession::ReleaseEngine() {
    engine_ = nullptr;
    source_->CloseInstance();
    if (!source_->CreateInstance() || source_->Engine() == nullptr) {
        WriteLog("room " + std::to_string(roomId_) + ": the chat engine module did not reload");
        return;
    }
    engine_ = source_->Engine();
    engine_->SetViewSink(sink_);
}

const TMyInfo* TRoomSession::GetMyInfo() const {
    return engine_ != nullptr ? engine_->GetMyInfo() : nullptr;
}

const TRoomInfo* TRoomSession::GetRoomInfo() const {
    return engine_ != nullptr ? engine_->GetRoomInfo() : nullptr;
}

// Falls back to the entry user id when there is no engine or it reports 0, as before entry.
std::int32_t TRoomSession::MyUserId() const {
    const TMyInfo* me = GetMyInfo();
    return me != nullptr && me->UserID.Get() != 0 ? me->UserID.Get() : entryUserId_;
}

// Role 0 when there is no engine.
std::int16_t TRoomSession::MyRole() const {
    const TMyInfo* me = GetMyInfo();
    return me != nullptr ? me->Role.Get() : 0;
}
