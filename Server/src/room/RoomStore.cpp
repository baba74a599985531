/*
 * Converts between the room service's GBK engine records (TRoomInfo, TRoomTexts) and the storage's
 * UTF-8 records, and forwards the per-room lists and bans to IRoomStateStore. LoadRoom builds a
 * StoredRoom from the stored record, turning booleans into 0/1 bytes and never returning a
 * plaintext password. SaveRoom hashes a new password with iterations_ before anything reaches
 * storage, and passes only the parts flagged as changed. UpdateAccount hashes a new digest the
 * same way before handing it to the account store.
 */
#include "RoomStore.h"

#include "PasswordHash.h"
#include "common/GbkText.h"

namespace roomsvc {

namespace {

// Every text written to storage passes through here, so the storage only ever sees UTF-8; FromDb
// is the reverse for reads.
std::string ToDb(const std::string& gbk) {
    return GbkToUtf8(gbk);
}
std::string FromDb(const std::string& utf8) {
    return Utf8ToGbk(utf8);
}

// Flag bytes become booleans by != 0, so any non-zero byte reads as true. The password is not part
// of the settings and travels separately in SaveRoom.
RoomSettingsRecord SettingsFrom(const TRoomInfo& i) {
    RoomSettingsRecord r;
    r.name = ToDb(i.RoomName.Get());
    r.ownerId = i.OwnerID.Get();
    // Deputies 1 to 4 go in that order, and LoadRoom reads them back by index 0 to 3, so the order
    // must stay the same in both places.
    r.deputies = {i.DeputyID1.Get(), i.DeputyID2.Get(), i.DeputyID3.Get(), i.DeputyID4.Get()};
    r.giftSpeed = i.GiftSpeed.Get();
    r.allowDice = i.AllowDice != 0;
    r.freePublicMic = i.FreePublicMic != 0;
    r.freePrivateMic = i.FreePrivateMic != 0;
    r.roomClosed = i.RoomClosed != 0;
    r.allowColorWord = i.AllowColorWord != 0;
    r.allowPublicChat = i.AllowPublicChat != 0;
    r.allowPrivateChat = i.AllowPrivateChat != 0;
    r.allowRoomNotice = i.AllowRoomNotice != 0;
    r.showEnterLeave = i.ShowEnterLeave != 0;
    return r;
}

}  // namespace

RoomStore::RoomStore(IStorage& storage, unsigned passwordIterations)
    : accounts_(storage.Accounts()), rooms_(storage.RoomState()), iterations_(passwordIterations) {}

bool RoomStore::CreateSchema(std::string* error) {
    return rooms_.Prepare(error);
}

std::optional<StoredRoom> RoomStore::LoadRoom(std::int32_t id) {
    auto stored = rooms_.LoadRoom(id);
    // Nothing only for an unknown room; a room that was never saved still comes back, with the
    // store's defaults.
    if (!stored)
        return std::nullopt;
    const RoomSettingsRecord& s = stored->settings;
    StoredRoom room;
    room.id = id;
    room.passwordHash = stored->passwordHash;
    TRoomInfo& i = room.info;
    i.RoomName.Set(FromDb(s.name));
    // The owner comes from the record's ownerId, not from the copy inside the settings.
    i.OwnerID.Set(stored->ownerId);
    // HasPassword follows whether a hash is stored, and Password is blanked so the hash is never
    // exposed as the password text.
    i.HasPassword = room.passwordHash.empty() ? 0 : 1;
    i.Password.Set("");
    i.DeputyID1.Set(s.deputies[0]);
    i.DeputyID2.Set(s.deputies[1]);
    i.DeputyID3.Set(s.deputies[2]);
    i.DeputyID4.Set(s.deputies[3]);
    i.GiftSpeed.Set(s.giftSpeed);
    // Maps each boolean back to the 0/1 byte that the engine record holds.
    auto flag = [](bool b) { return static_cast<unsigned char>(b ? 1 : 0); };
    i.AllowDice = flag(s.allowDice);
    i.FreePublicMic = flag(s.freePublicMic);
    i.FreePrivateMic = flag(s.freePrivateMic);
    i.RoomClosed = flag(s.roomClosed);
    i.AllowColorWord = flag(s.allowColorWord);
    i.AllowPublicChat = flag(s.allowPublicChat);
    i.AllowPrivateChat = flag(s.allowPrivateChat);
    i.AllowRoomNotice = flag(s.allowRoomNotice);
    i.ShowEnterLeave = flag(s.showEnterLeave);
    room.texts.Greeting.Set(FromDb(stored->texts.greeting));
    room.texts.Notice1.Set(FromDb(stored->texts.notice1));
    room.texts.Notice2.Set(FromDb(stored->texts.notice2));
    room.texts.Notice3.Set(FromDb(stored->texts.notice3));
    return room;
}

bool RoomStore::SaveRoom(std::int32_t id, const TRoomInfo& info, bool infoChanged,
                         const std::optional<std::string>& newPassword, const TRoomTexts& texts,
                         bool textsChanged, std::string* newHash) {
    std::string hash;
    // hash stays empty when no password is given or the given one is empty; an empty hash tells
    // storage to remove the password.
    if (newPassword && !newPassword->empty())
        hash = HashPassword(*newPassword, iterations_);
    std::optional<RoomSettingsRecord> settings;
    std::optional<std::string> password;
    // A password change is forwarded only together with changed info. With infoChanged true and
    // newPassword "", password becomes "" and the room loses its password.
    if (infoChanged) {
        settings = SettingsFrom(info);
        if (newPassword)
            password = hash;
    }
    std::optional<RoomTextsRecord> t;
    if (textsChanged)
        t = RoomTextsRecord{ToDb(texts.Greeting.Get()), ToDb(texts.Notice1.Get()),
                            ToDb(texts.Notice2.Get()), ToDb(texts.Notice3.Get())};
    // Null pointers and an empty optional leave those parts as they are in storage.
    if (!rooms_.SaveRoom(id, settings ? &*settings : nullptr, password, t ? &*t : nullptr))
        return false;
    // Set only after the write succeeds; it is empty when no non-empty password was given.
    if (newHash)
        *newHash = hash;
    return true;
}

int RoomStore::RoomRole(std::int32_t room, std::int32_t user) {
    return rooms_.IsRoomManager(room, user) ? 30 : 0;
}
bool RoomStore::AddRoomManager(std::int32_t room, std::int32_t user) {
    return rooms_.AddRoomManager(room, user);
}
bool RoomStore::IsBlacklisted(std::int32_t room, std::int32_t user) {
    return rooms_.IsBlacklisted(room, user);
}
bool RoomStore::AddBlacklist(std::int32_t room, std::int32_t user) {
    return rooms_.AddBlacklist(room, user);
}
bool RoomStore::IsIpBanned(std::int32_t room, std::uint32_t ip) {
    return rooms_.IsIpBanned(room, ip);
}
bool RoomStore::AddIpBan(std::int32_t room, std::uint32_t ip) {
    return rooms_.AddIpBan(room, ip);
}
std::int64_t RoomStore::ChatBanUntil(std::int32_t room, std::int32_t user) {
    return rooms_.ChatBanUntil(room, user);
}
bool RoomStore::SetChatBan(std::int32_t room, std::int32_t user, std::int64_t untilMs) {
    return rooms_.SetChatBan(room, user, untilMs);
}
bool RoomStore::AddFavorite(std::int32_t user, std::int32_t room) {
    return rooms_.AddFavorite(user, room);
}
bool RoomStore::IsFavorite(std::int32_t user, std::int32_t room) {
    return rooms_.IsFavorite(user, room);
}

bool RoomStore::UpdateAccount(std::int32_t user, const std::string& nickGbk, int face,
                              const std::string& newDigest) {
    // An empty digest gives an empty hash, which UpdateProfile treats as keeping the current
    // password.
    std::string hash = newDigest.empty() ? std::string() : HashPassword(newDigest, iterations_);
    return accounts_.UpdateProfile(user, ToDb(nickGbk), face, hash);
}

}  // namespace roomsvc
