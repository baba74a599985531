// Entered and left notices sent in batches: when many users come in or go at
// once, every member would otherwise get one write per arrival or departure
// (two thousand arrivals in a room of two thousand are two million writes,
// and the same again when they go). A notice waits a moment, or until the
// room's next record, and the waiting ones share one write.
//
// Order holds: before anything else reaches a member who is owed a waiting
// notice, the notice goes first (SendTo, Broadcast and BroadcastAbout flush).
// A user who came in meanwhile got the list of those present and is owed only
// the notices queued after his own entry.
#include <unordered_map>

#include "RoomCore.h"

namespace roomsvc {

namespace {

// How long a notice may wait for others to join it.
constexpr auto kPresenceNoticeWait = std::chrono::milliseconds(20);

// Position of `id`'s latest entry among the waiting notices, or npos.
std::size_t EntryOf(const std::vector<Room::PresenceNotice>& notices, std::int32_t id) {
    for (std::size_t i = notices.size(); i-- > 0;)
        if (notices[i].entered && notices[i].id == id)
            return i;
    return std::string::npos;
}

// Whether a notice after position `from` is one `seesHidden` may see.
bool OwesFrom(const std::vector<Room::PresenceNotice>& notices, std::size_t from, bool seesHidden) {
    for (std::size_t i = from; i < notices.size(); ++i)
        if (!notices[i].hidden || seesHidden)
            return true;
    return false;
}

}  // namespace

void Core::QueueEnterNotice(Room& r, const Member& m, bool announce) {
    r.presenceNotices.push_back({m.id, true, m.hidden, *Make(EnterRecord(m, announce))});
    ArmPresenceNotices(r);
}

void Core::QueueLeaveNotice(Room& r, const Member& m, bool announce) {
    room::UserLeaveMsg leave{m.id, m.nick, announce ? std::uint8_t(1) : std::uint8_t(0)};
    r.presenceNotices.push_back({m.id, false, m.hidden, *Make(leave)});
    ArmPresenceNotices(r);
}

void Core::ArmPresenceNotices(Room& r) {
    roomsWithNotices_.insert(r.id);
    if (presenceNoticesArmed_)
        return;
    presenceNoticesArmed_ = true;
    presenceNotices_.expires_after(kPresenceNoticeWait);
    presenceNotices_.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
        if (auto self = weak.lock(); self && !ec)
            self->OnPresenceNoticesDue();
    });
}

void Core::OnPresenceNoticesDue() {
    presenceNoticesArmed_ = false;
    if (stopped_)
        return;
    for (std::int32_t id : std::set<std::int32_t>(roomsWithNotices_))
        if (Room* r = LoadRoom(id))
            FlushPresenceNotices(*r);
    roomsWithNotices_.clear();
}

void Core::FlushPresenceNoticesFor(const Member& m) {
    if (!m.session || !roomsWithNotices_.count(m.session->roomId))
        return;
    Room* r = LoadRoom(m.session->roomId);
    if (!r)
        return;
    const auto& notices = r->presenceNotices;
    std::size_t own = EntryOf(notices, m.id);
    if (OwesFrom(notices, own == std::string::npos ? 0 : own + 1, rules::SeesHidden(m.Role())))
        FlushPresenceNotices(*r);
}

void Core::FlushPresenceNotices(Room& r, const Frame& tail, std::int32_t except,
                                const Member* about) {
    std::vector<Room::PresenceNotice> notices = std::move(r.presenceNotices);
    r.presenceNotices.clear();
    roomsWithNotices_.erase(r.id);

    // Members owed every notice share one frame per kind: whether they see
    // hidden users, and whether the tail is theirs.
    std::string all, visible;
    std::unordered_map<std::int32_t, std::size_t> entries;  // latest entry of those who came
    for (std::size_t i = 0; i < notices.size(); ++i) {
        all += notices[i].bytes;
        if (!notices[i].hidden)
            visible += notices[i].bytes;
        if (notices[i].entered)
            entries[notices[i].id] = i;
    }
    std::vector<net::Connection*> groups[2][2];
    for (auto& [id, m] : r.members) {
        if (!m.session)
            continue;
        const bool seesHidden = rules::SeesHidden(m.Role());
        const bool getsTail = tail && id != except && (!about || Sees(m, *about));
        auto entry = entries.find(id);
        if (entry == entries.end()) {
            groups[seesHidden][getsTail].push_back(m.session.get());
            continue;
        }
        // Came in meanwhile: only the notices queued after his own.
        std::string own;
        for (std::size_t i = entry->second + 1; i < notices.size(); ++i)
            if (!notices[i].hidden || seesHidden)
                own += notices[i].bytes;
        if (getsTail)
            own += *tail;
        if (!own.empty())
            m.session->Send(std::make_shared<const std::string>(std::move(own)));
    }
    for (int seesHidden : {0, 1})
        for (int getsTail : {0, 1}) {
            auto& targets = groups[seesHidden][getsTail];
            if (targets.empty())
                continue;
            std::string bytes = seesHidden ? all : visible;
            if (getsTail)
                bytes += *tail;
            if (!bytes.empty())
                server_->SendToAll(targets, std::make_shared<const std::string>(std::move(bytes)));
        }
}

}  // namespace roomsvc
