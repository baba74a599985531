// The media relay's datagrams: plain RTP and RTCP on one UDP port (RTCP told
// apart by its packet type, 192-223). A stream is named by its holder: the
// video SSRC is the holder's user number, the audio SSRC the same number with
// the top bit set. Publishers and viewers announce themselves with RTCP APP
// packets ("PUBL", "JOIN", "LEAV") and repeat the announcement about once a
// second; keyframes are asked for with RTCP PLI (RFC 4585), which the relay
// passes to the holder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace mediawire {

inline constexpr std::uint8_t kVideoPayload = 96;
inline constexpr std::uint8_t kAudioPayload = 111;
inline constexpr std::uint32_t kAudioBit = 0x80000000u;

// A relay forgets a publisher or viewer not heard from for this long.
inline constexpr int kExpireMs = 4000;
// How often publishers and viewers repeat their announcement.
inline constexpr int kRefreshMs = 1000;

inline std::uint32_t VideoSsrc(std::uint32_t holder) {
    return holder & ~kAudioBit;
}
inline std::uint32_t AudioSsrc(std::uint32_t holder) {
    return holder | kAudioBit;
}
inline std::uint32_t HolderOfSsrc(std::uint32_t ssrc) {
    return ssrc & ~kAudioBit;
}

inline std::uint32_t Load32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

inline bool IsRtcp(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && (data[0] >> 6) == 2 && data[1] >= 192 && data[1] <= 223;
}
inline bool IsRtp(const std::uint8_t* data, std::size_t size) {
    return size >= 12 && (data[0] >> 6) == 2 && !IsRtcp(data, size);
}
inline std::uint8_t RtpPayloadType(const std::uint8_t* data) {
    return data[1] & 0x7f;
}
inline std::uint32_t RtpSsrc(const std::uint8_t* data) {
    return Load32(data + 8);
}

enum class Announce { Publish, Join, Leave };

struct AnnounceMsg {
    Announce kind;
    std::uint32_t sender;  // the announcing user
    std::uint32_t holder;  // whose stream (the sender itself for Publish)
};

// RTCP APP (type 204): header, sender SSRC, four-letter name, holder.
inline std::vector<std::uint8_t> EncodeAnnounce(const AnnounceMsg& m) {
    std::vector<std::uint8_t> out(16);
    out[0] = 0x80;
    out[1] = 204;
    out[2] = 0;
    out[3] = 3;  // length in 32-bit words minus one
    Store32(out.data() + 4, m.sender);
    const char* name = m.kind == Announce::Publish ? "PUBL"
                       : m.kind == Announce::Join  ? "JOIN"
                                                   : "LEAV";
    std::memcpy(out.data() + 8, name, 4);
    Store32(out.data() + 12, m.holder);
    return out;
}

inline std::optional<AnnounceMsg> DecodeAnnounce(const std::uint8_t* data, std::size_t size) {
    if (size < 16 || !IsRtcp(data, size) || data[1] != 204)
        return std::nullopt;
    AnnounceMsg m{};
    if (std::memcmp(data + 8, "PUBL", 4) == 0)
        m.kind = Announce::Publish;
    else if (std::memcmp(data + 8, "JOIN", 4) == 0)
        m.kind = Announce::Join;
    else if (std::memcmp(data + 8, "LEAV", 4) == 0)
        m.kind = Announce::Leave;
    else
        return std::nullopt;
    m.sender = Load32(data + 4);
    m.holder = Load32(data + 12);
    return m;
}

// RTCP PSFB (type 206) with format 1: picture loss indication.
inline std::vector<std::uint8_t> EncodePli(std::uint32_t sender, std::uint32_t mediaSsrc) {
    std::vector<std::uint8_t> out(12);
    out[0] = 0x81;
    out[1] = 206;
    out[2] = 0;
    out[3] = 2;
    Store32(out.data() + 4, sender);
    Store32(out.data() + 8, mediaSsrc);
    return out;
}

struct PliMsg {
    std::uint32_t sender;
    std::uint32_t mediaSsrc;
};

inline std::optional<PliMsg> DecodePli(const std::uint8_t* data, std::size_t size) {
    if (size < 12 || !IsRtcp(data, size) || data[1] != 206 || (data[0] & 0x1f) != 1)
        return std::nullopt;
    return PliMsg{Load32(data + 4), Load32(data + 8)};
}

}  // namespace mediawire
