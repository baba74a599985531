// The room's connection to its engine, without widgets: loading the module,
// the entry values the hall hands in, entering, the reconnect timer, the
// mode-0 (final) and mode-1 (reconnect) disconnections, leaving, and the
// roster of the users present. The window reacts through IRoomSessionView.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/ClientEngineInf.h"
#include "modules/ClientViewSinkInf.h"
#include "room/RoomRules.h"
#include "room/users/UserListModel.h"

// Where the room's engine comes from: the module by default, a fake in
// tests.
class IRoomEngineSource {
  public:
    virtual ~IRoomEngineSource() = default;
    // Loads afresh and creates an engine; false when that fails.
    virtual bool CreateInstance() = 0;
    // Closes and releases the engine and unloads the module.
    virtual void CloseInstance() = 0;
    virtual IClientEngine* Engine() = 0;
};

// The default source: the engine module through TClientEngineHelper.
std::unique_ptr<IRoomEngineSource> MakeModuleEngineSource();

// What the session asks of its window.
class IRoomSessionView {
  public:
    virtual ~IRoomSessionView() = default;
    // The login hint's progress text (UTF-8 literal).
    virtual void ShowProgress(const char* utf8Text) = 0;
    virtual void ShowSystemLine(const std::string& text) = 0;
    // The video and private-mic windows are emptied (the roster is the
    // session's own).
    virtual void StopVideo() = 0;
    // A final disconnection: the text in a box over the room, then close.
    virtual void FinalDisconnection(const std::string& text) = 0;
};

class TRoomSession {
  public:
    TRoomSession(std::unique_ptr<IRoomEngineSource> source, IRoomSessionView& view);
    ~TRoomSession();
    TRoomSession(const TRoomSession&) = delete;
    TRoomSession& operator=(const TRoomSession&) = delete;

    // Loads the engine and registers the sink; false when the module cannot
    // be loaded (the room then cannot work).
    bool Load(IClientViewSink* sink);

    // The hall's calls, in this order.
    // Port 0: the engine's default port.
    void AddRoomServer(std::uint32_t address, std::uint16_t port = 0);
    void SetReconnectInterval(int milliseconds);
    void OpenRoom(std::int32_t roomId, std::int32_t userId, bool hidden, std::uint16_t hallValue,
                  const std::string& passwordDigest, const std::string& roomPassword);
    void ConnectRoom();

    // Engine events.
    void Entered();
    // True when the refusal is to be shown (and the room closed): not while
    // reconnecting or closing.
    bool EnterFailed(const std::string& text);
    void Disconnected(const std::string& text, std::int32_t mode);

    // The first close: stops reconnecting and leaves the room.
    void Close();
    // Leaves the room once (a final disconnection leaves before its box; the
    // close that follows must not leave again).
    void LeaveOnce();
    // What the reconnect timer runs each period.
    void tmrReConnectTimer();

    IClientEngine* Engine() const { return engine_; }
    // From an entry until the connection is lost: whether anything sent
    // can reach the room.
    bool InRoom() const { return inRoom_ && engine_ != nullptr; }
    // Null until the engine has entered the room.
    const TMyInfo* GetMyInfo() const;
    const TRoomInfo* GetRoomInfo() const;
    std::int32_t MyUserId() const;
    std::int16_t MyRole() const;

    std::int32_t RoomId() const { return roomId_; }
    std::int32_t EntryUserId() const { return entryUserId_; }
    const std::vector<std::string>& ServerList() const { return serverList_; }
    const std::string& PasswordDigest() const { return passwordDigest_; }
    void SetPasswordDigest(const std::string& digest) { passwordDigest_ = digest; }
    bool Closing() const { return closing_; }
    bool Reconnecting() const { return reconnect_.Reconnecting(); }
    QTimer& ReconnectTimer() { return tmrReConnect_; }

    // The users present; the user list shows it.
    TUserListModel& Roster() { return roster_; }
    const TUserListModel& Roster() const { return roster_; }

  private:
    void ReleaseEngine();

    std::unique_ptr<IRoomEngineSource> source_;
    IRoomSessionView& view_;
    IClientViewSink* sink_ = nullptr;
    IClientEngine* engine_ = nullptr;
    bool closing_ = false;
    bool left_ = false;
    bool reloadPending_ = false;
    bool inRoom_ = false;

    std::int32_t roomId_ = 0;
    std::int32_t entryUserId_ = 0;
    std::string roomPassword_;
    std::string passwordDigest_;
    std::uint16_t hallValue_ = 0;
    std::uint8_t hidden_ = 0;
    std::vector<std::string> serverList_;

    TReconnectState reconnect_;
    QTimer tmrReConnect_;
    // Context of the deferred reload: calls still queued die with it.
    QObject reloadContext_;
    TUserListModel roster_;
};
