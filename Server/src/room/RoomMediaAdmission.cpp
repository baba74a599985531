/*
 * Keeps two tables under one mutex, so the room service's io thread and the relay's thread can
 * both call in. members_ maps each (room, user) pair to the connection address, stored in host
 * order. mics_ lists each holder's open mics, one per room, with a public flag and the admitted
 * viewers. Room events update both tables. MayPublish and MayView answer by looking for a mic of
 * the holder in some room where the asker is registered from exactly the asking address; viewing
 * also needs the mic to be public or the viewer to be admitted.
 */
#include "room/RoomMediaAdmission.h"

#include <arpa/inet.h>

#include <algorithm>

namespace roomsvc {

// The address is converted to host order once, so it compares directly with the relay's addresses.
// Entering again overwrites the old address.
void RoomMediaAdmission::Entered(std::int32_t room, std::int32_t user, std::uint32_t address) {
    std::lock_guard lock(mutex_);
    members_[{room, user}] = ntohl(address);
}

// Removes the user from the viewer sets of every mic in that room. What he watches in his other
// rooms is left untouched.
void RoomMediaAdmission::Left(std::int32_t room, std::int32_t user) {
    std::lock_guard lock(mutex_);
    members_.erase({room, user});
    DropMic(room, user);
    for (auto& [holder, mics] : mics_)
        for (Mic& m : mics)
            if (m.room == room)
                m.viewers.erase(user);
}

// Opening again in the same room reuses the entry and empties its viewers. Type 1 is public and
// any other value is private, so 3 gives a private mic.
void RoomMediaAdmission::MicOpened(std::int32_t room, std::int32_t holder, int micType) {
    std::lock_guard lock(mutex_);
    auto& mics = mics_[holder];
    auto mic = FindMic(mics, room);
    if (mic == mics.end())
        mic = mics.insert(mics.end(), Mic{room, false, {}});
    mic->isPublic = micType == 1;
    mic->viewers.clear();
}

void RoomMediaAdmission::MicClosed(std::int32_t room, std::int32_t holder) {
    std::lock_guard lock(mutex_);
    DropMic(room, holder);
}

// Ignored if the holder has no mic open in that room.
void RoomMediaAdmission::ViewerAdded(std::int32_t room, std::int32_t holder, std::int32_t viewer) {
    std::lock_guard lock(mutex_);
    if (Mic* mic = MicOf(room, holder))
        mic->viewers.insert(viewer);
}

void RoomMediaAdmission::ViewerRemoved(std::int32_t room, std::int32_t holder,
                                       std::int32_t viewer) {
    std::lock_guard lock(mutex_);
    if (Mic* mic = MicOf(room, holder))
        mic->viewers.erase(viewer);
}

// The relay's unsigned ids are cast to the signed keys. The answer is true if the holder is
// registered from this address in any room where his mic is open.
bool RoomMediaAdmission::MayPublish(std::uint32_t holder, std::uint32_t address) {
    std::lock_guard lock(mutex_);
    auto it = mics_.find(std::int32_t(holder));
    if (it == mics_.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Mic& m) {
        return ConnectedFrom(m.room, std::int32_t(holder), address);
    });
}

// For example, an admitted viewer of a private mic who connects from an address other than his
// room connection's gets false.
bool RoomMediaAdmission::MayView(std::uint32_t viewer, std::uint32_t holder,
                                 std::uint32_t address) {
    std::lock_guard lock(mutex_);
    auto it = mics_.find(std::int32_t(holder));
    if (it == mics_.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Mic& m) {
        return ConnectedFrom(m.room, std::int32_t(viewer), address) &&
               (m.isPublic || m.viewers.count(std::int32_t(viewer)) != 0);
    });
}

// A stored 0 never matches, even when the relay asks with 0.
bool RoomMediaAdmission::ConnectedFrom(std::int32_t room, std::int32_t user,
                                       std::uint32_t address) const {
    auto it = members_.find({room, user});
    return it != members_.end() && it->second != 0 && it->second == address;
}

// A linear search; MicOpened keeps at most one Mic per room for each holder.
std::vector<RoomMediaAdmission::Mic>::iterator RoomMediaAdmission::FindMic(std::vector<Mic>& mics,
                                                                           std::int32_t room) {
    return std::find_if(mics.begin(), mics.end(), [&](const Mic& m) { return m.room == room; });
}

RoomMediaAdmission::Mic* RoomMediaAdmission::MicOf(std::int32_t room, std::int32_t holder) {
    auto it = mics_.find(holder);
    if (it == mics_.end())
        return nullptr;
    auto mic = FindMic(it->second, room);
    return mic == it->second.end() ? nullptr : &*mic;
}

// Erases the holder's entry once his last mic goes, so MayPublish and MayView find nothing for
// him.
void RoomMediaAdmission::DropMic(std::int32_t room, std::int32_t holder) {
    auto it = mics_.find(holder);
    if (it == mics_.end())
        return;
    auto mic = FindMic(it->second, room);
    if (mic != it->second.end())
        it->second.erase(mic);
    if (it->second.empty())
        mics_.erase(it);
}

}  // namespace roomsvc
