// The engine against a service that sends faster than the room handles what
// arrives: the engine's inbox to the UI thread is bounded.
#include <atomic>

#include "RoomHarness.h"
#include "common/Framing.h"
#include "common/RoomProtocol.h"

TEST(RoomEngineModule, FloodingServiceIsCutOffWithModeOneAndTheNextEngineWorks) {
    App();
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    room::EnterOkMsg ok;
    ok.roomId = 7;
    ok.me.UserID.Set(kUser.id);
    std::atomic<bool> cut{false};
    std::atomic<std::size_t> sent{0};
    std::thread fake([&] {
        asio::error_code ec;
        asio::ip::tcp::socket flood(io);
        acceptor.accept(flood, ec);
        std::string burst = EncodeFrame(room::Encode(ok));
        for (int i = 0; i < 1000; ++i)
            burst += EncodeFrame(room::Encode(room::NoticeMsg{std::string(100, 'x'), 0}));
        while (!ec) {
            asio::write(flood, asio::buffer(burst), ec);
            sent += burst.size();
        }
        cut = true;
        // Then a room that behaves.
        asio::ip::tcp::socket calm(io);
        acceptor.accept(calm, ec);
        if (ec)
            return;
        asio::write(calm, asio::buffer(EncodeFrame(room::Encode(ok)) +
                                       EncodeFrame(room::Encode(room::NoticeMsg{"calm", 0}))));
        char buf[256];
        while (!ec)
            calm.read_some(asio::buffer(buf), ec);
    });

    Client c(acceptor.local_endpoint().port());
    // However the test ends, the stand-in service gets past its accepts.
    struct Finally {
        std::function<void()> run;
        ~Finally() { run(); }
    } finally{[&] {
        c.Close();
        asio::error_code ec;
        asio::ip::tcp::socket poke(io);
        poke.connect(acceptor.local_endpoint(), ec);
        poke.close(ec);
        fake.join();
    }};
    c.Enter(7, kUser);
    // The UI thread is busy elsewhere meanwhile: nothing is handled.
    for (int i = 0; i < 1000 && !cut; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(cut) << "the engine took " << sent / 1024 << " KiB and kept reading";
    EXPECT_LT(sent.load(), std::size_t(64) << 20);

    auto lost = c.Wait([](const Event& e) { return e.name == "OnDisconnected"; }, 0, 20s);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->n[0], 1);
    EXPECT_TRUE(lost->Has(G("连接已断开")));

    c.Reload();
    ASSERT_TRUE(c.EnterAndWait(7, kUser));
    EXPECT_TRUE(c.Wait([](const Event& e) { return e.name == "OnMessage" && e.Has("calm"); }));
}
