// Gift load on a running service, over loopback and the room protocol as the
// engine speaks it. Three steps, for the gift benchmark and the kill test
// (tools/gift-bench.sh, tools/ledger-kill-test.sh):
//
//   GiftLoad prepare --data DIR [--clients 50]
//     A fresh database in DIR: the givers (600000...) and one receiver with
//     gold for every gift, room 1001 without a gift speed limit; prints the
//     total of gold held plus taken out (the coins that must stay).
//   GiftLoad run --port P [--clients 50] [--gifts 1000] [--window 4]
//                [--gift 301] [--acked FILE] [--base N]
//     The receiver and the givers enter room 1001; each giver keeps `window`
//     SendGift requests outstanding (one at a time, paced, when the room has
//     a gift speed) until `gifts` were answered. Reports gifts per second and
//     the p50 / p99 time from SendGift to the giver's OnBalance. A lost
//     connection ends the run early (the kill test); every acknowledged
//     request is appended to FILE as "user request".
//   GiftLoad audit --data DIR --total T [--acked FILE]
//     PRAGMA integrity_check, every acknowledged request in the ledger, and
//     held + taken out = T. Exit status 0 only when all three hold.
#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PasswordHash.h"
#include "ServerConfig.h"
#include "common/Cipher.h"
#include "common/Framing.h"
#include "common/RoomProtocol.h"
#include "ledger/LedgerAudit.h"
#include "storage/SqliteStorage.h"

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// Givers are numbered from here; the receiver takes the number after the last giver. Prepare
// hashes kPassword's MD5 hex digest and every client sends that same digest on entry, so the two
// always match.
constexpr std::int32_t kFirstGiver = 600000;
constexpr std::int32_t kRoom = 1001;
constexpr const char* kPassword = "gift-load";

// Options from main's "--name value" pairs. Get and Num return the fallback when the option is
// absent; Num's std::stoll throws on text that is not a number.
struct Args {
    std::map<std::string, std::string> v;
    std::string Get(const char* name, const char* fallback) const {
        auto it = v.find(name);
        return it == v.end() ? fallback : it->second;
    }
    long long Num(const char* name, long long fallback) const {
        auto it = v.find(name);
        return it == v.end() ? fallback : std::stoll(it->second);
    }
};

// Example: with 50 clients the givers are 600000..600049 and the receiver is 600050.
std::int32_t Receiver(int clients) {
    return kFirstGiver + clients;
}

// Opens the database inside a block, so its handle is released before AuditLedger reads the file.
// The printed total is the figure a later audit must find unchanged.
int Prepare(const Args& a) {
    const int clients = static_cast<int>(a.Num("clients", 50));
    const std::string dir = a.Get("data", "");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ServerConfig config;
    config.passwordIterations = 1000;
    std::string error;
    const std::string path = dir + "/chatroom.db";
    {
        auto db = OpenSqliteStorage(path, config, &error);
        if (!db || !db->RoomState().Prepare(&error)) {
            std::fprintf(stderr, "database: %s\n", error.c_str());
            return 1;
        }
        const std::string hash = HashPassword(Md5Hex(kPassword), config.passwordIterations);
        std::vector<AccountRecord> accounts;
        // clients + 1 accounts: i == clients is the receiver, with no gold; each giver holds
        // 100000000.
        for (int i = 0; i <= clients; ++i) {
            AccountRecord r;
            r.number = kFirstGiver + i;
            r.nickname = (i == clients ? "receiver" : "giver") + std::to_string(i);
            r.passwordHash = hash;
            r.level = 1010;
            r.gold = i == clients ? 0 : 100'000'000;
            accounts.push_back(r);
        }
        if (!db->Accounts().ImportAccounts(accounts)) {
            std::fprintf(stderr, "cannot add the accounts\n");
            return 1;
        }
        auto room = db->RoomState().LoadRoom(kRoom);
        if (!room) {
            std::fprintf(stderr, "no room %d\n", kRoom);
            return 1;
        }
        // No gift speed in room 1001, so each giver's Next keeps the whole window outstanding at
        // once.
        room->settings.giftSpeed = 0;
        db->RoomState().SaveRoom(kRoom, &room->settings, std::nullopt, nullptr);
    }
    auto audit = ledger::AuditLedger(path);
    if (!audit)
        return 1;
    std::printf("%lld\n", static_cast<long long>(audit->Total()));
    return 0;
}

// ---- The clients ------------------------------------------------------------

struct Load {
    // State shared by every client of one run; all handlers run on Run's single io_context thread,
    // so no locks are used. entered counts EnterOk from the receiver and the givers, and
    // allEntered fires when it reaches givers + 1. acked holds (user, request id) for each applied
    // gift. finished counts givers with every gift answered. lost, once set, stops every giver
    // from sending more.
    int gifts = 1000;
    int window = 4;
    std::int32_t gift = 301;
    std::uint64_t base = 1;
    std::vector<double> latencyMs;
    std::vector<std::pair<std::int32_t, std::uint64_t>> acked;
    int refused = 0;
    int entered = 0;
    int finished = 0;
    int givers = 0;
    bool lost = false;
    Clock::time_point start;
    std::function<void()> allEntered;
};

// One connection to the room. Every pending handler holds a shared_ptr to it, so it lives while
// any operation is outstanding. It is a giver when to_ is nonzero; the receiver only enters and
// reads.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
  public:
    LoadClient(asio::io_context& io, Load& load, std::int32_t id, std::int32_t to)
        : socket_(io), timer_(io), load_(load), id_(id), to_(to), decoder_(room::kMaxRecord) {}

    void Connect(const tcp::endpoint& at) {
        socket_.async_connect(at, [self = shared_from_this()](const asio::error_code& ec) {
            if (ec)
                return self->Lost();
            // TCP_NODELAY, so each small request goes out at once instead of waiting to be merged
            // with the next.
            asio::ip::tcp::no_delay nodelay(true);
            self->socket_.set_option(nodelay);
            room::EnterReq q;
            q.roomId = kRoom;
            q.userId = self->id_;
            q.passwordDigest = Md5Hex(kPassword);
            q.hallValue = 10086;
            self->Send(room::Encode(q));
            self->Read();
        });
    }
    // Starts giving (givers only).
    void Go() {
        // Issues window calls to Next. With a gift speed, only the first call sends; the others
        // return early.
        for (int i = 0; i < load_.window; ++i)
            Next();
    }
    void Close() {
        asio::error_code ec;
        socket_.close(ec);
        timer_.cancel();
    }

  private:
    // Sends nothing once `gifts` were sent or the run is lost. With a gift speed, at most one gift
    // is outstanding and sends are at least giftSpeedMs_ apart. Example: speed 500, sent at t and
    // answered at t + 100: Answered calls Next, which finds now < t + 500 and arms Wait until
    // then. While a gift is still outstanding, Next just returns, because the answer will call
    // Next again.
    void Next() {
        if (!giver() || sent_ >= load_.gifts || load_.lost)
            return;
        const auto now = Clock::now();
        // The room's gift speed: one gift at a time, that far apart.
        if (giftSpeedMs_ > 0 && (!outstanding_.empty() || now < nextAllowed_)) {
            if (outstanding_.empty())
                Wait();
            return;
        }
        nextAllowed_ = now + std::chrono::milliseconds(giftSpeedMs_);
        room::SendGiftReq q;
        // Each giver numbers its requests base, base + 1, ...; givers share the same numbers, so
        // acked pairs each id with its user.
        q.requestId = load_.base + static_cast<std::uint64_t>(sent_++);
        q.toUser = to_;
        q.giftId = load_.gift;
        q.count = 1;
        outstanding_.emplace(q.requestId, now);
        Send(room::Encode(q));
    }
    void Wait() {
        timer_.expires_at(nextAllowed_);
        // Close cancels the timer, so an aborted wait sends nothing.
        timer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec)
                self->Next();
        });
    }
    bool giver() const { return to_ != 0; }

    // Only starts a write when none is running, so at most one async_write is in flight and frames
    // go out in order.
    void Send(const std::string& record) {
        const bool idle = writing_.empty();
        writing_.push_back(EncodeFrame(record));
        if (idle)
            Write();
    }
    void Write() {
        // The front frame stays in the deque until its write completes, because asio::buffer does
        // not copy it.
        asio::async_write(socket_, asio::buffer(writing_.front()),
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                              if (ec)
                                  return self->Lost();
                              self->writing_.pop_front();
                              if (!self->writing_.empty())
                                  self->Write();
                          });
    }
    void Read() {
        socket_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                // An error, including the socket being closed, or bad framing ends this
                // connection's read chain through Lost.
                if (ec || !self->decoder_.Feed(self->buffer_, n))
                    return self->Lost();
                while (auto record = self->decoder_.Next())
                    self->On(*record);
                self->Read();
            });
    }
    void On(const std::string& record) {
        switch (static_cast<room::Code>(room::PeekCode(record))) {
            case room::Code::EnterOk: {
                room::EnterOkMsg ok;
                room::Decode(record, ok);
                // Next's pacing uses the gift speed that entry reports, not the speed Prepare set.
                giftSpeedMs_ = ok.info.GiftSpeed.Get();
                if (++load_.entered == load_.givers + 1 && load_.allEntered)
                    load_.allEntered();
                break;
            }
            case room::Code::EnterFailed:
                std::fprintf(stderr, "user %d could not enter\n", id_);
                Lost();
                break;
            case room::Code::RequestDone: {
                room::RequestDoneMsg done;
                room::Decode(record, done);
                // An applied gift is timed only when its balance arrives; a refused one counts as
                // answered at once and gets no latency.
                if (done.applied) {
                    awaitingBalance_.push_back(done.requestId);
                    load_.acked.emplace_back(id_, done.requestId);
                } else {
                    ++load_.refused;
                    Answered(done.requestId, false);
                }
                break;
            }
            case room::Code::Balance:
                // Each applied gift's RequestDone comes before its balance.
                if (!awaitingBalance_.empty()) {
                    const std::uint64_t request = awaitingBalance_.front();
                    awaitingBalance_.pop_front();
                    Answered(request, true);
                }
                break;
            default:
                break;
        }
    }
    // Unknown or already answered ids are ignored. When this giver's gifts are all answered it
    // counts as finished and sends no more; otherwise Next refills the window.
    void Answered(std::uint64_t request, bool applied) {
        auto it = outstanding_.find(request);
        if (it == outstanding_.end())
            return;
        if (applied)
            load_.latencyMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
        outstanding_.erase(it);
        if (++answered_ == load_.gifts) {
            ++load_.finished;
            return;
        }
        Next();
    }
    void Lost() {
        // After every giver finished, Run closes the sockets, and the aborted operations reach
        // Lost; this check keeps those from marking the run lost.
        if (!load_.lost && (load_.finished < load_.givers))
            load_.lost = true;
        Close();
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    Load& load_;
    std::int32_t id_, to_;  // to_ 0: the receiver
    FrameDecoder decoder_;
    char buffer_[64 * 1024];
    std::deque<std::string> writing_;
    // Request id to the time its SendGift was queued.
    std::map<std::uint64_t, Clock::time_point> outstanding_;
    std::deque<std::uint64_t> awaitingBalance_;
    int sent_ = 0, answered_ = 0;
    std::int32_t giftSpeedMs_ = 0;
    Clock::time_point nextAllowed_;
};

// Reorders v and takes the value at index floor(p * (n - 1)). Example: 1000 values at p 0.99 gives
// index 989. An empty vector gives 0.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty())
        return 0;
    auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

int Run(const Args& a) {
    const int clients = static_cast<int>(a.Num("clients", 50));
    Load load;
    load.gifts = static_cast<int>(a.Num("gifts", 1000));
    // A window below 1 becomes 1, so every giver sends at least one gift at a time.
    load.window = std::max(1, static_cast<int>(a.Num("window", 4)));
    load.gift = static_cast<std::int32_t>(a.Num("gift", 301));
    load.base = static_cast<std::uint64_t>(a.Num("base", 1));
    load.givers = clients;
    asio::io_context io;
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"),
                           static_cast<std::uint16_t>(a.Num("port", 7410)));
    std::vector<std::shared_ptr<LoadClient>> all;
    // all[0] is the receiver; allEntered starts only all[1..], the givers.
    all.push_back(std::make_shared<LoadClient>(io, load, Receiver(clients), 0));
    for (int i = 0; i < clients; ++i)
        all.push_back(std::make_shared<LoadClient>(io, load, kFirstGiver + i, Receiver(clients)));
    load.allEntered = [&] {
        load.start = Clock::now();
        for (std::size_t i = 1; i < all.size(); ++i)
            all[i]->Go();
    };
    for (auto& c : all)
        c->Connect(at);
    // Ends when every giver is answered or the service is gone.
    asio::steady_timer check(io);
    // Checks every 20 ms. When the run is over it closes every socket and arms no new timer, so
    // every handler chain ends and io.run returns.
    std::function<void()> poll = [&] {
        if (load.finished == clients || load.lost) {
            for (auto& c : all)
                c->Close();
            return;
        }
        check.expires_after(std::chrono::milliseconds(20));
        check.async_wait([&](const asio::error_code&) { poll(); });
    };
    poll();
    io.run();
    // Measured from allEntered. The rate printed below is 0 when no client entered.
    const double seconds = std::chrono::duration<double>(Clock::now() - load.start).count();

    if (const std::string file = a.Get("acked", ""); !file.empty()) {
        // Appended, so the acknowledgements of repeated runs on one database add up in one file.
        std::ofstream out(file, std::ios::app);
        for (const auto& [user, request] : load.acked)
            out << user << ' ' << request << '\n';
    }
    const std::size_t applied = load.latencyMs.size();
    std::printf(
        "%d givers x %d gifts, window %d: %zu applied, %d refused in %.2f s = %.0f gifts/s%s\n",
        clients, load.gifts, load.window, applied, load.refused, seconds,
        load.entered ? static_cast<double>(applied) / seconds : 0.0,
        load.lost ? " (connection lost)" : "");
    std::printf("SendGift to OnBalance: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                Percentile(load.latencyMs, 0.50), Percentile(load.latencyMs, 0.99),
                load.latencyMs.empty()
                    ? 0.0
                    : *std::max_element(load.latencyMs.begin(), load.latencyMs.end()));
    // Exit status 3 for a lost connection; 0 only when every gift of every giver was applied; 1
    // otherwise, for example after refusals.
    if (load.lost)
        return 3;
    return applied == static_cast<std::size_t>(clients) * static_cast<std::size_t>(load.gifts) ? 0
                                                                                               : 1;
}

int Audit(const Args& a) {
    const std::string path = a.Get("data", "") + "/chatroom.db";
    const auto audit = ledger::AuditLedger(path);
    if (!audit) {
        std::printf("cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<std::pair<std::int32_t, std::uint64_t>> acked;
    if (const std::string file = a.Get("acked", ""); !file.empty()) {
        std::ifstream in(file);
        std::int32_t user = 0;
        std::uint64_t request = 0;
        // Reads pairs until the end of the file or the first unreadable pair; an absent or
        // unopened file gives no pairs.
        while (in >> user >> request)
            acked.emplace_back(user, request);
    }
    const std::size_t missing = ledger::MissingRequests(path, acked);
    // Without --total the expected total is -1, which counts as a mismatch unless the ledger's
    // total is also -1.
    const long long total = a.Num("total", -1);
    const bool exact = audit->Total() == total;
    std::printf(
        "integrity %s; %zu acknowledged gifts, %zu missing; %lld entries; held %lld + "
        "taken out %lld = %lld, initial %lld: %s\n",
        audit->integrity.c_str(), acked.size(), missing, static_cast<long long>(audit->requests),
        static_cast<long long>(audit->held), static_cast<long long>(audit->takenOut),
        static_cast<long long>(audit->Total()), total, exact ? "exact" : "MISMATCH");
    return audit->integrity == "ok" && missing == 0 && exact ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: GiftLoad prepare|run|audit [--name value]...\n");
        return 2;
    }
    Args args;
    // Takes arguments as name/value pairs after the step; a pair whose name lacks "--" is skipped,
    // and a trailing unpaired argument is ignored.
    for (int i = 2; i + 1 < argc; i += 2)
        if (!std::strncmp(argv[i], "--", 2))
            args.v[argv[i] + 2] = argv[i + 1];
    const std::string step = argv[1];
    if (step == "prepare")
        return Prepare(args);
    if (step == "run")
        return Run(args);
    if (step == "audit")
        return Audit(args);
    std::fprintf(stderr, "unknown step %s\n", step.c_str());
    return 2;
}
