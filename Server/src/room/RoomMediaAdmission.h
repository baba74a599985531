// The room service's answer to the media relay: who holds a mic and who may
// watch it. The room service feeds it from its io thread as members enter and
// leave and mics open, close and gain or lose viewers; the relay asks from its
// own thread, so every call takes the one lock.
//
// A public mic may be watched by every member of the holder's room, a private
// mic only by the viewers the holder admitted. Both sides must send from the
// address of their room connection: a user number alone is easy to forge.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "media/MediaAdmission.h"

namespace roomsvc {

class RoomMediaAdmission final : public media::IMediaAdmission {
  public:
    // Addresses are IPv4 in network byte order, as the room service keeps
    // them; 0 (unknown) matches no sender.
    void Entered(std::int32_t room, std::int32_t user, std::uint32_t address);
    // Also closes the user's mic and ends what he watched in that room.
    void Left(std::int32_t room, std::int32_t user);
    // `micType` 1 is a public mic, 2 and above a private one.
    void MicOpened(std::int32_t room, std::int32_t holder, int micType);
    void MicClosed(std::int32_t room, std::int32_t holder);
    void ViewerAdded(std::int32_t room, std::int32_t holder, std::int32_t viewer);
    void ViewerRemoved(std::int32_t room, std::int32_t holder, std::int32_t viewer);

    // The relay's questions; `address` in host byte order.
    bool MayPublish(std::uint32_t holder, std::uint32_t address) override;
    bool MayView(std::uint32_t viewer, std::uint32_t holder, std::uint32_t address) override;

  private:
    struct Mic {
        std::int32_t room = 0;
        bool isPublic = false;
        std::set<std::int32_t> viewers;  // private mics only
    };
    using Key = std::pair<std::int32_t, std::int32_t>;  // room, user

    bool ConnectedFrom(std::int32_t room, std::int32_t user, std::uint32_t address) const;
    std::vector<Mic>::iterator FindMic(std::vector<Mic>& mics, std::int32_t room);
    // Both with the lock held: the holder's mic in that room, or none; and
    // forgetting it.
    Mic* MicOf(std::int32_t room, std::int32_t holder);
    void DropMic(std::int32_t room, std::int32_t holder);

    std::mutex mutex_;
    std::map<Key, std::uint32_t> members_;  // address in host byte order
    // By holder; a user may hold a mic in each of the rooms he is in.
    std::map<std::int32_t, std::vector<Mic>> mics_;
};

}  // namespace roomsvc
