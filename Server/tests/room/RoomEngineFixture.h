// A room service and engines of the real module entering it, with matchers
// for the events the engines report.
#pragma once

#include "RoomHarness.h"

inline auto Named(const std::string& name, std::function<bool(const Event&)> more = {}) {
    return [name, more](const Event& e) { return e.name == name && (!more || more(e)); };
}
inline auto Line(int isPublic, int kind, const std::string& gbk) {
    return [=](const Event& e) {
        return e.name == "OnMessage" && e.n[0] == isPublic && e.n[1] == kind && e.Has(gbk);
    };
}

class RoomEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(service.Ok());
    }
    std::unique_ptr<Client> In(std::int32_t room, Account a) {
        auto c = std::make_unique<Client>(service.Port());
        EXPECT_TRUE(c->EnterAndWait(room, a)) << a.id;
        return c;
    }
    RoomHarness service;
};
