// Load tool for the room service: N engines of the real module in one room on
// loopback, chatting at a fixed total rate. Measures, from SendChat to
// OnMessage at every receiver, the p50/p99/max latency and the delivered
// lines per second, and the service's resident memory per connected user.
//
//   RoomLoad [--clients N] [--rate LINES_PER_S] [--seconds S] [--parallel-from M]
//            [--senders K] [--busy B] [--raw R] [--storm M [--iterations I]]
//
// --parallel-from sets the room size from which lines are written by two
// threads (0: one thread only). --senders makes the lines K streams of
// RATE/K lines per second each (default: every user speaks in turn); one
// connection may say a line every 300 ms only, so each stream is spread
// round-robin over enough connections that each keeps twice that between its
// lines, and the run shows the least gap it saw on one connection and the
// refusals ("too fast") the senders got; a line whose connection spoke less
// than 400 ms before (a generator that fell behind) waits. --busy starts B
// processes that spin for the whole run, a competing load for a machine that
// is not quiet. --storm has M more users enter within the first 10 s of the
// chat; the latency is then measured at the N users only (the chatters), for
// the whole chat and for the lines said while the M were coming in, and the
// time until all M entered is shown. The M stay until the chat is over.
// --raw has the N users on plain sockets read by R threads (RawClients.h)
// instead of engines of the module: what is timed is then the service and the
// kernel, not the client engine's own cost (not with --storm).
// A storm runs the whole service (hall and rooms, EntryStorm.h) with real
// password hashes (I rounds, by default the service's): every user logs in to
// the hall first, as real users do; the storm's users run in a process of
// their own, and the chat lasts 15 s unless --seconds.
//
// The service runs in a child process (its memory is measured alone); this
// process is the clients' UI thread and the module's worker thread.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "EntryStorm.h"
#include "LoadAccounts.h"
#include "PasswordHash.h"
#include "RawClients.h"
#include "ServerConfig.h"
#include "common/Cipher.h"
#include "common/GbkText.h"
#include "common/NetUtils.h"
#include "modules/ClientEngineInf.h"
#include "modules/QuietViewSink.h"
#include "room/RoomService.h"
#include "storage/SqliteStorage.h"

extern "C" IClientEngine* CreateClientEngine();
extern "C" void SetRoomServicePort(std::uint16_t port);

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kFirstUser = 500000;
constexpr std::int32_t kRoom = 1001;
// The service's least gap between two lines of one connection, and the one
// the streams keep (a margin for the way to the service).
constexpr int kPaceMs = 300;
constexpr auto kLeastGap = std::chrono::milliseconds(kPaceMs + 100);

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// CPU seconds (user + system) a process has used so far.
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), {});
    auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long RssKiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double Percentile(std::vector<std::int64_t>& v, double p) {
    if (v.empty())
        return 0;
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return static_cast<double>(v[k]) / 1e6;
}

// ---- The service (child process) ------------------------------------------

[[noreturn]] void RunService(int clients, int parallelFrom, int portPipe) {
    auto dir = std::filesystem::temp_directory_path() / ("roomload-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ServerConfig config;
    config.dataDir = dir.string();
    config.passwordIterations = 1;
    std::string error;
    auto db = OpenSqliteStorage((dir / "chatroom.db").string(), config, &error);
    if (!db) {
        std::fprintf(stderr, "database: %s\n", error.c_str());
        std::_Exit(1);
    }
    const std::string hash = HashPassword(Md5Hex("load"), 1);
    db->Accounts().ImportAccounts(LoadAccounts(kFirstUser, clients, hash));
    asio::io_context io;
    roomsvc::Options o;
    o.port = 0;
    o.passwordIterations = 1;
    o.visitorQuietMs = 0;
    o.maxConnections = static_cast<std::size_t>(clients) + 16;
    // Every user comes from loopback here.
    o.maxPerAddress = 0;
    o.newPerAddressBurst = 0;
    std::vector<std::int64_t> fanOut;
    fanOut.reserve(1 << 20);
    o.fanOutNs = &fanOut;
    if (parallelFrom >= 0)
        o.parallelFanOutFrom = static_cast<std::size_t>(parallelFrom);
    roomsvc::RoomService service(io, *db, o);
    if (!service.Start(&error)) {
        std::fprintf(stderr, "service: %s\n", error.c_str());
        std::_Exit(1);
    }
    std::uint16_t port = service.Port();
    if (write(portPipe, &port, sizeof port) != sizeof port)
        std::_Exit(1);
    close(portPipe);
    // SIGUSR1: how much of the heap is in use and how much is held free.
    asio::signal_set heap(io, SIGUSR1);
    std::function<void(const asio::error_code&, int)> tellHeap = [&](const asio::error_code& ec,
                                                                     int) {
        if (ec)
            return;
        struct mallinfo2 m = mallinfo2();
        std::printf("service heap       %zu KiB in use, %zu KiB free, %zu KiB mapped\n",
                    m.uordblks >> 10, m.fordblks >> 10, m.hblkhd >> 10);
        std::fflush(stdout);
        heap.async_wait(tellHeap);
    };
    heap.async_wait(tellHeap);
    asio::signal_set stop(io, SIGTERM);
    stop.async_wait([&](const asio::error_code&, int) {
        service.Stop();
        io.stop();
    });
    io.run();
    if (!fanOut.empty()) {
        double last = static_cast<double>(*std::max_element(fanOut.begin(), fanOut.end())) / 1e6;
        std::printf(
            "service fan-out    p50 %.3f ms, p99 %.3f ms, max %.3f ms (arrival to written "
            "to every member)\n",
            Percentile(fanOut, 0.50), Percentile(fanOut, 0.99), last);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    std::_Exit(0);
}

// ---- The clients (this process) --------------------------------------------

class PumpApp : public IApplication {
  public:
    void Post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (tasks_.size() == 1)
            cv_.notify_one();
    }
    // Runs tasks until `deadline`; `tick` is called whenever it is due.
    void RunUntil(Clock::time_point deadline, Clock::time_point* nextTick = nullptr,
                  const std::function<void()>& tick = {}) {
        std::deque<std::function<void()>> batch;
        while (Clock::now() < deadline) {
            if (nextTick && Clock::now() >= *nextTick)
                tick();
            auto until = nextTick ? std::min(deadline, *nextTick) : deadline;
            {
                std::unique_lock lock(mutex_);
                cv_.wait_until(lock, until, [&] { return !tasks_.empty(); });
                batch.swap(tasks_);
            }
            for (auto& t : batch)
                t();
            batch.clear();
        }
    }
    std::size_t Pending() {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
};

struct Stats {
    std::vector<std::int64_t> latencies;  // ns
    std::vector<std::int64_t> sentAt;     // ns, of the same lines
    std::size_t entered = 0;
    std::size_t failed = 0;
    std::size_t disconnected = 0;
    std::size_t tooFast = 0;  // lines the service refused for their pace
};

class LoadSink : public TQuietViewSink {
  public:
    explicit LoadSink(Stats& stats) : stats_(stats) {}
    void OnMessage(const char* html, std::uint8_t, std::uint16_t kind) override {
        static const std::string tooFast = Utf8ToGbk("说话太快");
        if (kind != 1) {
            if (std::strstr(html, tooFast.c_str()))
                ++stats_.tooFast;
            return;
        }
        const char* t = std::strstr(html, "T:");
        if (!t)
            return;
        std::int64_t sent = std::strtoll(t + 2, nullptr, 10);
        stats_.latencies.push_back(NowNs() - sent);
        stats_.sentAt.push_back(sent);
    }
    void OnRoomEntered(const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::uint16_t, std::int32_t) override {
        ++stats_.entered;
    }
    void OnEnterFailed(const char*) override { ++stats_.failed; }
    void OnDisconnected(const char*, std::int32_t) override { ++stats_.disconnected; }

  private:
    Stats& stats_;
};

// What the storm's own process reports.
struct StormResult {
    std::size_t entered = 0, refused = 0, lost = 0;
    double seconds = -1;  // until every entry was answered; -1: not within its time
    double cpu = 0;
    std::int64_t beganNs = 0, endedNs = 0;  // the storm's span on the shared steady clock
};

// The storm's users in a process of their own, as real clients are: the user
// lists they get do not queue on the chatters' UI thread. They come in evenly
// over 10 s from a byte on `go`; the result goes to `result`. They stay (and
// keep reading) until `go` is closed, so the chat is measured with them in.
[[noreturn]] void RunStormClients(int storm, std::int32_t firstUser, std::uint16_t port, int go,
                                  int result) {
    PumpApp app;
    SetApplication(&app);
    SetRoomServicePort(port);
    Stats stats;
    std::vector<std::unique_ptr<LoadSink>> sinks;
    std::vector<IClientEngine*> engines;
    const std::string digest = Md5Hex("load");
    char byte = 0;
    if (read(go, &byte, 1) != 1)
        std::_Exit(1);
    const auto begin = Clock::now();
    const auto n = static_cast<std::size_t>(storm);
    StormResult r;
    r.beganNs = NowNs();
    while (stats.entered + stats.failed < n && Clock::now() < begin + std::chrono::seconds(70)) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
        auto due = std::min<std::size_t>(n, static_cast<std::size_t>(ms.count()) * n / 10000 + 1);
        while (engines.size() < due) {
            sinks.push_back(std::make_unique<LoadSink>(stats));
            IClientEngine* e = CreateClientEngine();
            e->SetViewSink(sinks.back().get());
            e->AddServer(ResolveHost("127.0.0.1"));
            e->EnterRoom(kRoom, firstUser + static_cast<std::int32_t>(engines.size()), "",
                         digest.c_str(), 10086, 0, 0);
            engines.push_back(e);
        }
        app.RunUntil(Clock::now() + std::chrono::milliseconds(5));
    }
    r.endedNs = NowNs();
    if (stats.entered + stats.failed == n)
        r.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    r.entered = stats.entered;
    r.refused = stats.failed;
    r.lost = stats.disconnected;
    r.cpu = CpuSeconds(getpid());
    if (write(result, &r, sizeof r) != sizeof r)
        std::_Exit(1);
    fcntl(go, F_SETFL, O_NONBLOCK);
    while (read(go, &byte, 1) != 0)
        app.RunUntil(Clock::now() + std::chrono::milliseconds(5));
    for (IClientEngine* e : engines) {
        e->CloseEngine();
        e->Release();
    }
    app.RunUntil(Clock::now() + std::chrono::milliseconds(300));
    SetApplication(nullptr);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 200, rate = 50, seconds = 0, parallelFrom = -1, senders = 0, busy = 0, storm = 0,
        raw = 0;
    int iterations = static_cast<int>(ServerConfig{}.passwordIterations);
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (flag == "--clients")
            clients = value;
        if (flag == "--rate")
            rate = value;
        if (flag == "--seconds")
            seconds = value;
        if (flag == "--parallel-from")
            parallelFrom = value;
        if (flag == "--senders")
            senders = value;
        if (flag == "--busy")
            busy = value;
        if (flag == "--storm")
            storm = value;
        if (flag == "--raw")
            raw = value;
        if (flag == "--iterations")
            iterations = value;
    }
    if (seconds == 0)
        seconds = storm ? 15 : 10;
    if (clients < 1 || rate < 1 || seconds < 1 || senders < 0 || busy < 0 || storm < 0 ||
        iterations < 1 || raw < 0 || (raw && storm)) {
        std::fprintf(stderr,
                     "usage: RoomLoad [--clients N] [--rate L] [--seconds S] [--parallel-from M] "
                     "[--senders K] [--busy B] [--raw R] [--storm M [--iterations I]]\n");
        return 2;
    }
    // Who says line k: with streams, stream k % K says it from the next of
    // its own connections; otherwise every user in turn.
    const bool streams = senders > 0;
    if (senders == 0 || senders > clients)
        senders = clients;
    int perStream = 1;
    if (streams) {
        double streamRate = static_cast<double>(rate) / senders;
        perStream = std::max(1, static_cast<int>(std::ceil(2.0 * kPaceMs * streamRate / 1000.0)));
        perStream = std::min(perStream, clients / senders);
    }
    auto speaker = [&](std::size_t k) -> std::size_t {
        std::size_t n = static_cast<std::size_t>(clients);
        if (!streams)
            return k % n * 7919 % n;
        std::size_t s = k % static_cast<std::size_t>(senders);
        std::size_t c = k / static_cast<std::size_t>(senders) % static_cast<std::size_t>(perStream);
        return (s * static_cast<std::size_t>(perStream) + c) * 7919 % n;
    };
    // The competing load: spinning processes, ended with the run.
    std::vector<pid_t> spinners;
    for (int i = 0; i < busy; ++i) {
        pid_t p = fork();
        if (p == 0) {
            volatile unsigned long spins = 0;
            for (;;)
                spins = spins + 1;
        }
        spinners.push_back(p);
    }

    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (storm)
            storm::RunService(clients + storm, kFirstUser, Md5Hex("load"),
                              static_cast<unsigned>(iterations), fds[1]);
        RunService(clients + storm, parallelFrom, fds[1]);
    }
    close(fds[1]);
    std::uint16_t port = 0, hallPort = 0;
    if ((storm && read(fds[0], &hallPort, sizeof hallPort) != sizeof hallPort) ||
        read(fds[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    close(fds[0]);
    if (storm) {
        auto logins = storm::HallLogins(hallPort, kFirstUser, clients + storm, Md5Hex("load"), 16);
        std::printf("hall logins        %d ok, %d refused, %d unanswered in %.1f s (%d rounds)\n",
                    logins.ok, logins.refused, logins.failed, logins.seconds, iterations);
        std::fflush(stdout);
    }
    long rssBefore = RssKiB(child);
    // Forked before this process starts the engine module's thread.
    int stormGo[2] = {-1, -1}, stormResult[2] = {-1, -1};
    pid_t stormClients = -1;
    if (storm && (pipe(stormGo) != 0 || pipe(stormResult) != 0))
        return 1;
    if (storm && (stormClients = fork()) == 0) {
        close(stormGo[1]);
        close(stormResult[0]);
        RunStormClients(storm, kFirstUser + clients, port, stormGo[0], stormResult[1]);
    }
    if (storm) {
        close(stormGo[0]);
        close(stormResult[1]);
    }

    PumpApp app;
    SetApplication(&app);
    SetRoomServicePort(port);
    Stats stats;
    stats.latencies.reserve(static_cast<std::size_t>(clients) * rate * (seconds + 2));
    stats.sentAt.reserve(stats.latencies.capacity());
    std::vector<std::unique_ptr<LoadSink>> sinks;
    std::vector<IClientEngine*> engines;
    const std::string digest = Md5Hex("load");
    const std::uint32_t loopback = ResolveHost("127.0.0.1");

    auto start = Clock::now();
    std::unique_ptr<rawload::RawClients> rawClients;
    if (raw) {
        rawClients = std::make_unique<rawload::RawClients>(port, kFirstUser, clients, digest, raw);
        rawClients->EnterAll(kRoom, 100, std::chrono::seconds(60));
        stats.entered = rawClients->Entered();
        stats.failed = rawClients->Refused();
    }
    for (int i = 0; !raw && i < clients; ++i) {
        sinks.push_back(std::make_unique<LoadSink>(stats));
        IClientEngine* e = CreateClientEngine();
        e->SetViewSink(sinks.back().get());
        e->AddServer(loopback);
        engines.push_back(e);
        e->EnterRoom(kRoom, kFirstUser + i, "", digest.c_str(), 10086, 0, 0);
        // Enter in waves so the arrival storm stays bounded.
        if ((i + 1) % 100 == 0 || i + 1 == clients) {
            auto limit = Clock::now() + std::chrono::seconds(60);
            while (stats.entered + stats.failed < static_cast<std::size_t>(i + 1) &&
                   Clock::now() < limit)
                app.RunUntil(Clock::now() + std::chrono::milliseconds(20));
        }
    }
    // Let the arrival announcements drain.
    for (int quiet = 0; quiet < 5;) {
        app.RunUntil(Clock::now() + std::chrono::milliseconds(200));
        quiet = app.Pending() == 0 ? quiet + 1 : 0;
    }
    double enterSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    long rssAfter = RssKiB(child);
    kill(child, SIGUSR1);
    // Users of role 1 may speak 10 s after entering.
    if (storm)
        app.RunUntil(Clock::now() + std::chrono::milliseconds(10500));

    // Chat: `rate` lines per second in total, senders taken in turn.
    std::size_t sent = 0;
    std::vector<Clock::time_point> lastSaid(static_cast<std::size_t>(clients));
    Clock::duration leastGap = Clock::duration::max();
    std::size_t postponed = 0;  // lines that waited for their connection's gap
    auto interval = std::chrono::nanoseconds(1000000000LL / rate);
    auto next = Clock::now();
    auto end = next + std::chrono::seconds(seconds);
    stats.latencies.clear();
    stats.sentAt.clear();
    double serviceCpu = CpuSeconds(child), clientCpu = CpuSeconds(getpid());
    StormResult stormStats;
    bool stormGoing = false;
    auto lastPing = Clock::now();
    if (rawClients)
        rawClients->Collect();
    app.RunUntil(end, &next, [&] {
        // The storm's users start coming in with the first line.
        if (storm && !stormGoing && write(stormGo[1], "g", 1) == 1)
            stormGoing = true;
        std::size_t who = speaker(sent);
        auto now = Clock::now();
        // A generator that fell behind (a busy machine) must not catch up by
        // making one connection speak too fast: the line waits instead.
        if (streams && lastSaid[who] != Clock::time_point{} && now - lastSaid[who] < kLeastGap) {
            next = lastSaid[who] + kLeastGap;
            ++postponed;
            return;
        }
        if (lastSaid[who] != Clock::time_point{})
            leastGap = std::min(leastGap, now - lastSaid[who]);
        lastSaid[who] = now;
        std::string body = "<FONT STYLE=\"font:10pt\">T:" + std::to_string(NowNs()) + ";</FONT>";
        if (rawClients) {
            rawClients->Say(who, body);
            if (now - lastPing > std::chrono::seconds(10)) {
                rawClients->PingAll();
                lastPing = now;
            }
        } else {
            engines[who]->SendChat(0, "", 0, 0, body.c_str());
        }
        ++sent;
        next += interval;
    });
    app.RunUntil(Clock::now() + std::chrono::seconds(2));
    if (rawClients) {
        rawload::Collected got = rawClients->Stop();
        stats.latencies = std::move(got.latencies);
        stats.sentAt = std::move(got.sentAt);
        stats.tooFast = got.tooFast;
        stats.disconnected = rawClients->Lost();
    }
    if (storm && read(stormResult[0], &stormStats, sizeof stormStats) != sizeof stormStats)
        std::fprintf(stderr, "the storm's users did not report\n");
    if (storm)
        close(stormGo[1]);  // the storm's users may go
    serviceCpu = CpuSeconds(child) - serviceCpu;
    long rssChat = RssKiB(child);
    clientCpu = CpuSeconds(getpid()) - clientCpu;

    // The lines said while the storm's users were coming in.
    std::vector<std::int64_t> duringStorm;
    for (std::size_t i = 0; i < stats.sentAt.size(); ++i)
        if (stats.sentAt[i] >= stormStats.beganNs && stats.sentAt[i] <= stormStats.endedNs)
            duringStorm.push_back(stats.latencies[i]);
    std::size_t delivered = stats.latencies.size();
    double p50 = Percentile(stats.latencies, 0.50);
    double p99 = Percentile(stats.latencies, 0.99);
    double pmax = stats.latencies.empty() ? 0
                                          : static_cast<double>(*std::max_element(
                                                stats.latencies.begin(), stats.latencies.end())) /
                                                1e6;
    std::printf("clients            %d (entered %zu, refused %zu, lost %zu, %.1f s to enter)\n",
                clients, stats.entered, stats.failed, stats.disconnected, enterSeconds);
    auto gapMs = std::chrono::duration_cast<std::chrono::milliseconds>(leastGap).count();
    if (streams)
        std::printf(
            "lines sent         %zu at %d/s for %d s: %d streams of %.0f/s, each spread "
            "round-robin over %d connections (least gap on one connection %lld ms, "
            "%zu lines waited for it; %zu refused as too fast); %d busy processes\n",
            sent, rate, seconds, senders, static_cast<double>(rate) / senders, perStream,
            leastGap == Clock::duration::max() ? -1LL : static_cast<long long>(gapMs), postponed,
            stats.tooFast, busy);
    else
        std::printf(
            "lines sent         %zu at %d/s for %d s, every user in turn (%zu refused as "
            "too fast); %d busy processes\n",
            sent, rate, seconds, stats.tooFast, busy);
    std::size_t expected = sent * static_cast<std::size_t>(clients);
    std::printf(
        "lines delivered    %zu of %zu expected (%.1f %%, %.0f/s)\n", delivered, expected,
        expected ? 100.0 * static_cast<double>(delivered) / static_cast<double>(expected) : 0,
        static_cast<double>(delivered) / seconds);
    std::printf("latency            p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", p50, p99, pmax);
    if (storm)
        std::printf(
            "entry storm        %d users: entered %zu, refused %zu, lost %zu, %s; their "
            "process %.2f s cpu\n",
            storm, stormStats.entered, stormStats.refused, stormStats.lost,
            stormStats.seconds < 0
                ? "not all within 70 s"
                : ("all in " + std::to_string(stormStats.seconds) + " s").c_str(),
            stormStats.cpu);
    if (storm)
        std::printf("during the storm   %zu lines delivered: p50 %.3f ms, p99 %.3f ms\n",
                    duringStorm.size(), Percentile(duringStorm, 0.50),
                    Percentile(duringStorm, 0.99));
    double perLine = delivered ? 1e6 / static_cast<double>(delivered) : 0;
    std::printf(
        "cpu while chatting service %.2f s (%.1f us per delivered line), clients %.2f s "
        "(%.1f us per line)\n",
        serviceCpu, serviceCpu * perLine, clientCpu, clientCpu * perLine);
    std::printf(
        "service memory     %ld KiB before, %ld KiB with users: %.1f KiB per user "
        "(%.1f after the chat)\n",
        rssBefore, rssAfter,
        static_cast<double>(rssAfter - rssBefore) / static_cast<double>(clients),
        static_cast<double>(rssChat - rssBefore) / static_cast<double>(clients));

    for (IClientEngine* e : engines) {
        e->CloseEngine();
        e->Release();
    }
    app.RunUntil(Clock::now() + std::chrono::milliseconds(300));
    SetApplication(nullptr);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (stormClients > 0)
        waitpid(stormClients, nullptr, 0);
    for (pid_t p : spinners) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    return 0;
}
