// Another client in a room, without windows: an engine of its own that
// enters, chats, takes a mic and gives what a tool tells it to. The
// screenshot and try-out tools fill rooms with these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "av/AVCtrl2_TLB.h"
#include "common/Cipher.h"
#include "common/GbkText.h"
#include "common/NetUtils.h"
#include "engine/ClientEngineHelper.h"
#include "modules/QuietViewSink.h"

// Another client in the same room: its engine reports to a sink that only
// remembers whether it got in, and once on the mic it publishes as a room
// window's own frame would (its generated picture, without a camera).
class TVisitor : public TQuietViewSink {
  public:
    TVisitor(std::int32_t number, std::string password)
        : number_(number), password_(std::move(password)) {}

    bool Enter(std::int32_t roomId, const std::vector<std::string>& servers) {
        if (!helper_.CreateInstance())
            return false;
        helper_.Engine->SetViewSink(this);
        helper_.Engine->ClearServers();
        for (const std::string& s : servers)
            helper_.Engine->AddServer(static_cast<std::uint32_t>(std::stoul(s)));
        helper_.Engine->EnterRoom(roomId, number_, "", Md5Hex(password_).c_str(), 0, 0, 0);
        return true;
    }
    IClientEngine* Engine() const { return entered_ ? helper_.Engine : nullptr; }
    std::int32_t Number() const { return number_; }
    // The gifts given to this client so far: (gift id, count).
    const std::vector<std::pair<std::int32_t, std::int32_t>>& Received() const { return received_; }
    void Leave() {
        if (helper_.Engine)
            helper_.Engine->LeaveRoom();
    }

    void OnRoomEntered(const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::uint16_t, std::int32_t) override {
        entered_ = true;
    }
    void OnEnterFailed(const char* text) override {
        std::fprintf(stderr, "visitor %d refused: %s\n", number_, GbkToUtf8(text).c_str());
    }
    void OnVideoOpen(std::uint8_t self, std::int32_t, const char*, std::uint16_t, std::uint16_t,
                     std::int16_t, std::uint16_t, std::int32_t address, std::int32_t,
                     std::uint16_t port) override {
        if (!self || camera_)
            return;
        camera_ = std::make_unique<TAVEngine2>();
        camera_->SetTuningA(2500);
        camera_->SetTuningB(2500);
        camera_->SetIdentity(std::uint32_t(number_), std::uint32_t(number_));
        camera_->StartAV(IpToText(std::uint32_t(address)), port, 100, true);
    }
    void OnDisconnected(const char*, std::int32_t) override { entered_ = false; }
    void OnGiftRecord(std::int32_t, std::int32_t receiver, const char*, const char*,
                      std::int32_t gift, std::int32_t, std::int32_t count, const char*,
                      std::int32_t, std::int32_t) override {
        if (receiver == number_)
            received_.push_back({gift, count});
    }

  private:
    std::int32_t number_;
    std::string password_;
    bool entered_ = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> received_;
    TClientEngineHelper helper_;
    std::unique_ptr<TAVEngine2> camera_;
};
