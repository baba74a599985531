// Which folder a program keeps the files it writes in. A program folder the
// process may write to (the development build, a copied folder) keeps them
// beside the program; an installed, read-only one sends each kind to the
// user's XDG folder of that kind, under "ChatRoom/". The client and the
// modules it loads decide through this one rule, so they meet in one place.
#pragma once

#include <string>
#include <string_view>

enum class TUserFileKind {
    Data,    // profiles (Users/), lastlogin.dat, Reply.dat, captures, downloads
    State,   // Log/
    Config,  // AVSet.ini, the user's own copies of deployment files
};

// The user's XDG base folders for this program, each ending in "ChatRoom/".
struct TXdgFolders {
    std::string Data;
    std::string State;
    std::string Config;

    // $XDG_DATA_HOME, $XDG_STATE_HOME and $XDG_CONFIG_HOME when they hold an
    // absolute path (the XDG rule: a relative one is ignored), else
    // ~/.local/share, ~/.local/state and ~/.config. The home folder is $HOME,
    // or the password database's entry when $HOME is unset or empty.
    static TXdgFolders FromEnvironment();
    static TXdgFolders Under(std::string_view home, std::string_view xdgData,
                             std::string_view xdgState, std::string_view xdgConfig);

    const std::string& Of(TUserFileKind kind) const;
};

// True when the process may write to `folder`.
bool MayWriteFolder(const std::string& folder);

// The folder, ending in "/", where the program in `programFolder` keeps files
// of `kind`: the program folder itself when the process may write there, else
// the user's XDG folder of that kind.
std::string UserFolderOf(TUserFileKind kind, const std::string& programFolder);
