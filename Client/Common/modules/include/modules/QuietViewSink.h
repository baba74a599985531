// A view sink that takes every room event and does nothing with it: the base
// for programs that drive engines without a room window (load tools,
// scripted try-outs), which override only the events they watch. Not
// reference counted: its owner keeps it alive while an engine holds it.
#pragma once

#include "modules/ClientViewSinkInf.h"

class TQuietViewSink : public IClientViewSink {
  public:
    long QueryInterface(const TGuid&, void** object) override {
        *object = nullptr;
        return kE_NOINTERFACE;
    }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    void OnMessage(const char*, std::uint8_t, std::uint16_t) override {}
    void OnRoomEntered(const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::uint16_t, std::int32_t) override {}
    void OnBalance(std::int32_t, std::int32_t) override {}
    void OnEnterFailed(const char*) override {}
    void OnRollingTip(const char*, std::uint16_t) override {}
    void OnRoomNote(const char*) override {}
    void OnHorn(const char*) override {}
    void OnUserEnter(std::int32_t, const char*, std::uint16_t, std::uint16_t, std::uint16_t,
                     std::uint16_t, std::int16_t, std::uint8_t, std::uint8_t, std::uint8_t,
                     std::int32_t) override {}
    void OnUserLeave(std::int32_t) override {}
    void OnUserMic(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int16_t) override {}
    void OnUserRole(std::int32_t, std::uint16_t) override {}
    void OnUserChanged(std::int32_t, const char*, std::uint16_t) override {}
    void OnUserDetails(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void OnRoomName(std::int32_t, const char*) override {}
    void OnVideoOpen(std::uint8_t, std::int32_t, const char*, std::uint16_t, std::uint16_t,
                     std::int16_t, std::uint16_t, std::int32_t, std::int32_t,
                     std::uint16_t) override {}
    void OnVideoClose(std::int32_t, std::uint16_t) override {}
    void OnPrivateMicCut(std::int32_t, const char*) override {}
    void OnDisconnected(const char*, std::int32_t) override {}
    void OnChatToMe(std::int32_t, const char*, std::int32_t) override {}
    void OnColorWord(const char*, const char*, const char*, std::int32_t, std::int32_t,
                     std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::int32_t,
                     std::int32_t) override {}
    void OnUserBanChat(std::int32_t, std::int32_t, std::uint8_t) override {}
    void OnGiftRecord(std::int32_t, std::int32_t, const char*, const char*, std::int32_t,
                      std::int32_t, std::int32_t, const char*, std::int32_t,
                      std::int32_t) override {}
    void OnPrivateMicViewer(std::int32_t, const char*, std::uint16_t, std::uint16_t,
                            std::uint16_t) override {}
    void OnUserSeal(std::int32_t, std::int32_t) override {}
    void OnShake() override {}
    std::uint8_t IsTopGift(std::int32_t) override { return 0; }
    const char* GetGiftUnit(std::int32_t) override { return ""; }
    void OnRankReset() override {}
    std::uint8_t IsMasked(std::int32_t) override { return 0; }
};
