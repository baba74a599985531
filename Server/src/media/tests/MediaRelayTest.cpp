/*
 * Tests for the relay started on a loopback port chosen by the system, with admission decided by a
 * fake whose sets the test edits while the relay thread queries them. Each peer is its own
 * connected UDP socket, so its port gives it a distinct relay key. Every test announces, waits
 * briefly for the relay to handle the announcements, sends packets and then counts what each peer
 * drains.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/MediaWire.h"
#include "media/MediaRelay.h"

namespace {

using namespace std::chrono_literals;

// Ignores the address; the mutex is needed because the relay thread calls MayPublish and MayView
// while the test thread changes the sets.
class TFakeAdmission : public media::IMediaAdmission {
  public:
    bool MayPublish(std::uint32_t holder, std::uint32_t) override {
        std::lock_guard lock(m_);
        return publishers.count(holder) != 0;
    }
    bool MayView(std::uint32_t viewer, std::uint32_t holder, std::uint32_t) override {
        std::lock_guard lock(m_);
        return viewers.count({viewer, holder}) != 0;
    }
    void Allow(std::uint32_t viewer, std::uint32_t holder) {
        std::lock_guard lock(m_);
        viewers.insert({viewer, holder});
    }
    void SetPublishers(std::set<std::uint32_t> holders) {
        std::lock_guard lock(m_);
        publishers = std::move(holders);
    }

  private:
    std::set<std::uint32_t> publishers;
    std::mutex m_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> viewers;
};

// One UDP endpoint on loopback, connected to the relay.
struct TPeer {
    int fd;
    explicit TPeer(std::uint16_t relayPort) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(relayPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connected, so Send needs no address and the socket only receives from the relay.
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~TPeer() { close(fd); }
    void Send(const std::vector<std::uint8_t>& d) const { send(fd, d.data(), d.size(), 0); }
    void Announce(mediawire::Announce kind, std::uint32_t self, std::uint32_t holder) const {
        Send(mediawire::EncodeAnnounce({kind, self, holder}));
    }
    // Everything that arrives within `wait`.
    std::vector<std::vector<std::uint8_t>> Drain(std::chrono::milliseconds wait = 150ms) const {
        // Waits the full `wait` for the first datagram, then only 20 ms for each further one, so
        // it returns shortly after a burst ends.
        std::vector<std::vector<std::uint8_t>> got;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, int(wait.count())) > 0) {
            std::uint8_t b[2048];
            const ssize_t n = recv(fd, b, sizeof b, 0);
            if (n <= 0)
                break;
            got.emplace_back(b, b + n);
            wait = 20ms;
        }
        return got;
    }
};

// Byte 0 is 0x80, RTP version 2; the sequence is stored big-endian and the rest filled with 0xAB
// so forwarded copies can be compared byte for byte.
std::vector<std::uint8_t> Rtp(std::uint32_t ssrc, std::uint16_t seq, std::size_t size = 100) {
    std::vector<std::uint8_t> p(size, 0xAB);
    p[0] = 0x80;
    p[1] = mediawire::kVideoPayload;
    p[2] = std::uint8_t(seq >> 8);
    p[3] = std::uint8_t(seq);
    mediawire::Store32(p.data() + 8, ssrc);
    return p;
}

class MediaRelayTest : public ::testing::Test {
  protected:
    void StartRelay(media::RelayLimits limits = {}) {
        relay_ = std::make_unique<media::MediaRelay>(admission_, limits);
        ASSERT_TRUE(relay_->Start("127.0.0.1", 0));
    }
    // Lets the relay thread handle the announcements before media is sent.
    void Settle() { std::this_thread::sleep_for(50ms); }
    TFakeAdmission admission_;
    std::unique_ptr<media::MediaRelay> relay_;
};

// The four refusals are the stranger's Join, the impostor's Publish, its RTP for holder 26, which
// has no stream, and its RTP for holder 25 from an address that is not the publisher's.
TEST_F(MediaRelayTest, OnlyAdmittedViewersReceiveAnAdmittedPublishersStream) {
    admission_.SetPublishers({25});
    admission_.Allow(7, 25);
    StartRelay();
    TPeer publisher(relay_->Port()), viewer(relay_->Port()), stranger(relay_->Port()),
        impostor(relay_->Port());
    publisher.Announce(mediawire::Announce::Publish, 25, 25);
    viewer.Announce(mediawire::Announce::Join, 7, 25);
    stranger.Announce(mediawire::Announce::Join, 8, 25);      // not admitted
    impostor.Announce(mediawire::Announce::Publish, 26, 26);  // may not publish
    Settle();

    for (std::uint16_t seq = 0; seq < 5; ++seq)
        publisher.Send(Rtp(25, seq));
    impostor.Send(Rtp(26, 0));
    impostor.Send(Rtp(25, 99));  // someone else's stream from the wrong address
    const auto got = viewer.Drain();
    ASSERT_EQ(got.size(), 5u) << relay_->Counters().received << " " << relay_->Counters().forwarded
                              << " " << relay_->Counters().late << " "
                              << relay_->Counters().overLimit << " "
                              << relay_->Counters().sendDropped << " "
                              << relay_->Counters().refused;
    for (std::uint16_t seq = 0; seq < 5; ++seq)
        EXPECT_EQ(got[seq], Rtp(25, seq));
    EXPECT_TRUE(stranger.Drain(50ms).empty());
    EXPECT_GE(relay_->Counters().refused.load(), 4u)
        << relay_->Counters().received << " " << relay_->Counters().forwarded << " "
        << relay_->Counters().late << " " << relay_->Counters().overLimit << " "
        << relay_->Counters().sendDropped;

    // A viewer that leaves gets nothing more.
    viewer.Announce(mediawire::Announce::Leave, 7, 25);
    Settle();
    publisher.Send(Rtp(25, 6));
    EXPECT_TRUE(viewer.Drain(50ms).empty());
}

// The drain after the first request ends about 20 ms after it arrives, so the burst falls inside
// the 100 ms spacing and none of it is forwarded.
TEST_F(MediaRelayTest, KeyframeRequestsReachThePublisherOnlyFromItsViewers) {
    admission_.SetPublishers({25});
    admission_.Allow(7, 25);
    StartRelay();
    TPeer publisher(relay_->Port()), viewer(relay_->Port()), stranger(relay_->Port());
    publisher.Announce(mediawire::Announce::Publish, 25, 25);
    viewer.Announce(mediawire::Announce::Join, 7, 25);
    Settle();

    stranger.Send(mediawire::EncodePli(8, mediawire::VideoSsrc(25)));
    EXPECT_TRUE(publisher.Drain(50ms).empty());
    viewer.Send(mediawire::EncodePli(7, mediawire::VideoSsrc(25)));
    const auto got = publisher.Drain();
    ASSERT_EQ(got.size(), 1u);
    const auto pli = mediawire::DecodePli(got[0].data(), got[0].size());
    ASSERT_TRUE(pli);
    EXPECT_EQ(pli->mediaSsrc, 25u);
    // A burst of requests makes one keyframe, not one each.
    for (int i = 0; i < 5; ++i)
        viewer.Send(mediawire::EncodePli(7, mediawire::VideoSsrc(25)));
    EXPECT_EQ(publisher.Drain().size(), 0u);
}

// The bucket starts with 50 packets; the announcement takes one, leaving 49 for the burst plus
// what refills while it arrives, and at least 140 of the 200 are over the limit. Bytes do not
// bind: 200 packets of 100 bytes are 20,000 of 1,500,000.
TEST_F(MediaRelayTest, AnAddressOverItsPacketBudgetIsCutOff) {
    admission_.SetPublishers({25});
    admission_.Allow(7, 25);
    media::RelayLimits limits;
    limits.packetsPerSecond = 50;
    StartRelay(limits);
    TPeer publisher(relay_->Port()), viewer(relay_->Port());
    publisher.Announce(mediawire::Announce::Publish, 25, 25);
    viewer.Announce(mediawire::Announce::Join, 7, 25);
    Settle();
    for (std::uint16_t seq = 0; seq < 200; ++seq)
        publisher.Send(Rtp(25, seq));
    const auto got = viewer.Drain();
    EXPECT_LT(got.size(), 60u);  // the budget (less the announcement) and a little refill
    EXPECT_GT(got.size(), 40u);
    EXPECT_GE(relay_->Counters().overLimit.load(), 140u);
}

TEST_F(MediaRelayTest, ARevokedViewerIsDroppedAtItsNextAnnouncement) {
    admission_.SetPublishers({25});
    admission_.Allow(7, 25);
    StartRelay();
    TPeer publisher(relay_->Port()), viewer(relay_->Port());
    publisher.Announce(mediawire::Announce::Publish, 25, 25);
    viewer.Announce(mediawire::Announce::Join, 7, 25);
    Settle();
    publisher.Send(Rtp(25, 1));
    EXPECT_EQ(viewer.Drain().size(), 1u);

    // The same address then re-announces and is refused; as it is the registered publisher,
    // publishing is cleared and the next packet is refused.
    admission_.SetPublishers({});  // the holder left the mic
    publisher.Announce(mediawire::Announce::Publish, 25, 25);
    Settle();
    publisher.Send(Rtp(25, 2));
    EXPECT_TRUE(viewer.Drain(50ms).empty());
}

}  // namespace
