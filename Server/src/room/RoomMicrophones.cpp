// The three public mic frames and their queue, private mics, their viewers
// and the holder's consent.
#include "RoomCore.h"

namespace roomsvc {

// The two address fields both carry mediaAddress; only the media port is sent alongside.
room::VideoOpenMsg Core::VideoOpen(const Member& holder, std::int16_t mic,
                                   std::uint16_t frame) const {
    return room::VideoOpenMsg{holder.id,
                              holder.nick,
                              static_cast<std::uint16_t>(holder.Role()),
                              static_cast<std::uint16_t>(holder.level),
                              mic,
                              frame,
                              options_.mediaAddress,
                              options_.mediaAddress,
                              options_.mediaPort};
}

// A frame value of 0 marks a free frame. The first free one is taken, and its index goes out as
// the frame number. The mic is registered with admission before the broadcast so the relay accepts
// the stream. Returns false when all three frames are busy, and the caller decides whether to
// queue.
bool Core::TakeFrame(Room& r, Member& m) {
    for (std::uint16_t i = 0; i < r.frames.size(); ++i) {
        if (r.frames[i] != 0)
            continue;
        r.frames[i] = m.id;
        m.mic = 1;
        admission_.MicOpened(r.id, m.id, 1);
        // A hidden holder stays hidden from those who do not see him.
        BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, 1}));
        BroadcastAbout(r, m, Make(VideoOpen(m, 1, i)));
        return true;
    }
    return false;
}

// mic keeps the private type. The mic state goes to the room, but the video-open goes only to the
// holder; viewers get theirs in Watch.
void Core::OpenPrivate(Room& r, Member& m, int type) {
    m.mic = static_cast<std::int16_t>(type);
    admission_.MicOpened(r.id, m.id, type);
    BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, m.mic}));
    SendTo(m, VideoOpen(m, m.mic, room::kPrivateFrame));
}

// Refused while on a mic or already queued. For a public request with every frame full, the member
// is appended and told the new queue length as his place; with two already waiting he is told
// third. Types outside 1–4 are ignored without a reply.
void Core::RequestMic(Room& r, Member& m, int type) {
    bool queued = std::find(r.queue.begin(), r.queue.end(), m.id) != r.queue.end();
    if (m.mic != 0 || queued) {
        Notice(m, GBK("您已经在麦上或麦序中了。"));
        return;
    }
    if (type == 1) {
        if (!rules::MayQueuePublicMic(m.Role(), r.info.FreePublicMic)) {
            Notice(m, GBK("本房间不允许自由排麦。"));
            return;
        }
        if (TakeFrame(r, m))
            return;
        r.queue.push_back(m.id);
        Notice(m, GBK("公麦已满，您已排入麦序第") + std::to_string(r.queue.size()) + GBK("位。"));
    } else if (type >= 2 && type <= 4) {
        if (!rules::MayOpenPrivateMic(m.Role(), m.level, r.info.FreePrivateMic)) {
            Notice(m, GBK("本房间不允许自由开私麦。"));
            return;
        }
        OpenPrivate(r, m, type);
    }
}

// Admission is closed and the queue entry removed first, so a member who was only queued (mic 0)
// also leaves the queue.
void Core::ReleaseMic(Room& r, Member& m) {
    admission_.MicClosed(r.id, m.id);
    auto q = std::find(r.queue.begin(), r.queue.end(), m.id);
    if (q != r.queue.end())
        r.queue.erase(q);
    if (m.mic == 1) {
        for (std::uint16_t i = 0; i < r.frames.size(); ++i) {
            if (r.frames[i] != m.id)
                continue;
            r.frames[i] = 0;
            m.mic = 0;
            BroadcastAbout(r, m, Make(room::VideoCloseMsg{m.id, i}));
            BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, 0}));
            // The first in the queue takes the free frame.
            while (!r.queue.empty()) {
                Member* next = r.Find(r.queue.front());
                r.queue.pop_front();
                if (next && TakeFrame(r, *next))
                    break;
            }
        }
        // Reset even if no frame held his id.
        m.mic = 0;
    } else if (m.mic >= 2) {
        // Viewers lose the picture; the holder loses his own window (a
        // manager's cancel comes from elsewhere) and each viewer from his
        // list.
        Frame close = Make(room::VideoCloseMsg{m.id, room::kPrivateFrame});
        // Viewers no longer in the room are only dropped by the clear below; their admission
        // entries already went with MicClosed.
        for (std::int32_t v : m.viewers) {
            if (Member* viewer = r.Find(v)) {
                viewer->watching.erase(m.id);
                SendTo(*viewer, close);
                SendTo(m,
                       room::PrivateMicViewerMsg{viewer->id, viewer->nick,
                                                 static_cast<std::uint16_t>(viewer->level), 0, 0});
            }
        }
        SendTo(m, close);
        m.viewers.clear();
        // Pending consent requests are withdrawn on both sides, so an answer that arrives later
        // finds nothing in asks.
        for (std::int32_t a : m.asks)
            if (Member* asker = r.Find(a))
                asker->asked.erase(m.id);
        m.asks.clear();
        m.mic = 0;
        BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, 0}));
    }
}

// Does nothing if he already watches. Otherwise it updates admission and both members' sets, sends
// the viewer the private picture, and tells the holder a viewer was added (last field 1).
void Core::Watch(Room& r, Member& holder, Member& viewer) {
    if (holder.viewers.count(viewer.id))
        return;
    admission_.ViewerAdded(r.id, holder.id, viewer.id);
    holder.viewers.insert(viewer.id);
    viewer.watching.insert(holder.id);
    SendTo(viewer, VideoOpen(holder, holder.mic, room::kPrivateFrame));
    SendTo(holder, room::PrivateMicViewerMsg{viewer.id, viewer.nick,
                                             static_cast<std::uint16_t>(viewer.level), 0, 1});
}

// Returns early if he was not a viewer. With cut, the viewer is told the holder removed him; the
// holder is told either way, with a last field of 0.
void Core::Unwatch(Room& r, Member& holder, Member& viewer, bool cut) {
    if (!holder.viewers.erase(viewer.id))
        return;
    admission_.ViewerRemoved(r.id, holder.id, viewer.id);
    viewer.watching.erase(holder.id);
    if (cut)
        SendTo(viewer, room::PrivateMicCutMsg{holder.id, holder.nick});
    SendTo(holder, room::PrivateMicViewerMsg{viewer.id, viewer.nick,
                                             static_cast<std::uint16_t>(viewer.level), 0, 0});
}

// A target already queued may only be invited to the public mic. There he jumps the queue: he is
// removed from it, takes a frame if one is free, and otherwise goes to the front. Any other kind
// opens a private mic of type 3.
void Core::Handle(Room& r, Member& m, const room::InviteToMicReq& q) {
    Member* t = r.Find(q.userId);
    if (!t || t->id == m.id)
        return;
    if (!rules::MayInvite(q.kind, m.Role(), m.level)) {
        NoRight(m);
        return;
    }
    bool queued = std::find(r.queue.begin(), r.queue.end(), t->id) != r.queue.end();
    if (t->mic != 0 || (queued && q.kind != 1)) {
        Notice(m, GBK("对方已经在麦上了。"));
        return;
    }
    if (q.kind == 1) {
        if (queued)
            r.queue.erase(std::find(r.queue.begin(), r.queue.end(), t->id));
        if (!TakeFrame(r, *t)) {
            r.queue.push_front(t->id);
            Notice(*t, GBK("管理员邀请您主持节目，公麦已满，您排在麦序第1位。"));
        }
    } else {
        OpenPrivate(r, *t, 3);
    }
}

// Cancelling one's own mic needs no rights. For others, the canceller must outrank the target and
// hold the right for the kind of mic the target has. A target with no mic and no queue place is
// left alone, and only after the rights check.
void Core::Handle(Room& r, Member& m, const room::CancelMicReq& q) {
    Member* t = r.Find(q.userId);
    if (!t)
        return;
    if (t->id == m.id) {
        ReleaseMic(r, m);
        return;
    }
    bool queued = std::find(r.queue.begin(), r.queue.end(), t->id) != r.queue.end();
    bool allowed = rules::Outranks(m.Role(), t->Role()) &&
                   (t->mic >= 2 ? rules::MayCancelPrivateMic(m.Role(), m.level)
                                : rules::MayCancelPublicMic(m.Role()));
    if (!allowed) {
        NoRight(m);
        return;
    }
    if (t->mic == 0 && !queued)
        return;
    ReleaseMic(r, *t);
    Notice(*t, GBK("您的麦已被管理员取消。"));
}

// A holder the asker cannot see is treated like one with no private mic.
void Core::Handle(Room& r, Member& m, const room::ConnectPrivateMicReq& q) {
    Member* holder = r.Find(q.userId);
    if (!holder || holder->id == m.id || !Sees(m, *holder) || holder->mic < 2) {
        Notice(m, GBK("对方没有打开私麦。"));
        return;
    }
    if (holder->viewers.count(m.id))
        return;
    // A viewer who may watch without consent, or who sees hidden users, connects at once. For type
    // 4 a request is sent once, because insert reports duplicates, but the asker gets a notice
    // every time. Other private mics are refused.
    if (rules::MayWatchWithoutConsent(holder->mic, m.Role(), m.level) ||
        rules::SeesHidden(m.Role())) {
        Watch(r, *holder, m);
    } else if (holder->mic == 4) {
        if (holder->asks.insert(m.id).second) {
            m.asked.insert(holder->id);
            SendTo(*holder,
                   room::MicConsentAskMsg{m.id, m.nick, static_cast<std::uint16_t>(m.level)});
        }
        Notice(m, GBK("已向对方发出私麦连接请求，请等待对方同意。"));
    } else {
        Notice(m, GBK("对方开的是VIP私麦，只有会员才能观看。"));
    }
}

void Core::Handle(Room& r, Member& m, const room::DisconnectPrivateMicReq& q) {
    if (Member* holder = r.Find(q.userId))
        Unwatch(r, *holder, m, false);
}

void Core::Handle(Room& r, Member& m, const room::CutPrivateMicViewerReq& q) {
    if (Member* viewer = r.Find(q.userId))
        Unwatch(r, m, *viewer, true);
}

// Acts only on a pending request. Consent opens the picture only if the mic is still type 4;
// otherwise, even after agreeing, the viewer gets a refusal.
void Core::Handle(Room& r, Member& m, const room::AnswerMicRequestReq& q) {
    if (!m.asks.erase(q.userId))
        return;
    Member* viewer = r.Find(q.userId);
    if (!viewer)
        return;
    viewer->asked.erase(m.id);
    if (q.agree && m.mic == 4)
        Watch(r, m, *viewer);
    else
        Notice(*viewer, Who(m.nick, m.id) + GBK(" 拒绝了您的私麦连接请求。"));
}

}  // namespace roomsvc
