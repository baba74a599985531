#include "foundation/UserPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/AppPaths.h"
#include "foundation/Globals.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderName = "ChatRoom/";

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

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

std::string Base(std::string_view xdg, std::string_view home, std::string_view fallback) {
    std::string base = !xdg.empty() && xdg.front() == '/'
                           ? std::string(xdg)
                           : WithSlash(std::string(home)) + std::string(fallback);
    return WithSlash(std::move(base)) + std::string(kFolderName);
}

// The kind's folder is made on first use; a file the installation ships and
// the user has no copy of becomes his copy, writable by him.
void SeedFromProgram(const std::string& userFile, const std::string& shipped) {
    std::error_code ec;
    if (fs::exists(userFile, ec) || !fs::is_regular_file(shipped, ec)) {
        return;
    }
    fs::create_directories(fs::path(userFile).parent_path(), ec);
    if (!fs::copy_file(shipped, userFile, ec)) {
        return;
    }
    fs::permissions(userFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    ec);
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

TUserPaths::TUserPaths(std::string programFolder, bool programFolderWritable, TXdgFolders xdg)
    : program_(WithSlash(std::move(programFolder))),
      writable_(programFolderWritable),
      xdg_(std::move(xdg)) {}

TUserPaths TUserPaths::Current() {
    std::string folder = AppDir.empty() ? ProgramFolder() : AppDir;
    const bool writable = !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
    return TUserPaths(std::move(folder), writable, TXdgFolders::FromEnvironment());
}

const std::string& TUserPaths::Folder(TUserFileKind kind) const {
    if (writable_) {
        return program_;
    }
    switch (kind) {
        case TUserFileKind::Data:
            return xdg_.Data;
        case TUserFileKind::State:
            return xdg_.State;
        case TUserFileKind::Config:
            break;
    }
    return xdg_.Config;
}

std::string TUserPaths::Path(TUserFileKind kind, std::string_view relative) const {
    const std::string& folder = Folder(kind);
    if (writable_) {
        return ResolvePathUnder(folder, relative);
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string path = ResolvePathUnder(folder, relative);
    if (!relative.empty() && relative.back() != '/' && relative.back() != '\\') {
        SeedFromProgram(path, ResolvePathUnder(program_, relative));
    }
    return path;
}

std::string TUserPaths::DeploymentFile(std::string_view relative) const {
    if (!writable_) {
        std::string own = ResolvePathUnder(xdg_.Config, relative);
        std::error_code ec;
        if (fs::is_regular_file(own, ec)) {
            return own;
        }
    }
    return ResolvePathUnder(program_, relative);
}

std::string TUserPaths::RegistryFile() const {
    return xdg_.Config + "registry.ini";
}

std::string UserDataPath(std::string_view relative) {
    return TUserPaths::Current().Path(TUserFileKind::Data, relative);
}

std::string UserStatePath(std::string_view relative) {
    return TUserPaths::Current().Path(TUserFileKind::State, relative);
}

std::string UserConfigPath(std::string_view relative) {
    return TUserPaths::Current().Path(TUserFileKind::Config, relative);
}

std::string DeploymentFilePath(std::string_view relative) {
    return TUserPaths::Current().DeploymentFile(relative);
}
