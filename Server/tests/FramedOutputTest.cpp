// The framed server's output: records queued for a socket that is behind go
// out whole and in order however the writes split them, a flush larger than
// one batch reaches every connection, and a client that does not read is
// dropped once its backlog passes the bound.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "abuse/AbuseWire.h"
#include "net/FramedServer.h"

using abuse::Clock;
using abuse::Wire;
using namespace std::chrono_literals;

namespace {

// Record i: up to `largest` bytes, filled with a letter of its own.
std::string Body(int i, std::size_t largest) {
    std::size_t size = 1 + static_cast<std::size_t>(i) * 7919 % largest;
    return std::string(size, static_cast<char>('a' + i % 26));
}

class Service;

// Asked "N", sends itself records 0..N-1 of up to 60 KB; asked "all N", sends
// every connection records 0..N-1 of up to 6 KB.
class Answering : public net::Connection {
  public:
    Answering(Service& service, net::FramedServer& server, asio::ip::tcp::socket socket)
        : Connection(server, std::move(socket)), service_(service) {}

  private:
    void OnRecord(std::string record) override;
    void OnClosed(const std::string& why) override;
    Service& service_;
};

class Service {
  public:
    explicit Service(net::Limits limits) {
        server_ = std::make_shared<net::FramedServer>(io_, limits, [this](asio::ip::tcp::socket s) {
            auto c = std::make_shared<Answering>(*this, *server_, std::move(s));
            members_.push_back(c.get());
            return c;
        });
        std::string error;
        EXPECT_TRUE(server_->Listen("127.0.0.1", 0, &error, "bad ", "socket ")) << error;
        thread_ = std::thread([this] { io_.run(); });
    }
    ~Service() {
        asio::post(io_, [this] { server_->Stop(); });
        work_.reset();
        thread_.join();
    }
    std::uint16_t Port() const { return server_->Port(); }
    // Connections accepted so far (asked on the io thread).
    std::size_t Accepted() {
        std::promise<std::size_t> n;
        asio::post(io_, [&] { n.set_value(members_.size()); });
        return n.get_future().get();
    }

    net::FramedServer& Server() { return *server_; }
    std::vector<net::Connection*> members_;  // io thread only
    std::promise<std::string> closedWhy;

  private:
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{
        asio::make_work_guard(io_)};
    std::shared_ptr<net::FramedServer> server_;
    std::thread thread_;
};

void Answering::OnRecord(std::string record) {
    if (record.rfind("all ", 0) == 0) {
        for (int i = 0, n = std::stoi(record.substr(4)); i < n; ++i)
            service_.Server().SendToAll(
                service_.members_, std::make_shared<const std::string>(EncodeFrame(Body(i, 6000))));
        return;
    }
    for (int i = 0, n = std::stoi(record); i < n; ++i)
        Send(std::make_shared<const std::string>(EncodeFrame(Body(i, 60000))));
}

void Answering::OnClosed(const std::string& why) {
    std::erase(service_.members_, this);
    if (!why.empty())
        service_.closedWhy.set_value(why);
}

// Reads `n` records and checks each is Body(i, largest), in order.
void ExpectAll(Wire& w, int n, std::size_t largest) {
    for (int i = 0; i < n; ++i) {
        auto r = w.Record(Clock::now() + 10s);
        ASSERT_TRUE(r) << "record " << i;
        ASSERT_EQ(*r, Body(i, largest)) << "record " << i;
    }
}

}  // namespace

TEST(FramedOutput, ABacklogGoesOutWholeAndInOrder) {
    Service s(net::Limits{});
    Wire w;
    ASSERT_TRUE(w.Connect(s.Port(), "127.0.0.1"));
    // About 12 MB, far more than the socket buffers take: read only once the
    // service is well behind, so its writes end mid-record.
    ASSERT_TRUE(w.SendRecord("400"));
    std::this_thread::sleep_for(300ms);
    ExpectAll(w, 400, 60000);
}

TEST(FramedOutput, AFlushOfMoreThanOneBatchOnTwoThreadsReachesEveryConnection) {
    net::Limits limits;
    limits.parallelFanOutFrom = 2;
    Service s(limits);
    std::vector<Wire> wires(net::FramedServer::kFlushBatch + 44);
    for (auto& w : wires)
        ASSERT_TRUE(w.Connect(s.Port(), "127.0.0.1"));
    for (auto limit = Clock::now() + 5s; s.Accepted() < wires.size() && Clock::now() < limit;)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(s.Accepted(), wires.size());
    ASSERT_TRUE(wires[7].SendRecord("all 30"));
    for (std::size_t k = 0; k < wires.size(); ++k) {
        SCOPED_TRACE(k);
        ExpectAll(wires[k], 30, 6000);
    }
}

TEST(FramedOutput, AClientThatDoesNotReadIsDroppedAtTheBound) {
    net::Limits limits;
    limits.maxQueuedBytes = 1 << 20;
    Service s(limits);
    auto closed = s.closedWhy.get_future();
    Wire w;
    ASSERT_TRUE(w.Connect(s.Port(), "127.0.0.1"));
    ASSERT_TRUE(w.SendRecord("1000"));  // about 30 MB, never read
    ASSERT_EQ(closed.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(closed.get(), "too slow to read, closed");
}
