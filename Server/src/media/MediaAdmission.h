// What the media relay asks the room service: who may send a stream and who
// may receive whose. Called on the relay's thread, so an implementation must
// be safe to call from there; the relay asks again with every refresh (about
// once a second), so a revoked right takes effect within a few seconds.
#pragma once

#include <cstdint>

namespace media {

class IMediaAdmission {
  public:
    virtual ~IMediaAdmission() = default;
    // `address` is the sender's IPv4 address in host order: an implementation
    // may require it to match the user's room connection.
    virtual bool MayPublish(std::uint32_t holder, std::uint32_t address) = 0;
    virtual bool MayView(std::uint32_t viewer, std::uint32_t holder, std::uint32_t address) = 0;
};

}  // namespace media
