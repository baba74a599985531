#include "room/RoomMediaAdmission.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using roomsvc::RoomMediaAdmission;

// Room connections come from these (network order, as the room service
// keeps them); the relay asks in host order.
const std::uint32_t kHomeA = htonl(0x0A000001), kHomeB = htonl(0x0A000002),
                    kHomeC = htonl(0x0A000003);
std::uint32_t Host(std::uint32_t networkOrder) {
    return ntohl(networkOrder);
}

// Room 1: holder 100 on the public mic, 200 watching; 300 in room 2.
struct AdmissionTest : ::testing::Test {
    void SetUp() override {
        a.Entered(1, 100, kHomeA);
        a.Entered(1, 200, kHomeB);
        a.Entered(2, 300, kHomeC);
    }
    RoomMediaAdmission a;
};

TEST_F(AdmissionTest, PublicMicIsForTheHolderAndHisRoomFromTheirOwnAddresses) {
    a.MicOpened(1, 100, 1);
    struct {
        const char* what;
        bool publish;
        std::uint32_t user, address;
        bool allowed;
    } cases[] = {
        {"holder publishes", true, 100, Host(kHomeA), true},
        {"holder from another address", true, 100, Host(kHomeB), false},
        {"member who holds no mic", true, 200, Host(kHomeB), false},
        {"member of the room views", false, 200, Host(kHomeB), true},
        {"member from another address", false, 200, Host(kHomeA), false},
        {"user of another room", false, 300, Host(kHomeC), false},
        {"unknown user", false, 999, Host(kHomeB), false},
    };
    for (const auto& c : cases) {
        const bool got =
            c.publish ? a.MayPublish(c.user, c.address) : a.MayView(c.user, 100, c.address);
        EXPECT_EQ(got, c.allowed) << c.what;
    }

    a.MicClosed(1, 100);
    EXPECT_FALSE(a.MayPublish(100, Host(kHomeA)));
    EXPECT_FALSE(a.MayView(200, 100, Host(kHomeB)));
}

TEST_F(AdmissionTest, PrivateMicIsForItsAdmittedViewersOnly) {
    a.MicOpened(1, 100, 2);
    EXPECT_TRUE(a.MayPublish(100, Host(kHomeA)));
    EXPECT_FALSE(a.MayView(200, 100, Host(kHomeB))) << "in the room but not admitted";

    a.ViewerAdded(1, 100, 200);
    EXPECT_TRUE(a.MayView(200, 100, Host(kHomeB)));
    a.ViewerAdded(1, 100, 300);  // not in that room: admitting him grants nothing
    EXPECT_FALSE(a.MayView(300, 100, Host(kHomeC)));

    a.ViewerRemoved(1, 100, 200);
    EXPECT_FALSE(a.MayView(200, 100, Host(kHomeB)));

    // Reopening starts with no viewers.
    a.ViewerAdded(1, 100, 200);
    a.MicClosed(1, 100);
    a.MicOpened(1, 100, 3);
    EXPECT_FALSE(a.MayView(200, 100, Host(kHomeB)));
}

TEST_F(AdmissionTest, LeavingEndsTheUsersMicAndWhatHeWatchedInThatRoomOnly) {
    // 100 is also in room 2 on its public mic; 200 watches his private mic in room 1.
    a.Entered(2, 100, kHomeA);
    a.MicOpened(1, 100, 2);
    a.MicOpened(2, 100, 1);
    a.ViewerAdded(1, 100, 200);

    a.Left(1, 200);
    EXPECT_FALSE(a.MayView(200, 100, Host(kHomeB)));
    a.Entered(1, 200, kHomeB);
    EXPECT_FALSE(a.MayView(200, 100, Host(kHomeB))) << "coming back is no admission";

    a.Left(1, 100);
    EXPECT_TRUE(a.MayPublish(100, Host(kHomeA))) << "still on the mic of room 2";
    EXPECT_TRUE(a.MayView(300, 100, Host(kHomeC)));
    a.Left(2, 100);
    EXPECT_FALSE(a.MayPublish(100, Host(kHomeA)));
    EXPECT_FALSE(a.MayView(300, 100, Host(kHomeC)));
}

TEST_F(AdmissionTest, AnUnknownConnectionAddressAdmitsNobody) {
    a.Entered(1, 400, 0);
    a.MicOpened(1, 400, 1);
    EXPECT_FALSE(a.MayPublish(400, 0));
    a.MicOpened(1, 100, 1);
    EXPECT_FALSE(a.MayView(400, 100, 0));
}

// The relay asks from its own thread while the room service changes things.
TEST_F(AdmissionTest, AnswersWhileTheRoomChanges) {
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::thread relay([&] {
        while (!stop) {
            a.MayView(200, 100, Host(kHomeB));
            a.MayPublish(100, Host(kHomeA));
            ++asked;
        }
    });
    // Both sides overlap for a while, however the threads are scheduled.
    for (int i = 0; i < 2000 || asked < 2000; ++i) {
        a.MicOpened(1, 100, 1 + i % 2);
        a.ViewerAdded(1, 100, 200);
        a.Left(1, 200);
        a.Entered(1, 200, kHomeB);
        a.MicClosed(1, 100);
    }
    stop = true;
    relay.join();
    a.MicOpened(1, 100, 1);
    EXPECT_TRUE(a.MayView(200, 100, Host(kHomeB)));
}

}  // namespace
