/*
 * Picks the folder for per-user files of a given kind. It uses the program's own folder when the
 * process may write there; otherwise it uses an XDG-style base folder for data, state or config
 * with "ChatRoom/" appended. TXdgFolders::Under builds all three folders from explicit inputs,
 * while FromEnvironment feeds it the home folder and the three XDG_*_HOME variables. Folders
 * returned by UserFolderOf always end in a slash, so file names can be appended directly.
 */
#include "common/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kFolderName = "ChatRoom/";

// An empty folder stays empty instead of becoming "/". So Under with an empty home yields a
// relative path such as ".local/share/ChatRoom/".
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// An unset variable and an empty one both give an empty string, and every caller treats them the
// same.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
    if (std::string home = Env("HOME"); !home.empty()) {
        return home;
    }
    // Services and some launchers start programs without $HOME.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

// An XDG value is used only when it is absolute, so a relative value counts as unset. For example,
// xdg "" with home "/home/u" gives "/home/u/.local/share/ChatRoom/", while xdg "/x" gives
// "/x/ChatRoom/".
std::string Base(std::string_view xdg, std::string_view home, std::string_view fallback) {
    std::string base = !xdg.empty() && xdg.front() == '/'
                           ? std::string(xdg)
                           : WithSlash(std::string(home)) + std::string(fallback);
    return WithSlash(std::move(base)) + std::string(kFolderName);
}

}  // namespace

TXdgFolders TXdgFolders::Under(std::string_view home, std::string_view xdgData,
                               std::string_view xdgState, std::string_view xdgConfig) {
    return {Base(xdgData, home, ".local/share"), Base(xdgState, home, ".local/state"),
            Base(xdgConfig, home, ".config")};
}

TXdgFolders TXdgFolders::FromEnvironment() {
    return Under(HomeFolder(), Env("XDG_DATA_HOME"), Env("XDG_STATE_HOME"), Env("XDG_CONFIG_HOME"));
}

// Config is returned after the switch, so any value outside the three enumerators also gets the
// config folder and the function always returns a reference.
const std::string& TXdgFolders::Of(TUserFileKind kind) const {
    switch (kind) {
        case TUserFileKind::Data:
            return Data;
        case TUserFileKind::State:
            return State;
        case TUserFileKind::Config:
            break;
    }
    return Config;
}

bool MayWriteFolder(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

// The writability check happens on each call, and the environment is read again each time the
// program folder is not writable.
std::string UserFolderOf(TUserFileKind kind, const std::string& programFolder) {
    if (MayWriteFolder(programFolder)) {
        return WithSlash(programFolder);
    }
    return TXdgFolders::FromEnvironment().Of(kind);
}
