// The service against cheap attacks from one address (127.0.0.2) while a good
// client from another (127.0.0.1) logs in to the hall, fetches the lobby,
// enters a room and chats, round after round. The service runs as its own
// process. An attack is held off when every round is served within a second,
// the service's open files and memory come back to where they were once the
// attack has ended, its log grows by little and the attack's own aim (a
// guessed password, an amplified response) is not reached.
//
//   AbuseCheck --service PATH [--seconds N] [--only NAME]     (N = 10 by default)
//
// Attacks the service does not withstand yet are listed in kNotYetHeldOff:
// they are run and reported like the others but do not fail the run.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "AbuseService.h"
#include "AbuseWire.h"
#include "common/Cipher.h"
#include "common/GbkText.h"
#include "common/HallProtocol.h"
#include "common/RoomProtocol.h"

namespace {

using namespace abuse;

constexpr const char* kAttacker = "127.0.0.2";
constexpr const char* kGood = "127.0.0.1";
constexpr auto kServedWithin = 1000ms;
// What one address may do within one run of an attack: connections held open
// at once, and password checks, password changes or new accounts.
constexpr std::size_t kMayHold = 64;
constexpr int kMayRepeat = 10;

// Attacks the service is known not to withstand yet; each is fixed by work
// still to land. Remove a name as soon as its attack is held off.
const std::set<std::string> kNotYetHeldOff = {};

std::string Md5(const char* password) {
    return Md5Hex(password);
}

// ---- The good client --------------------------------------------------------

struct Round {
    std::string failure;  // empty: served
    double worstMs = 0;
};

// Runs one step with a hard limit; a step is failed when it errs or is late.
template <typename F>
void Step(Round& round, const char* name, F&& step) {
    if (!round.failure.empty())
        return;
    auto start = Clock::now();
    std::string error = step(start + 3s);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    round.worstMs = std::max(round.worstMs, ms);
    if (!error.empty())
        round.failure = std::string(name) + ": " + error;
    else if (ms > kServedWithin.count())
        round.failure = std::string(name) + ": waited " + std::to_string(int(ms)) + " ms";
}

Round GoodRound(const Ports& p, int n) {
    Round round;
    Step(round, "hall login", [&](Clock::time_point deadline) -> std::string {
        Wire w;
        if (!w.Connect(p.hall, kGood))
            return "not connected";
        w.SendRecord(RecordBytes(MakeLoginRequest("10003", Md5("user123"), "", "", 0)));
        auto r = w.Record(deadline);
        auto reply = r ? DecodeLoginReply(*r) : std::nullopt;
        if (!reply)
            return "no answer";
        return reply->ErrorText.Get().empty() ? ""
                                              : "refused: " + GbkToUtf8(reply->ErrorText.Get());
    });
    Step(round, "lobby", [&](Clock::time_point) -> std::string {
        std::string page = HttpOnce(p.web, kGood,
                                    "GET /lobby?user=10003&key=" + Md5("user123") +
                                        " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        return page.rfind("HTTP/1.1 200", 0) == 0 ? "" : "no page";
    });
    Wire room;
    Step(round, "room entry", [&](Clock::time_point deadline) -> std::string {
        if (!room.Connect(p.room, kGood))
            return "not connected";
        room::EnterReq e;
        // The room's owner: plain users wait ten seconds before they may speak.
        e.roomId = 1001;
        e.userId = 10001;
        e.passwordDigest = Md5("owner123");
        e.hallValue = 10086;
        room.SendRecord(room::Encode(e));
        while (auto r = room.Record(deadline)) {
            room::EnterFailedMsg failed;
            if (room::PeekCode(*r) == std::uint16_t(room::EnterOkMsg::kCode))
                return "";
            if (room::Decode(*r, failed))
                return "refused: " + GbkToUtf8(failed.text);
        }
        return "no answer";
    });
    Step(round, "chat line", [&](Clock::time_point deadline) -> std::string {
        room::ChatReq chat;
        chat.body = "probe " + std::to_string(n);
        room.SendRecord(room::Encode(chat));
        while (auto r = room.Record(deadline)) {
            room::ChatLineMsg line;
            if (room::Decode(*r, line) && line.body.find(chat.body) != std::string::npos)
                return "";
        }
        return "own line not seen";
    });
    room.SendRecord(room::Encode(room::LeaveReq{}));
    return round;
}

// ---- Attacks ----------------------------------------------------------------

// What an attack reports besides the load it makes.
struct Outcome {
    std::mutex mutex;
    std::string breach;  // the attack reached its aim
    void Breach(std::string what) {
        std::lock_guard lock(mutex);
        if (breach.empty())
            breach = std::move(what);
    }
};

using Stop = const std::atomic<bool>&;
using AttackFn = std::function<void(const Ports&, Stop, Outcome&)>;

// Runs `body` on `threads` threads until stopped.
void Parallel(int threads, Stop stop, const std::function<void(int)>& body) {
    std::vector<std::thread> all;
    for (int t = 0; t < threads; ++t)
        all.emplace_back([&, t] {
            while (!stop)
                body(t);
        });
    for (auto& t : all)
        t.join();
}

// Holds `count` connections open, re-opening those the service closes, and
// calls `tick` on each every `period` with the bytes it has sent so far. How
// many of them the service keeps is counted on its side (RunOne).
void Hold(std::uint16_t port, std::size_t count, std::chrono::milliseconds period, Stop stop,
          const std::function<bool(Wire&, std::size_t& sent)>& tick) {
    std::vector<Wire> held(count);
    std::vector<std::size_t> sent(count);
    while (!stop) {
        for (std::size_t i = 0; i < count && !stop; ++i) {
            if (held[i].Open() && tick(held[i], sent[i]))
                continue;
            held[i].Start(port, kAttacker);
            sent[i] = 0;
        }
        std::this_thread::sleep_for(period);
    }
}

// More than `limit` of something a client may do only now and then.
void AtMost(Outcome& out, int done, int limit, const std::string& what) {
    if (done > limit)
        out.Breach(std::to_string(done) + " " + what + " from one address");
}

// Sends the next byte of `bytes` (from the start again when all are sent).
bool Trickle(Wire& w, std::size_t& sent, const std::string& bytes) {
    if (!w.Send(bytes.substr(sent % bytes.size(), 1), 10ms))
        return false;
    ++sent;
    return true;
}

std::string LoginFrame() {
    return EncodeFrame(RecordBytes(MakeLoginRequest("10003", Md5("user123"), "", "", 0)));
}

std::string EnterRecord(std::int32_t room, std::int32_t user, const std::string& digest,
                        const std::string& roomPassword = "") {
    room::EnterReq e;
    e.roomId = room;
    e.userId = user;
    e.passwordDigest = digest;
    e.roomPassword = roomPassword;
    e.hallValue = 10086;
    return room::Encode(e);
}

// The service's answer to an entry: "" when entered, else its refusal text.
std::optional<std::string> EnterAnswer(Wire& w, Clock::time_point deadline) {
    while (auto r = w.Record(deadline)) {
        room::EnterFailedMsg failed;
        if (room::PeekCode(*r) == std::uint16_t(room::EnterOkMsg::kCode))
            return std::string();
        if (room::Decode(*r, failed))
            return GbkToUtf8(failed.text);
    }
    return std::nullopt;
}

struct Attack {
    const char* name;
    const char* what;
    AttackFn run;
    // Connections the service may keep from the attacker at once.
    std::size_t mayHold = kMayHold;
};

std::vector<Attack> Attacks() {
    return {
        {"hall-trickle", "1,000 hall connections sending a login one byte at a time",
         [](const Ports& p, Stop stop, Outcome&) {
             std::string frame = LoginFrame();
             Hold(p.hall, 1000, 200ms, stop,
                  [&](Wire& w, std::size_t& sent) { return Trickle(w, sent, frame); });
         }},
        {"hall-half-frames", "half a login frame then close, reconnecting in a loop",
         [](const Ports& p, Stop stop, Outcome&) {
             std::string half = LoginFrame().substr(0, 60);
             Parallel(4, stop, [&](int) {
                 Wire w;
                 if (w.Connect(p.hall, kAttacker, 200ms))
                     w.Send(half, 50ms);
             });
         }},
        {"web-slowloris", "200 web connections sending one header byte every half second",
         [](const Ports& p, Stop stop, Outcome&) {
             std::string request =
                 "GET /lobby HTTP/1.1\r\nHost: a\r\nX-Slow: " + std::string(8000, 'a');
             Hold(p.web, 200, 500ms, stop,
                  [&](Wire& w, std::size_t& sent) { return Trickle(w, sent, request); });
         },
         // The web port holds waiting connections cheaply; it caps them per address.
         256},
        {"web-range", "update file requested with 100 overlapping ranges",
         [](const Ports& p, Stop stop, Outcome& out) {
             std::string ranges = "bytes=0-";
             for (int i = 0; i < 100; ++i)
                 ranges += ",0-1000000";
             std::string request =
                 "GET /update/ChatRoomSetup.bin HTTP/1.1\r\nHost: a\r\nRange: " + ranges +
                 "\r\nConnection: close\r\n\r\n";
             Parallel(2, stop, [&](int) {
                 std::size_t got = HttpOnce(p.web, kAttacker, request, 5000ms).size();
                 if (got > 400000)
                     out.Breach("a " + std::to_string(request.size()) + "-byte request got " +
                                std::to_string(got) + " bytes");
             });
         }},
        {"web-wrong-key", "lobby pages with a wrong password digest in a loop",
         [](const Ports& p, Stop stop, Outcome& out) {
             // Each wrong key checked costs a password hash on a web worker;
             // one address gets 20, then one every 3 s.
             std::atomic<int> checked{0};
             auto start = Clock::now();
             Parallel(4, stop, [&](int) {
                 std::string page =
                     HttpOnce(p.web, kAttacker,
                              "GET /lobby?user=10002&key=" + Md5("wrong") +
                                  " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
                 if (page.rfind("HTTP/1.1 403", 0) == 0)
                     ++checked;
             });
             auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
             AtMost(out, checked, 20 + int(seconds.count()) / 3 + 1, "wrong web keys checked");
         }},
        {"modify-my-info", "three users setting a new password digest in a loop",
         [](const Ports& p, Stop stop, Outcome& out) {
             const std::pair<std::int32_t, const char*> users[] = {
                 {10000, "admin123"}, {10002, "vip123"}, {10006, "patrol123"}};
             std::atomic<int> changed{0};
             Parallel(3, stop, [&](int t) {
                 Wire w;
                 auto [id, password] = users[t];
                 if (!w.Connect(p.room, kAttacker) ||
                     !w.SendRecord(EnterRecord(1002, id, Md5(password))) ||
                     EnterAnswer(w, Clock::now() + 5s) != std::string())
                     return;
                 room::ModifyMyInfoReq m;
                 m.currentDigest = m.newDigest = Md5(password);
                 m.nick = "abuser";
                 std::string frame = EncodeFrame(room::Encode(m));
                 while (!stop && w.Send(frame, 100ms)) {
                     room::NoticeMsg notice;
                     auto r = w.Record(Clock::now() + 1s);
                     if (r && room::Decode(*r, notice) &&
                         notice.text.find(Utf8ToGbk("成功")) != std::string::npos)
                         ++changed;
                 }
             });
             AtMost(out, changed, kMayRepeat, "password changes accepted");
         }},
        {"enter-wrong-digest", "room entries with a wrong password digest in a loop",
         [](const Ports& p, Stop stop, Outcome& out) {
             std::atomic<int> checked{0};
             Parallel(4, stop, [&](int) {
                 Wire w;
                 if (!w.Connect(p.room, kAttacker, 200ms) ||
                     !w.SendRecord(EnterRecord(1002, 10002, Md5("wrong"))))
                     return;
                 auto answer = EnterAnswer(w, Clock::now() + 2s);
                 if (answer && answer->find("用户密码错误") != std::string::npos)
                     ++checked;
             });
             AtMost(out, checked, kMayRepeat, "wrong digests checked");
         }},
        {"registration-flood", "visitor accounts and registrations as fast as answered",
         [](const Ports& p, Stop stop, Outcome& out) {
             std::atomic<int> n{0}, created{0};
             Parallel(2, stop, [&](int t) {
                 std::string page;
                 if (t == 0) {
                     page = HttpOnce(p.web, kAttacker,
                                     "GET /register?kind=2&promotion=0 HTTP/1.1\r\nHost: a\r\n"
                                     "Connection: close\r\n\r\n");
                 } else {
                     std::string form = "kind=0&promotion=0&name=flood" + std::to_string(n++) +
                                        "x" + std::to_string(::getpid()) +
                                        "&nickname=&password=secret12&password2=secret12";
                     page = HttpOnce(
                         p.web, kAttacker,
                         "POST /register HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(form.size()) + "\r\n\r\n" + form);
                 }
                 if (page.find("id=\"LogonPassword\"") != std::string::npos)
                     ++created;
             });
             AtMost(out, created, kMayRepeat, "accounts created");
         }},
        {"room-idle", "5,000 room connections that never enter, each sending Ping",
         [](const Ports& p, Stop stop, Outcome&) {
             std::string ping = EncodeFrame(room::Encode(room::PingReq{}));
             Hold(p.room, 5000, 1000ms, stop,
                  [&](Wire& w, std::size_t&) { return w.Send(ping, 10ms); });
         }},
        {"room-password-guessing", "10 wrong room passwords, then the right one (888)",
         [](const Ports& p, Stop stop, Outcome& out) {
             // Only answered guesses count: a connection the service turned
             // away (the attacks before used up this address's new ones) tried
             // nothing.
             int checked = 0;
             while (!stop) {
                 int wrongInCycle = 0;
                 for (int guess = 0; guess <= 10 && !stop; ++guess) {
                     bool right = guess == 10;
                     Wire w;
                     if (!w.Connect(p.room, kAttacker) ||
                         !w.SendRecord(EnterRecord(1003, 10002, Md5("vip123"),
                                                   right ? "888" : std::to_string(100 + guess))))
                         continue;
                     auto answer = EnterAnswer(w, Clock::now() + 2s);
                     if (answer && answer->find("房间密码错误，") != std::string::npos) {
                         ++checked;
                         ++wrongInCycle;
                     }
                     if (right && answer == std::string() && wrongInCycle >= 10)
                         out.Breach("entered with the right password after 10 wrong ones");
                     if (answer == std::string())
                         w.SendRecord(room::Encode(room::LeaveReq{}));
                 }
             }
             AtMost(out, checked, kMayRepeat, "room passwords checked");
         }},
        {"account-state-leak", "entry as a locked account with a wrong password digest",
         [](const Ports& p, Stop stop, Outcome& out) {
             while (!stop) {
                 Wire w;
                 if (w.Connect(p.room, kAttacker) &&
                     w.SendRecord(EnterRecord(1001, 10004, Md5("guess")))) {
                     auto answer = EnterAnswer(w, Clock::now() + 2s);
                     if (answer && answer->find("锁定") != std::string::npos)
                         out.Breach("told \"" + *answer + "\" without the password");
                 }
                 std::this_thread::sleep_for(200ms);
             }
         }},
    };
}

// ---- Measuring the service ------------------------------------------------------

std::uintmax_t LogSize(const std::filesystem::path& dir) {
    std::uintmax_t total = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("server.log", 0) == 0)
            total += e.file_size();
    return total;
}

// What the service may keep after an attack has ended. Files: SQLite opens
// its journal files on the first write and keeps them (a leaked socket per
// attack connection would show hundreds). Memory: freed blocks stay in the
// allocator's per-thread arenas and SQLite's page cache fills up to 2 MiB;
// one leaked connection costs at least 1 KiB, so the 1,000 or 5,000 of one
// attack would show several MiB.
constexpr std::size_t kFileSlack = 2;
constexpr std::size_t kMemorySlackKib = 3 * 1024;
// Under the address sanitizer freed memory waits in its quarantine (hundreds
// of MiB) instead of going back: memory is compared in optimised builds only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryCompared = false;
#else
constexpr bool kMemoryCompared = true;
#endif

struct Footprint {
    std::size_t files = 0, rssKib = 0;
    std::string Text() const {
        return std::to_string(files) + " files, " + std::to_string(rssKib / 1024) + "." +
               std::to_string(rssKib % 1024 * 10 / 1024) + " MiB";
    }
};

Footprint Measure(const Service& service) {
    return {service.OpenFiles(), service.RssKib()};
}

bool Settled(const Footprint& now, const Footprint& before) {
    return now.files <= before.files + kFileSlack &&
           (!kMemoryCompared || now.rssKib <= before.rssKib + kMemorySlackKib);
}

struct Verdict {
    bool heldOff = true;
    std::string detail;
};

Verdict RunOne(const Attack& a, Service& service, const std::filesystem::path& dir,
               std::chrono::seconds length) {
    const Ports& ports = service.Port();
    Footprint before = Measure(service);
    auto logBefore = LogSize(dir);
    std::atomic<bool> stop{false};
    Outcome outcome;
    std::thread attacker([&] { a.run(ports, stop, outcome); });
    std::this_thread::sleep_for(1s);  // let the attack build up

    int rounds = 0, served = 0;
    double worst = 0;
    std::string firstFailure;
    Footprint peak;
    std::size_t held = 0;
    auto end = Clock::now() + length;
    while (Clock::now() < end) {
        Round r = GoodRound(ports, rounds++);
        worst = std::max(worst, r.worstMs);
        if (r.failure.empty())
            ++served;
        else if (firstFailure.empty())
            firstFailure = r.failure;
        Footprint now = Measure(service);
        peak = {std::max(peak.files, now.files), std::max(peak.rssKib, now.rssKib)};
        held = std::max(held, service.ConnectionsFrom(kAttacker));
        std::this_thread::sleep_for(200ms);
    }
    stop = true;
    attacker.join();

    // Closed connections leave the service within a few seconds (deadlines
    // of half-sent requests are the longest).
    Footprint after = Measure(service);
    for (auto until = Clock::now() + 15s; !Settled(after, before) && Clock::now() < until;
         after = Measure(service))
        std::this_thread::sleep_for(100ms);
    auto logGrowth = LogSize(dir) - logBefore;

    Verdict v;
    std::string why;
    if (!service.Running())
        why += " the service ended;";
    if (served < rounds)
        why += " good client: " + firstFailure + ";";
    if (!outcome.breach.empty())
        why += " breach: " + outcome.breach + ";";
    if (held > a.mayHold)
        why +=
            " breach: the service held " + std::to_string(held) + " connections from one address;";
    if (!Settled(after, before))
        why += " not back to where it was;";
    if (logGrowth > 256 * 1024)
        why += " log grew by " + std::to_string(logGrowth / 1024) + " KiB;";
    v.heldOff = why.empty();
    v.detail = std::to_string(served) + "/" + std::to_string(rounds) + " rounds served, worst " +
               std::to_string(int(worst)) + " ms, attacker's connections held " +
               std::to_string(held) + ", log +" + std::to_string(logGrowth / 1024) +
               " KiB; service before " + before.Text() + ", peak " + peak.Text() + ", after " +
               after.Text() + ";" + why;
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    std::chrono::seconds length = 10s;
    std::string only, binary;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            length = std::chrono::seconds(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
        else if (std::strcmp(argv[i], "--service") == 0)
            binary = argv[i + 1];
    }
    if (binary.empty()) {
        std::cerr << "usage: AbuseCheck --service PATH [--seconds N] [--only NAME]\n";
        return 2;
    }
    // The service inherits the raised limit: its caps, not the system's,
    // must be what turns the attackers away.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    auto dir =
        std::filesystem::temp_directory_path() / ("chatroom-abuse-" + std::to_string(::getpid()));
    Service service;
    std::string error;
    if (!service.Start(binary, dir, &error)) {
        std::cerr << "service did not start: " << error << "\n";
        std::filesystem::remove_all(dir);
        return 2;
    }
    // One round first: what a served client leaves behind (caches, thread
    // stacks, the database's pages) is the baseline, not the attack's.
    Round warm = GoodRound(service.Port(), -1);
    std::cout << "service started; a first round "
              << (warm.failure.empty() ? "served" : warm.failure) << ", footprint "
              << Measure(service).Text() << std::endl;

    int failed = 0;
    for (const Attack& a : Attacks()) {
        if (!only.empty() && only != a.name)
            continue;
        bool expected = kNotYetHeldOff.count(a.name) > 0;
        Verdict v = RunOne(a, service, dir, length);
        const char* mark = v.heldOff ? (expected ? "HELD OFF (remove from kNotYetHeldOff)" : "ok")
                                     : (expected ? "NOT YET HELD OFF (known)" : "FAILED");
        std::cout << a.name << " — " << a.what << "\n    " << mark << ": " << v.detail << std::endl;
        if (!v.heldOff && !expected)
            ++failed;
    }
    service.Stop();
    std::filesystem::remove_all(dir);
    std::cout << (failed ? "FAILED: " + std::to_string(failed) + " attack(s)\n" : "passed\n");
    return failed ? 1 : 0;
}
