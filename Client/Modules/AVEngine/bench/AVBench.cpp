// Benchmark of the AV control and the media relay; tools/av-bench.sh runs
// the roles side by side and prints the table.
//   AVBench relay <port> <seconds>           relay admitting everybody
//   AVBench publish <port> <holder> <quality> <seconds>
//   AVBench view <port> <holder,holder,...> <seconds>
//   AVBench relayload <viewers> <seconds>    relay with synthetic streams
// Each prints one line "key=value ..." with its CPU use in percent of a core.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AVEngineTesting.h"
#include "TestPicture.h"
#include "common/MediaWire.h"
#include "media/MediaRelay.h"
#include "modules/AVEngineInf.h"

extern "C" IAVEngine* CreateAVEngine(QWidget* host, IAVEngineEvents* events);

namespace {

// CPU seconds, user plus system, of the whole process with all its threads.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Admits every publisher and every viewer, so the relay forwards whatever arrives.
class TAllowAll : public media::IMediaAdmission {
  public:
    bool MayPublish(std::uint32_t, std::uint32_t) override { return true; }
    bool MayView(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
};

// Drops every event; the benchmark reads only pictures and CPU time.
struct TSilentEvents : IAVEngineEvents {
    void OnVideoOut() override {}
    void OnVolumeOut(std::uint32_t) override {}
    void OnFFTOut(const std::int16_t*, std::int32_t) override {}
    void OnClick() override {}
    void OnMouseDown() override {}
};

// Runs the Qt loop for `seconds`, measuring CPU over the last part only (the
// first second is start-up).
// Lets the Qt loop run (sleeping while idle) for `ms`.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the Qt loop for `seconds`, measuring CPU over that time only (the
// first second before it is start-up).
double RunMeasured(int seconds, const std::function<void()>& atMeasureStart = {}) {
    RunFor(1000);
    // Runs after the start-up second, just before measuring, e.g. to begin collecting delays.
    if (atMeasureStart)
        atMeasureStart();
    const double cpu0 = ProcessCpuSeconds();
    QElapsedTimer measured;
    measured.start();
    RunFor(seconds * 1000);
    // CPU seconds per wall second in percent of one core: 0.3 s of CPU over 2 s gives 15.
    return (ProcessCpuSeconds() - cpu0) / (double(measured.elapsed()) / 1000.0) * 100.0;
}

int Relay(int port, int seconds) {
    TAllowAll allow;
    media::MediaRelay relay(allow);
    if (!relay.Start("127.0.0.1", std::uint16_t(port)))
        return 1;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Unlike the other roles, cpu_ms is the relay thread's CPU time in milliseconds, not a
    // percentage.
    std::printf("role=relay forwarded=%llu cpu_ms=%.1f\n",
                static_cast<unsigned long long>(relay.Counters().forwarded.load()),
                double(relay.ThreadCpuNs()) / 1e6);
    return 0;
}

int Publish(int port, std::uint32_t holder, int quality, int seconds) {
    QWidget host;
    host.resize(320, 240);
    TSilentEvents events;
    IAVEngine* control = CreateAVEngine(&host, &events);
    control->SetTuningA(2500);
    control->SetTuningB(2500);
    control->SetIdentity(holder, holder);
    // The final 1 makes this the local, publishing side, as the tests use it; PlayAudio(0) keeps
    // its own sound off.
    control->StartAV("127.0.0.1", std::uint16_t(port), quality, 1);
    control->PlayAudio(0);
    const double cpu = RunMeasured(seconds);
    std::printf("role=publish quality=%d cpu=%.2f\n", quality, cpu);
    control->Release();
    return 0;
}

int View(int port, const std::vector<std::uint32_t>& holders, int seconds) {
    // Each viewer has its own host, events and control; holding them by unique_ptr keeps the raw
    // pointer captured below valid while the vector grows.
    struct TViewer {
        QWidget host;
        TSilentEvents events;
        IAVEngine* control = nullptr;
        // Milliseconds from sinceStart to this viewer's first picture; -1 until one arrives.
        qint64 firstMs = -1;
    };
    std::vector<std::unique_ptr<TViewer>> viewers;
    std::vector<std::uint32_t> delays;
    bool measuring = false;
    QElapsedTimer sinceStart;
    sinceStart.start();
    for (std::uint32_t holder : holders) {
        auto v = std::make_unique<TViewer>();
        v->host.resize(320, 240);
        v->control = CreateAVEngine(&v->host, &v->events);
        TViewer* raw = v.get();
        // Every picture can set the first-picture time, but delays are kept only once measuring is
        // on and only for pictures whose stamp reads.
        AVEngineObservePictures(v->control, [&, raw](const QImage& image) {
            if (raw->firstMs < 0)
                raw->firstMs = sinceStart.elapsed();
            if (auto stamp = ReadPictureStamp(image); stamp && measuring)
                delays.push_back(StampClockMs() - stamp->madeMs);
        });
        v->control->SetTuningA(2500);
        v->control->SetTuningB(2500);
        // Each viewer gets its own self id, 1000000 + holder; quality 100, 0 for the viewing side,
        // and PlayAudio(1) plays the sound.
        v->control->SetIdentity(holder, 1000000 + holder);
        v->control->StartAV("127.0.0.1", std::uint16_t(port), 100, 0);
        v->control->PlayAudio(1);
        viewers.push_back(std::move(v));
    }
    const double cpu = RunMeasured(seconds, [&] { measuring = true; });
    std::sort(delays.begin(), delays.end());
    // Nearest-rank percentile of the sorted delays, -1 when there are none: with 21 delays p95
    // takes index int(0.95 * 20) = 19.
    auto pct = [&](double p) {
        return delays.empty() ? -1.0 : double(delays[std::size_t(p * double(delays.size() - 1))]);
    };
    qint64 firstWorst = 0;
    // A viewer that never drew a picture keeps -1 and does not raise the maximum; with no pictures
    // at all 0 is printed.
    for (auto& v : viewers)
        firstWorst = std::max(firstWorst, v->firstMs);
    std::printf(
        "role=view streams=%zu cpu=%.2f frames=%zu delay_p50=%.0f delay_p95=%.0f "
        "first_picture_max_ms=%lld\n",
        holders.size(), cpu, delays.size(), pct(0.5), pct(0.95),
        static_cast<long long>(firstWorst));
    for (auto& v : viewers)
        v->control->Release();
    return 0;
}

// One synthetic stream (35 video packets of 1100 bytes and 50 audio packets
// of 100 bytes a second, about 330 kbit/s) to `viewers` sockets.
int RelayLoad(int viewerCount, int seconds) {
    TAllowAll allow;
    media::RelayLimits limits;
    media::MediaRelay relay(allow, limits);
    // Port 0 lets the system pick a free port; Port() reads it back for the sockets.
    if (!relay.Start("127.0.0.1", 0))
        return 1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(relay.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto makeSocket = [&] {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        // A 1 MiB receive buffer leaves room for bursts to wait in the kernel until the drain
        // thread reads them.
        int buffer = 1 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        // A connected datagram socket sends to the relay with plain send and only receives from
        // it.
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        return fd;
    };
    const int publisher = makeSocket();
    std::vector<int> viewers;
    for (int i = 0; i < viewerCount; ++i)
        viewers.push_back(makeSocket());
    // Announces the publisher and joins every viewer socket, each with its own number, 100 + i.
    auto announce = [&] {
        auto p = mediawire::EncodeAnnounce({mediawire::Announce::Publish, 25, 25});
        send(publisher, p.data(), p.size(), 0);
        for (int i = 0; i < viewerCount; ++i) {
            auto j =
                mediawire::EncodeAnnounce({mediawire::Announce::Join, std::uint32_t(100 + i), 25});
            send(viewers[std::size_t(i)], j.data(), j.size(), 0);
        }
    };
    announce();
    // Gives the relay time to take the announcements in before packets flow.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> received{0};
    // Counts every datagram reaching any viewer socket; the 50 ms poll timeout lets the thread see
    // stop.
    std::thread drain([&] {
        std::vector<pollfd> fds;
        for (int fd : viewers)
            fds.push_back({fd, POLLIN, 0});
        std::uint8_t buffer[2048];
        while (!stop) {
            if (poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (auto& p : fds) {
                if (p.revents & POLLIN) {
                    // The sockets are non-blocking, so reading until recv fails empties each
                    // backlog on one wakeup.
                    while (recv(p.fd, buffer, sizeof buffer, 0) > 0)
                        ++received;
                }
            }
        }
    });

    // Baselines taken here keep the start-up announcements out of the per-forward figures.
    const std::uint64_t cpu0 = relay.ThreadCpuNs();
    const std::uint64_t forwarded0 = relay.Counters().forwarded;
    std::uint64_t sent = 0;
    std::vector<std::uint8_t> video(1100, 0x11), audio(100, 0x22);
    // 0x80 is the RTP version 2 byte; byte 1 is the payload type and bytes 8-11 the SSRC, the
    // holder itself for video and its AudioSsrc for audio.
    video[0] = audio[0] = 0x80;
    video[1] = mediawire::kVideoPayload;
    audio[1] = mediawire::kAudioPayload;
    mediawire::Store32(video.data() + 8, 25);
    mediawire::Store32(audio.data() + 8, mediawire::AudioSsrc(25));
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    // Ticks follow an absolute schedule through sleep_until, so a late wakeup does not push back
    // every later tick.
    for (int tick = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds);
         ++tick) {
        // 10 ms ticks: half the ticks carry an audio packet, 35 of 100 a video one.
        if (tick % 2 == 0) {
            send(publisher, audio.data(), audio.size(), 0);
            ++sent;
        }
        if (tick % 100 < 35) {
            send(publisher, video.data(), video.size(), 0);
            ++sent;
        }
        // The repeated announcements, once per 100 ticks, are not counted in `sent`.
        if (tick % 100 == 0)
            announce();
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    // Lets the last packets through the relay before the counters are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpuNs = double(relay.ThreadCpuNs() - cpu0);
    const std::uint64_t forwarded = relay.Counters().forwarded - forwarded0;
    stop = true;
    drain.join();
    relay.Stop();
    // Unlike cpuNs, taken as a difference over the send loop, this is the relay thread's user time
    // over its whole life.
    const double userNs = double(relay.ThreadUserNs());
    // Each sent packet should reach every viewer: 85 packets a second, 10 viewers and 10 s give
    // 8500.
    const std::uint64_t expected = sent * std::uint64_t(viewerCount);
    std::printf(
        "role=relayload viewers=%d sent=%llu expected=%llu received=%llu lost=%lld "
        "ns_per_forward=%.0f of_it_user=%.0f relay_cpu=%.2f dropped_send=%llu\n",
        viewerCount, static_cast<unsigned long long>(sent),
        static_cast<unsigned long long>(expected), static_cast<unsigned long long>(received.load()),
        static_cast<long long>(expected) - static_cast<long long>(received.load()),
        forwarded ? cpuNs / double(forwarded) : 0.0, forwarded ? userNs / double(forwarded) : 0.0,
        cpuNs / 1e9 / seconds * 100.0,
        static_cast<unsigned long long>(relay.Counters().sendDropped.load()));
    for (int fd : viewers)
        close(fd);
    close(publisher);
    return 0;
}

// Turns "25,26" into {25, 26}; std::stoul throws on an item that is not a number.
std::vector<std::uint32_t> Holders(const std::string& list) {
    std::vector<std::uint32_t> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::uint32_t(std::stoul(item)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string role = argv[1];
    // Missing arguments read as 0, and atoi also gives 0 for text that is not a number.
    auto arg = [&](int i) { return i < argc ? std::atoi(argv[i]) : 0; };
    if (role == "relay")
        return Relay(arg(2), arg(3));
    if (role == "relayload")
        return RelayLoad(arg(2), arg(3));
    // The two relay roles run without Qt; only the roles that build controls create the
    // application.
    QApplication app(argc, argv);
    if (role == "publish")
        return Publish(arg(2), std::uint32_t(arg(3)), arg(4), arg(5));
    if (role == "view" && argc > 4)
        return View(arg(2), Holders(argv[3]), arg(4));
    // An unknown role, or view without its holder list and seconds, exits with 2 like a missing
    // role.
    return 2;
}
