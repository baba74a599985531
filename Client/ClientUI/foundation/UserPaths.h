// Where the program keeps what it writes. A writable program folder (the
// development build, a copied folder) keeps everything beside the program, as
// it always did. An installed program folder is read-only: then profiles,
// replies, captures and downloads go to the user's XDG data folder, logs to
// the state folder and settings to the config folder, each under "ChatRoom/"
// (the rule of common/UserFolders.h), and files the installation ships serve
// only as read-only defaults.
#pragma once

#include <string>
#include <string_view>

#include "common/UserFolders.h"

class TUserPaths {
  public:
    // `programFolder` ends in "/" (it is added when missing).
    TUserPaths(std::string programFolder, bool programFolderWritable, TXdgFolders xdg);

    // Over AppDir (the program folder when AppDir is not set yet), whether the
    // process may write there, and the process environment. Cheap enough to
    // build for every file the program opens.
    static TUserPaths Current();

    // True when the program writes beside itself (the development layout).
    bool InProgramFolder() const { return writable_; }
    // The folder files of `kind` live in, ending in "/".
    const std::string& Folder(TUserFileKind kind) const;

    // Where the file or folder `relative` (backslash or slash separated, GBK)
    // of `kind` is read and written, resolved like AppPath. In the installed
    // layout the kind's folder is created, and a file the user has no copy of
    // yet but the installation ships is copied from the program folder first,
    // so the shipped file is the default and the user's changes stay his.
    std::string Path(TUserFileKind kind, std::string_view relative) const;

    // A deployment file the user may replace without touching the
    // installation (the hall server list, the debug room entry): his copy in
    // the config folder when there is one, else the program folder's.
    std::string DeploymentFile(std::string_view relative) const;

    // The registry stand-in: always the user's own config folder, whatever
    // the layout, since the registry key it replaces belongs to the user.
    std::string RegistryFile() const;

  private:
    std::string program_;
    bool writable_;
    TXdgFolders xdg_;
};

// TUserPaths::Current().Path(...) for each kind.
std::string UserDataPath(std::string_view relative);
std::string UserStatePath(std::string_view relative);
std::string UserConfigPath(std::string_view relative);
// TUserPaths::Current().DeploymentFile(relative).
std::string DeploymentFilePath(std::string_view relative);
