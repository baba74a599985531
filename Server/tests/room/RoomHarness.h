// The room service in-process on a free loopback port, engines of the real
// module talking to it, and a stand-in UI thread: the application object
// queues what the module posts and the test pumps it.
#pragma once

#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerConfig.h"
#include "common/Cipher.h"
#include "common/GbkText.h"
#include "common/NetUtils.h"
#include "modules/ClientEngineInf.h"
#include "room/RoomService.h"
#include "storage/SqliteStorage.h"
#include "testsupport/QueuedApplication.h"

extern "C" IClientEngine* CreateClientEngine();
extern "C" void SetRoomServicePort(std::uint16_t port);

using namespace std::chrono_literals;

// G converts a UTF-8 literal in the test source to GBK, the encoding the engine's callbacks carry
// into Event::s, so an expected text compares byte for byte with what a sink recorded.
inline std::string G(const char* utf8) {
    return Utf8ToGbk(utf8);
}

// The stand-in UI thread the module posts to.
using TestApp = TQueuedApplication;

// Client::Wait delivers what the module posted by calling PumpUntil on this object, so callbacks
// are recorded while a test waits.
TestApp& App();

// One recorded callback: its name, its numeric arguments widened to int64 in the order each sink
// method lists them, and its text arguments; tests read n by position, e.g. OnVideoOpen's n[5] is
// the frame index.
struct Event {
    std::string name;
    std::vector<std::int64_t> n;
    std::vector<std::string> s;  // GBK
    // A substring search over every text argument, so a needle matches inside longer HTML; the
    // needle must already be GBK.
    bool Has(const std::string& gbk) const {
        for (const auto& t : s)
            if (t.find(gbk) != std::string::npos)
                return true;
        return false;
    }
};

// Appends every view callback to events in arrival order; AddRef and Release return 1 and free
// nothing, as the sink lives inside its Client.
class RecordingSink : public IClientViewSink {
  public:
    std::vector<Event> events;

    // Always answers that no other interface is offered.
    long QueryInterface(const TGuid&, void**) override { return kE_NOINTERFACE; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }

    void OnMessage(const char* html, std::uint8_t isPublic, std::uint16_t kind) override {
        Add("OnMessage", {isPublic, kind}, {html});
    }
    void OnRoomEntered(const char* name, std::int32_t, std::int32_t roomId, std::int32_t gold,
                       std::int32_t points, std::uint16_t role, std::int32_t) override {
        // Unnamed parameters are dropped, so only the values listed in n can be checked.
        Add("OnRoomEntered", {roomId, gold, points, role}, {name});
    }
    void OnBalance(std::int32_t gold, std::int32_t points) override {
        Add("OnBalance", {gold, points}, {});
    }
    void OnEnterFailed(const char* text) override { Add("OnEnterFailed", {}, {text}); }
    void OnRollingTip(const char* text, std::uint16_t kind) override {
        Add("OnRollingTip", {kind}, {text});
    }
    void OnRoomNote(const char* text) override { Add("OnRoomNote", {}, {text}); }
    void OnHorn(const char* html) override { Add("OnHorn", {}, {html}); }
    void OnUserEnter(std::int32_t user, const char* nick, std::uint16_t face, std::uint16_t role,
                     std::uint16_t level, std::uint16_t star, std::int16_t mic, std::uint8_t camera,
                     std::uint8_t hidden, std::uint8_t banned, std::int32_t seal) override {
        // n[0] is the user id, which presence tests match on; the flags follow in parameter order.
        Add("OnUserEnter", {user, face, role, level, star, mic, camera, hidden, banned, seal},
            {nick});
    }
    void OnUserLeave(std::int32_t user) override { Add("OnUserLeave", {user}, {}); }
    void OnUserMic(std::int32_t user, std::int32_t, std::int32_t, std::int32_t,
                   std::int16_t mic) override {
        Add("OnUserMic", {user, mic}, {});
    }
    void OnUserRole(std::int32_t user, std::uint16_t role) override {
        Add("OnUserRole", {user, role}, {});
    }
    void OnUserChanged(std::int32_t user, const char* nick, std::uint16_t face) override {
        Add("OnUserChanged", {user, face}, {nick});
    }
    void OnUserDetails(std::int32_t user, std::int32_t points, std::int32_t gold,
                       std::int32_t ip) override {
        Add("OnUserDetails", {user, points, gold, ip}, {});
    }
    void OnRoomName(std::int32_t roomId, const char* name) override {
        Add("OnRoomName", {roomId}, {name});
    }
    void OnVideoOpen(std::uint8_t self, std::int32_t user, const char* nick, std::uint16_t role,
                     std::uint16_t level, std::int16_t mic, std::uint16_t frame, std::int32_t a1,
                     std::int32_t a2, std::uint16_t port) override {
        // n[0] is 1 for the holder's own video, n[1] the holder, n[4] the mic kind, n[5] the frame
        // and n[8] the port.
        Add("OnVideoOpen", {self, user, role, level, mic, frame, a1, a2, port}, {nick});
    }
    void OnVideoClose(std::int32_t user, std::uint16_t frame) override {
        Add("OnVideoClose", {user, frame}, {});
    }
    void OnPrivateMicCut(std::int32_t user, const char* nick) override {
        Add("OnPrivateMicCut", {user}, {nick});
    }
    void OnDisconnected(const char* text, std::int32_t mode) override {
        Add("OnDisconnected", {mode}, {text});
    }
    void OnChatToMe(std::int32_t user, const char* nick, std::int32_t) override {
        Add("OnChatToMe", {user}, {nick});
    }
    void OnColorWord(const char* sn, const char* rn, const char* msg, std::int32_t s,
                     std::int32_t r, std::uint16_t sr, std::uint16_t sl, std::uint16_t rr,
                     std::uint16_t rl, std::int32_t ss, std::int32_t rs) override {
        Add("OnColorWord", {s, r, sr, sl, rr, rl, ss, rs}, {sn, rn, msg});
    }
    void OnUserBanChat(std::int32_t user, std::int32_t, std::uint8_t banned) override {
        Add("OnUserBanChat", {user, banned}, {});
    }
    void OnGiftRecord(std::int32_t giver, std::int32_t receiver, const char*, const char*,
                      std::int32_t gift, std::int32_t kind, std::int32_t count, const char* name,
                      std::int32_t cost, std::int32_t gain) override {
        Add("OnGiftRecord", {giver, receiver, gift, kind, count, cost, gain}, {name});
    }
    void OnPrivateMicViewer(std::int32_t user, const char* nick, std::uint16_t level,
                            std::uint16_t second, std::uint16_t op) override {
        Add("OnPrivateMicViewer", {user, level, second, op}, {nick});
    }
    void OnUserSeal(std::int32_t user, std::int32_t seal) override {
        Add("OnUserSeal", {user, seal}, {});
    }
    void OnShake() override { Add("OnShake", {}, {}); }
    // Fixed answers; these queries record nothing.
    std::uint8_t IsTopGift(std::int32_t) override { return 0; }
    const char* GetGiftUnit(std::int32_t) override { return ""; }
    void OnRankReset() override { Add("OnRankReset", {}, {}); }
    // Answers from masked, which a test fills to make the engine treat a message kind as masked.
    std::uint8_t IsMasked(std::int32_t kind) override { return masked.count(kind) ? 1 : 0; }
    std::set<std::int32_t> masked;

    // Hook for callbacks that must act at once (as a room window would).
    std::function<void(const Event&)> onEvent;

  private:
    // Each pointer is copied into a std::string at once, with null read as empty, so no event
    // depends on the caller's buffer. onEvent gets a reference into events that a later push_back
    // can invalidate, so a hook must not keep it.
    void Add(const char* name, std::vector<std::int64_t> n, std::vector<const char*> s) {
        Event e{name, std::move(n), {}};
        for (const char* t : s)
            e.s.emplace_back(t ? t : "");
        events.push_back(e);
        if (onEvent)
            onEvent(events.back());
    }
};

// Holds the plain password; Client hashes it with Md5Hex on entry, so a test passes a wrong plain
// text to send a wrong digest.
struct Account {
    std::int32_t id;
    const char* password;
};
// The service's demo accounts.
inline constexpr Account kAdmin{10000, "admin123"};    // role 255, level 1090
inline constexpr Account kOwner{10001, "owner123"};    // owner of 1001 and 1002, level 1050
inline constexpr Account kVip{10002, "vip123"};        // role 1, level 1010, 50000 gold
inline constexpr Account kUser{10003, "user123"};      // role 1, level 100
inline constexpr Account kPatrol{10006, "patrol123"};  // role 70

// One engine of the module with its sink. Tests take Mark() before an action and pass it to Wait
// as `from`, so events that came earlier cannot satisfy the wait.
class Client {
  public:
    // SetRoomServicePort takes no engine argument and is called before AddServer, so the first
    // connection already targets the harness.
    explicit Client(std::uint16_t port) : engine(CreateClientEngine()) {
        SetRoomServicePort(port);
        engine->SetViewSink(&sink);
        engine->AddServer(ResolveHost("127.0.0.1"));
    }
    ~Client() { Close(); }
    // Calling Close more than once does nothing after the first, since engine is then null; this
    // lets the destructor follow an explicit Close or Reload. CloseEngine runs before Release.
    void Close() {
        if (!engine)
            return;
        engine->CloseEngine();
        engine->Release();
        engine = nullptr;
    }
    // A fresh module instance, as the room window makes after a lost connection.
    void Reload() {
        // The sink is kept, so events of the old and new engine share one list and marks taken
        // earlier stay valid; id and digest stay until the next Enter.
        Close();
        engine = CreateClientEngine();
        engine->SetViewSink(&sink);
        engine->AddServer(ResolveHost("127.0.0.1"));
    }
    // Keeps the id and the digest it sent, so later calls such as ModifyMyInfo can repeat the same
    // digest.
    void Enter(std::int32_t roomId, Account a, const char* roomPassword = "", int hidden = 0) {
        id = a.id;
        digest = Md5Hex(a.password);
        engine->EnterRoom(roomId, a.id, roomPassword, digest.c_str(), 10086, hidden, 0);
    }
    // Enters and waits for the answer; true when entered.
    bool EnterAndWait(std::int32_t roomId, Account a, const char* roomPassword = "",
                      int hidden = 0) {
        // Taken before EnterRoom so an answer recorded during the call still counts. A timeout
        // also returns false, like a refusal; the guard tests' Refusal tells the two apart by
        // looking for OnEnterFailed.
        std::size_t from = sink.events.size();
        Enter(roomId, a, roomPassword, hidden);
        auto e = Wait(
            [](const Event& ev) {
                return ev.name == "OnRoomEntered" || ev.name == "OnEnterFailed";
            },
            from);
        return e && e->name == "OnRoomEntered";
    }

    // The first event from index `from` on that matches, pumping until it comes.
    std::optional<Event> Wait(const std::function<bool(const Event&)>& match, std::size_t from = 0,
                              std::chrono::milliseconds limit = 5s) {
        // The predicate rescans from `from` on each check, so the first match wins; it is copied
        // out because events keeps growing. After the limit found stays empty, and tests pass 0ms
        // after a Barrier to look only at what is already recorded.
        std::optional<Event> found;
        App().PumpUntil(
            [&] {
                for (std::size_t i = from; i < sink.events.size(); ++i)
                    if (match(sink.events[i])) {
                        found = sink.events[i];
                        return true;
                    }
                return false;
            },
            limit);
        return found;
    }
    std::optional<Event> Wait(const std::string& name, std::size_t from = 0,
                              std::chrono::milliseconds limit = 5s) {
        return Wait([&](const Event& e) { return e.name == name; }, from, limit);
    }
    std::optional<Event> WaitText(const std::string& name, const std::string& gbk,
                                  std::size_t from = 0, std::chrono::milliseconds limit = 5s) {
        return Wait([&](const Event& e) { return e.name == name && e.Has(gbk); }, from, limit);
    }
    // Scans the whole history from index 0, not from a mark.
    std::size_t Count(const std::function<bool(const Event&)>& match) const {
        std::size_t n = 0;
        for (const auto& e : sink.events)
            n += match(e) ? 1 : 0;
        return n;
    }
    // The index the next recorded event will get.
    std::size_t Mark() const { return sink.events.size(); }
    // A round trip on this client's own connection: whatever the service sent
    // it before the answer is in the sink once this returns true. The engine
    // has no ping to call, so it asks to change its info with a wrong
    // password, which is answered to the sender alone and changes nothing.
    bool Barrier() {
        std::size_t from = Mark();
        engine->ModifyMyInfo("0123456789abcdef0123456789abcdef", "-", "", 0);
        // Only answers after the mark count; false when none comes within the default 5s.
        return WaitText("OnMessage", G("密码错误，个人资料没有修改。"), from).has_value();
    }

    IClientEngine* engine;
    RecordingSink sink;
    std::int32_t id = 0;
    std::string digest;
};

// The service on its own io thread over a fresh (or kept) data folder.
class RoomHarness {
  public:
    // Order matters: folder, storage, options, Start, and only then the io thread. Both iteration
    // counts are lowered together, quiet and pace delays are zeroed, and adjust may override any
    // option. A given dir reopens an existing data folder, which KeepDir leaves behind.
    explicit RoomHarness(std::function<void(roomsvc::Options&)> adjust = {},
                         std::filesystem::path dir = {}, std::uint16_t port = 0) {
        dir_ = dir.empty() ? Fresh() : dir;
        std::filesystem::create_directories(dir_);
        config_.dataDir = dir_.string();
        config_.passwordIterations = 1000;
        std::string error;
        db_ = OpenSqliteStorage((dir_ / "chatroom.db").string(), config_, &error);
        EXPECT_TRUE(db_) << error;
        roomsvc::Options o;
        o.port = port;
        o.passwordIterations = 1000;
        o.visitorQuietMs = 0;
        o.chatPaceMs = 0;
        o.mediaAddress = ResolveHost("127.0.0.1");
        if (adjust)
            adjust(o);
        service_ = std::make_unique<roomsvc::RoomService>(io_, *db_, o);
        ok_ = service_->Start(&error);
        EXPECT_TRUE(ok_) << error;
        // run() does not return while work_ holds the context, even with no handlers queued.
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RoomHarness() {
        Shutdown();
        if (removeDir_)
            std::filesystem::remove_all(dir_);
    }
    // Stop runs on the io thread and is awaited so it cannot interleave with handlers; then the
    // guard is released, io stopped and the thread joined. The service is reset before the storage
    // it was built on. A second call returns at once since service_ is null.
    void Shutdown() {
        if (!service_)
            return;
        std::promise<void> done;
        asio::post(io_, [&] {
            service_->Stop();
            done.set_value();
        });
        done.get_future().wait();
        work_.reset();
        io_.stop();
        if (thread_.joinable())
            thread_.join();
        service_.reset();
        db_.reset();
    }
    // Runs `f` on the service's thread and waits for it.
    template <typename F>
    void OnIo(F&& f) {
        std::promise<void> done;
        asio::post(io_, [&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }
    // 0 once Shutdown has reset the service.
    std::uint16_t Port() const { return service_ ? service_->Port() : 0; }
    IStorage& Db() { return *db_; }
    roomsvc::RoomService& Service() { return *service_; }
    const std::filesystem::path& Dir() const { return dir_; }
    void KeepDir() { removeDir_ = false; }
    bool Ok() const { return ok_; }

  private:
    // Named from the process id and a per-process counter, so each harness in a run gets its own
    // folder.
    static std::filesystem::path Fresh() {
        static int n = 0;
        auto dir = std::filesystem::temp_directory_path() /
                   ("chatroom-room-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        // A test that crashed leaves its folder; a later process with the
        // same id must not start from that database.
        std::filesystem::remove_all(dir);
        return dir;
    }
    std::filesystem::path dir_;
    ServerConfig config_;
    asio::io_context io_;
    // Declared after io_, so members are built in that order and the guard wraps an existing
    // context.
    asio::executor_work_guard<asio::io_context::executor_type> work_{asio::make_work_guard(io_)};
    // Declared before service_, so by default the storage is destroyed after the service that uses
    // it.
    std::unique_ptr<IStorage> db_;
    std::unique_ptr<roomsvc::RoomService> service_;
    std::thread thread_;
    bool ok_ = false;
    bool removeDir_ = true;
};
