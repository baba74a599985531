// The engine's view sink for one room: turns each callback (GBK C strings,
// raw codes) into calls on the room's pieces: the session and its roster,
// the video, the parts, and the window's captions and chat panes. Its life
// is the room's; references change nothing.
#pragma once

#include "modules/ClientViewSinkInf.h"
#include "modules/RefCounted.h"

// A declaration is enough here, because the adapter only keeps a reference.
class TfrmRoom;

// The base is instantiated with the sink interface and its identifier. Every method below
// overrides that interface and is implemented in RoomSinkAdapter.cpp.
class TRoomSinkAdapter : public TUncounted<IClientViewSink, IID_IClientViewSink> {
  public:
    // The adapter keeps a reference and owns nothing, so the room must outlive it.
    explicit TRoomSinkAdapter(TfrmRoom& room) : room_(room) {}

    // isPublic is a byte flag: any nonzero value counts as public.
    void OnMessage(const char* html, std::uint8_t isPublic, std::uint16_t kind) override;
    // unused1 and unused2 are never read by the implementation.
    void OnRoomEntered(const char* roomName, std::int32_t unused1, std::int32_t roomId,
                       std::int32_t gold, std::int32_t points, std::uint16_t role,
                       std::int32_t unused2) override;
    void OnBalance(std::int32_t gold, std::int32_t points) override;
    // The text is shown only when the session allows it; the hint is hidden either way.
    void OnEnterFailed(const char* text) override;
    void OnRollingTip(const char* text, std::uint16_t kind) override;
    void OnRoomNote(const char* text) override;
    void OnHorn(const char* html) override;
    // Hidden users are dropped unless this user is of the highest rank or the user is this user.
    void OnUserEnter(std::int32_t user, const char* nickName, std::uint16_t face,
                     std::uint16_t role, std::uint16_t level, std::uint16_t star,
                     std::int16_t micType, std::uint8_t camera, std::uint8_t hidden,
                     std::uint8_t chatBanned, std::int32_t sealKey) override;
    void OnUserLeave(std::int32_t user) override;
    // Only user and micType are read; the three unused values are ignored.
    void OnUserMic(std::int32_t user, std::int32_t unused1, std::int32_t unused2,
                   std::int32_t unused3, std::int16_t micType) override;
    void OnUserRole(std::int32_t user, std::uint16_t role) override;
    void OnUserChanged(std::int32_t user, const char* nickName, std::uint16_t face) override;
    void OnUserDetails(std::int32_t user, std::int32_t points, std::int32_t gold,
                       std::int32_t ipAddress) override;
    void OnRoomName(std::int32_t roomId, const char* name) override;
    void OnVideoOpen(std::uint8_t self, std::int32_t user, const char* nickName, std::uint16_t role,
                     std::uint16_t level, std::int16_t micType, std::uint16_t frameIndex,
                     std::int32_t address1, std::int32_t address2, std::uint16_t port) override;
    void OnVideoClose(std::int32_t user, std::uint16_t frameIndex) override;
    void OnPrivateMicCut(std::int32_t user, const char* nickName) override;
    // Mode 0 is final and mode 1 starts a reconnect; the session decides what each mode does.
    void OnDisconnected(const char* text, std::int32_t mode) override;
    void OnChatToMe(std::int32_t user, const char* nickName, std::int32_t unused) override;
    void OnColorWord(const char* senderNick, const char* receiverNick, const char* message,
                     std::int32_t sender, std::int32_t receiver, std::uint16_t senderRole,
                     std::uint16_t senderLevel, std::uint16_t receiverRole,
                     std::uint16_t receiverLevel, std::int32_t senderSealKey,
                     std::int32_t receiverSealKey) override;
    // Only the banned byte matters, with nonzero meaning banned.
    void OnUserBanChat(std::int32_t user, std::int32_t unused, std::uint8_t banned) override;
    void OnGiftRecord(std::int32_t giver, std::int32_t receiver, const char* giverNick,
                      const char* receiverNick, std::int32_t gift, std::int32_t giftKind,
                      std::int32_t count, const char* giftName, std::int32_t cost,
                      std::int32_t gain) override;
    void OnPrivateMicViewer(std::int32_t user, const char* nickName, std::uint16_t level,
                            std::uint16_t second, std::uint16_t operation) override;
    void OnUserSeal(std::int32_t user, std::int32_t sealKey) override;
    void OnShake() override;
    // The engine receives 1 or 0.
    std::uint8_t IsTopGift(std::int32_t gift) override;
    // The returned pointer comes straight from the gifts part.
    const char* GetGiftUnit(std::int32_t gift) override;
    void OnRankReset() override;
    // The engine receives 1 or 0.
    std::uint8_t IsMasked(std::int32_t maskKind) override;

  private:
    // A reference, so the adapter cannot be reseated to another room.
    TfrmRoom& room_;
};
