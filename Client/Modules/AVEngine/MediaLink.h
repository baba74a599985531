// The control's UDP link to the service's media relay: announces the user as
// publisher or viewer (and repeats it), hands received media to the pipeline
// and keyframe requests to the encoder, and sends what the pipeline makes.
// One socket, connected to the relay, so nothing from elsewhere gets in.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class TMediaLink {
  public:
    using PacketFn = std::function<void(const std::uint8_t* data, std::size_t size)>;

    struct TRole {
        bool publish = false;
        std::uint32_t self = 0;
        std::uint32_t holder = 0;
        // A viewer that has heard nothing for this long announces itself again
        // and asks for a keyframe.
        int stallMs = 2500;
    };

    TMediaLink() = default;
    ~TMediaLink();
    TMediaLink(const TMediaLink&) = delete;
    TMediaLink& operator=(const TMediaLink&) = delete;

    // Resolves nothing: `host` is dotted IPv4. False when the socket cannot be
    // made or connected.
    bool Open(const std::string& host, std::uint16_t port);
    // Starts the receive thread. `onMedia` (viewers) and `onKeyframeRequest`
    // (publishers) run on that thread.
    void Start(const TRole& role, PacketFn onMedia, std::function<void()> onKeyframeRequest);
    // Any thread.
    void Send(const std::uint8_t* data, std::size_t size);
    void RequestKeyframe();
    // Joins the thread and says goodbye to the relay. The socket stays open
    // until destruction, so a pipeline still sending is never pointed at a
    // reused descriptor.
    void Close();

  private:
    void Run();
    void Announce();

    std::atomic<int> fd_{-1};
    TRole role_;
    PacketFn onMedia_;
    std::function<void()> onKeyframeRequest_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
