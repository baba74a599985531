// Entered notices sent in batches: when many users come in at once, every
// member would otherwise get one write per arrival (two thousand arrivals in a
// room of two thousand are two million writes). A notice waits a moment,
// or until the room's next record, and the waiting ones share one write.
//
// Order holds: before anything else reaches a member who is owed a waiting
// notice, the notice goes first (SendTo, Broadcast and BroadcastAbout flush).
// A user who came in meanwhile got the list of those present and is owed only
// the notices queued after his own.
#include "RoomCore.h"

namespace roomsvc {

namespace {

// How long a notice may wait for others to join it.
constexpr auto kEnterNoticeWait = std::chrono::milliseconds(20);

// Position of `id` among the waiting notices, or npos.
std::size_t PositionOf(const std::vector<Room::EnterNotice>& notices, std::int32_t id) {
    for (std::size_t i = 0; i < notices.size(); ++i)
        if (notices[i].id == id)
            return i;
    return std::string::npos;
}

}  // namespace

void Core::QueueEnterNotice(Room& r, const Member& m, bool announce) {
    r.enterNotices.push_back({m.id, m.hidden, *Make(EnterRecord(m, announce))});
    roomsWithNotices_.insert(r.id);
    if (enterNoticesArmed_)
        return;
    enterNoticesArmed_ = true;
    enterNotices_.expires_after(kEnterNoticeWait);
    enterNotices_.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
        if (auto self = weak.lock(); self && !ec)
            self->OnEnterNoticesDue();
    });
}

void Core::OnEnterNoticesDue() {
    enterNoticesArmed_ = false;
    if (stopped_)
        return;
    for (std::int32_t id : std::set<std::int32_t>(roomsWithNotices_))
        if (Room* r = LoadRoom(id))
            FlushEnterNotices(*r);
    roomsWithNotices_.clear();
}

void Core::FlushEnterNoticesFor(const Member& m) {
    if (!m.session || !roomsWithNotices_.count(m.session->roomId))
        return;
    Room* r = LoadRoom(m.session->roomId);
    if (!r)
        return;
    const auto& notices = r->enterNotices;
    const bool seesHidden = rules::SeesHidden(m.Role());
    std::size_t from = PositionOf(notices, m.id);
    from = from == std::string::npos ? 0 : from + 1;
    for (std::size_t i = from; i < notices.size(); ++i)
        if (!notices[i].hidden || seesHidden) {
            FlushEnterNotices(*r);
            return;
        }
}

void Core::FlushEnterNotices(Room& r, const Frame& tail, std::int32_t except, const Member* about) {
    std::vector<Room::EnterNotice> notices = std::move(r.enterNotices);
    r.enterNotices.clear();
    roomsWithNotices_.erase(r.id);

    // Members owed every notice share one frame per kind: whether they see
    // hidden users, and whether the tail is theirs.
    std::string all, visible;
    for (const auto& n : notices) {
        all += n.bytes;
        if (!n.hidden)
            visible += n.bytes;
    }
    std::vector<net::Connection*> groups[2][2];
    for (auto& [id, m] : r.members) {
        if (!m.session)
            continue;
        const bool seesHidden = rules::SeesHidden(m.Role());
        const bool getsTail = tail && id != except && (!about || Sees(m, *about));
        std::size_t at = PositionOf(notices, id);
        if (at == std::string::npos) {
            groups[seesHidden][getsTail].push_back(m.session.get());
            continue;
        }
        // Came in meanwhile: only the notices queued after his own.
        std::string own;
        for (std::size_t i = at + 1; i < notices.size(); ++i)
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
