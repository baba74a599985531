/*
 * Keeps per-account profiles in Users/<account>/Config.dat under the user data folder, the last
 * login name in lastlogin.dat, the hall servers from loginsl.dat and two settings in a registry
 * file. ListProfiles, LoadProfile and SaveProfileAfterLogin check each name with
 * IsPlainAccountName before using it as a path part. LoadProfile fills the global UserFonts and
 * returns the remembered password. SaveProfileAfterLogin creates the profile on first login, seals
 * or clears the password, then calls the hook set by SetProfileSavedHook.
 */
#include "foundation/ProfileStore.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/Cipher.h"
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/TextUtils.h"
#include "foundation/AppPaths.h"
#include "foundation/Globals.h"
#include "foundation/UserPaths.h"

namespace fs = std::filesystem;

namespace {

// Used as an INI section name in the registry file, backslashes included.
constexpr std::string_view kRegistrySection = "Software\\ChatRoom";

// A function-local static, so the hook exists before any caller uses it. While it is empty, no
// call is made.
std::function<void(const std::string&)>& ProfileSavedHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// While this is empty, TUserPaths decides the registry file.
std::string& RegistryOverride() {
    static std::string path;
    return path;
}

// The error_code overload: an error counts as absent and nothing throws.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

// Errors are ignored; a later open in a missing folder simply fails.
void MakeFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
}

// The Users folder is made on every call.
std::string UsersFolder() {
    std::string users = UserDataPath("Users");
    MakeFolders(users);
    return users;
}

// The folder part of a path built by this unit (always "/"-separated).
std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// A GBK lead byte takes the next byte as its trail, so bytes 0xD7 0x5C form one character and do
// not count as a backslash. "a/b", ".", ".." and empty text are rejected.
bool IsPlainAccountName(std::string_view account) {
    if (account.empty() || account == "." || account == "..") {
        return false;
    }
    for (std::size_t i = 0; i < account.size(); ++i) {
        const auto c = static_cast<unsigned char>(account[i]);
        if (c == 0) {
            return false;
        }
        if (IsGbkLeadByte(c) && i + 1 < account.size()) {
            // A trail byte may be 0x5C without being a separator.
            if (account[i + 1] == '\0') {
                return false;
            }
            ++i;
        } else if (c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

// Does not check the name; callers do.
std::string ProfilePath(std::string_view account) {
    return UserDataPath("Users/" + std::string(account) + "/Config.dat");
}

std::vector<std::string> ListProfiles() {
    const std::string users = UsersFolder();
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(users), ec);
    // increment(ec) ends the loop on an error, keeping the names found so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsPlainAccountName(name)) {
            continue;
        }
        const std::string config = ResolvePathUnder(users, name + "/Config.dat");
        if (!Exists(config)) {
            continue;
        }
        // Guest profiles are left out. A profile with no type reads as "0".
        if (IniFile(config).ReadString("user", "type", "0") == "guest") {
            continue;
        }
        names.push_back(std::move(name));
    }
    // The order a Windows folder listing gives: by name, ignoring case.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = ToLowerAscii(a);
        const std::string lb = ToLowerAscii(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

// The name is trimmed before it is checked. Missing font keys fall back to the default text.
std::optional<TProfileLogin> LoadProfile(std::string_view account) {
    const std::string name = TrimBlanks(account);
    if (!IsPlainAccountName(name)) {
        return std::nullopt;
    }
    const std::string path = ProfilePath(name);
    if (!Exists(path)) {
        return std::nullopt;
    }
    const IniFile ini(path);
    const std::string& def = DefaultFontText();
    UserFonts.Chat = ini.ReadString("Font", "Chat", def);
    UserFonts.Laba = ini.ReadString("Font", "Laba", def);
    UserFonts.RoomNotice = ini.ReadString("Font", "RoomNotice", def);
    UserFonts.SystemNotice = ini.ReadString("Font", "SystemNotice", def);

    TProfileLogin login;
    // A password is returned only when isp is "1" and the sealed text is not empty.
    if (ini.ReadString("user", "isp", "0") == "1") {
        const std::string sealed = ini.ReadString("user", "path", "");
        if (!sealed.empty()) {
            login.Password = TrimBlanks(OpenSealedText(sealed, kPasswordKey, KeyKind::Aes128));
            login.Remember = true;
        }
    }
    return login;
}

void SaveProfileAfterLogin(std::string_view account, std::string_view password, bool remember,
                           bool visitor) {
    const std::string name = TrimBlanks(account);
    // The Users folder is made even when the name is then rejected.
    UsersFolder();
    if (!IsPlainAccountName(name)) {
        return;
    }
    // The last user is recorded before the profile is created.
    IniFile(UserDataPath("lastlogin.dat")).WriteString("lastuser", "userid", name);

    const std::string path = ProfilePath(name);
    // The new profile gets an empty password and the default text under three keys of section
    // "font".
    if (!Exists(path)) {
        // First login on this machine (or a folder left without its profile).
        MakeFolders(ParentOf(path));
        IniFile created(path);
        created.WriteString("user", "path", "");
        for (const char* key : {"roomfont", "labafont", "notifyfont"}) {
            created.WriteString("font", key, DefaultFontText());
        }
    }
    // Checked again because the writes above may have failed to create the file.
    if (Exists(path)) {
        IniFile ini(path);
        // Only ever sets guest; a profile already marked guest is never changed back.
        if (visitor) {
            ini.WriteString("user", "type", "guest");
        }
        // Remember stores the sealed password with isp "1"; otherwise both are cleared.
        if (remember) {
            ini.WriteString("user", "path", SealText(password, kPasswordKey, KeyKind::Aes128));
            ini.WriteString("user", "isp", "1");
        } else {
            ini.WriteString("user", "path", "");
            ini.WriteString("user", "isp", "0");
        }
    }
    // Called with the path even when the file could not be created; only a rejected name skips it.
    if (const auto& hook = ProfileSavedHook()) {
        hook(path);
    }
}

void SetProfileSavedHook(std::function<void(const std::string& configPath)> hook) {
    ProfileSavedHook() = std::move(hook);
}

std::string ReadLastUser() {
    return IniFile(UserDataPath("lastlogin.dat")).ReadString("lastuser", "userid", "");
}

THallServers ReadHallServers() {
    const IniFile ini(DeploymentFilePath("loginsl.dat"));
    THallServers servers;
    // The count is clamped to the range 0 to kMaxHallServers. Keys Server1 to ServerN are read,
    // and a missing key adds empty text, so Hosts always holds Count entries.
    servers.Count = std::clamp(ini.ReadInteger("server", "ServerCount", 0), 0, kMaxHallServers);
    servers.Port = ini.ReadInteger("server", "ServerPort", kDefaultHallPort);
    servers.Hosts.reserve(static_cast<std::size_t>(servers.Count));
    for (int i = 1; i <= servers.Count; ++i) {
        servers.Hosts.push_back(ini.ReadString("server", "Server" + std::to_string(i), ""));
    }
    servers.PromotionId = ini.ReadInteger("Other", "PromotionID", 0);
    return servers;
}

std::string RegistryPath() {
    if (!RegistryOverride().empty()) {
        return RegistryOverride();
    }
    return TUserPaths::Current().RegistryFile();
}

void SetRegistryPathForTests(std::string path) {
    RegistryOverride() = std::move(path);
}

namespace {

IniFile OpenRegistry() {
    std::string path = RegistryPath();
    // Makes the file's folder each time, so a write can create the file.
    MakeFolders(ParentOf(path));
    return IniFile(std::move(path));
}

}  // namespace

// A missing NetType is written as 0, so the key exists after the first read.
int ReadNetType() {
    IniFile reg = OpenRegistry();
    if (reg.ValueExists(kRegistrySection, "NetType")) {
        return reg.ReadInteger(kRegistrySection, "NetType", 0);
    }
    reg.WriteInteger(kRegistrySection, "NetType", 0);
    return 0;
}

void WriteNetType(int netType) {
    OpenRegistry().WriteInteger(kRegistrySection, "NetType", netType);
}

// Unlike ReadNetType, writes nothing when the key is missing.
int ReadVideoDrvIndex() {
    return OpenRegistry().ReadInteger(kRegistrySection, "VideoDrvIndex", 0);
}

void WriteVideoDrvIndex(int index) {
    OpenRegistry().WriteInteger(kRegistrySection, "VideoDrvIndex", index);
}
