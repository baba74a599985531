/*
 * Decides where the program's per-user files live. A TUserPaths holds the program folder (ending
 * in "/"), whether that folder is writable, and the XDG folders, and Current() builds one afresh
 * from AppDir and the environment. In the writable layout every kind resolves beside the program.
 * Otherwise Path creates the kind's XDG folder and seeds a shipped file into it once as the user's
 * starting copy. DeploymentFile prefers the user's config copy only in the installed layout, while
 * RegistryFile always uses the config folder.
 */
#include "foundation/UserPaths.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/AppPaths.h"
#include "foundation/Globals.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The kind's folder is made on first use; a file the installation ships and
// the user has no copy of becomes his copy, writable by him.
void SeedFromProgram(const std::string& userFile, const std::string& shipped) {
    std::error_code ec;
    // An existing user copy is never overwritten, and a missing or non-regular shipped file copies
    // nothing. Errors go into ec, so the caller may get a path that does not exist.
    if (fs::exists(userFile, ec) || !fs::is_regular_file(shipped, ec)) {
        return;
    }
    fs::create_directories(fs::path(userFile).parent_path(), ec);
    if (!fs::copy_file(shipped, userFile, ec)) {
        return;
    }
    // The copy keeps the installation's mode, which may be read-only, so owner read and write are
    // added to it.
    fs::permissions(userFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    ec);
}

}  // namespace

TUserPaths::TUserPaths(std::string programFolder, bool programFolderWritable, TXdgFolders xdg)
    : program_(WithSlash(std::move(programFolder))),
      writable_(programFolderWritable),
      xdg_(std::move(xdg)) {}

TUserPaths TUserPaths::Current() {
    std::string folder = AppDir.empty() ? ProgramFolder() : AppDir;
    const bool writable = MayWriteFolder(folder);
    return TUserPaths(std::move(folder), writable, TXdgFolders::FromEnvironment());
}

const std::string& TUserPaths::Folder(TUserFileKind kind) const {
    return writable_ ? program_ : xdg_.Of(kind);
}

std::string TUserPaths::Path(TUserFileKind kind, std::string_view relative) const {
    const std::string& folder = Folder(kind);
    // Writable layout: no folder is created and nothing is seeded.
    if (writable_) {
        return ResolvePathUnder(folder, relative);
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string path = ResolvePathUnder(folder, relative);
    // A trailing separator names a folder, which is never seeded. For example "Filter.txt" may be
    // copied in, but "Users/" only gets the kind's folder created.
    if (!relative.empty() && relative.back() != '/' && relative.back() != '\\') {
        SeedFromProgram(path, ResolvePathUnder(program_, relative));
    }
    return path;
}

std::string TUserPaths::DeploymentFile(std::string_view relative) const {
    // In the writable layout the config folder is never consulted.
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
    // Plain concatenation: no folder is created here.
    return xdg_.Config + "registry.ini";
}

// Each call rebuilds TUserPaths, so a change of AppDir or of the environment counts at once.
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
