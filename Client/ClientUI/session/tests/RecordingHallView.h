// A hall session view that records what the session told it, for the
// session's unit and end-to-end tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/HallSession.h"

struct RecordingHallView : IHallSessionView {
    std::string account = "10001", password = "pw";
    std::vector<std::string> events;
    std::optional<THallUser> accepted;
    std::string AccountText() const override { return account; }
    std::string PasswordText() const override { return password; }
    void ShowLoginError(const std::string& text) override { events.push_back("error:" + text); }
    void CompleteLogin(int outcome) override {
        events.push_back("complete:" + std::to_string(outcome));
    }
    void VersionMismatch() override { events.push_back("mismatch"); }
    void LoginAccepted(const THallUser& user) override {
        events.push_back("accepted");
        accepted = user;
    }
};
