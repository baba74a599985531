/*
 * Turns command-line flags and an INI file into a ServerConfig. ApplySetting is the one place that
 * maps a flag name to a field and checks its range, and both the file reader and the argument
 * parser go through it. ParseServerArgs first checks every flag on a throwaway config. It then
 * applies --data so the default file path is known, reads the file, and finally applies all flags
 * again so they override the file.
 */
#include "ServerConfig.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "common/IniFile.h"

const char* const kServerUsage =
    "usage: ChatRoomServer [--data DIR] [--host ADDRESS] [--hall-port N] [--web-port N]\n"
    "                      [--room-port N] [--media-host ADDRESS] [--media-port N]\n"
    "                      [--config FILE]\n";

std::string ServerConfig::AdvertisedHost() const {
    if (host.empty() || host == "0.0.0.0")
        return "127.0.0.1";
    return host;
}

// An explicit media port wins. Otherwise a room port of 7410 gives 7420, and a room port of 0
// gives 0, meaning any free port.
std::uint16_t ServerConfig::MediaPort() const {
    if (mediaPort)
        return *mediaPort;
    return roomPort ? static_cast<std::uint16_t>(roomPort + 10) : 0;
}

std::string ServerConfig::MediaAdvertisedHost() const {
    const std::string h = MediaHost();
    if (h.empty() || h == "0.0.0.0")
        return "127.0.0.1";
    return h;
}

namespace {

// Parses into a long long so that text such as "-1" is caught by the range check instead of
// wrapping in an unsigned T. from_chars must consume the whole text, so "80x" fails. out is
// written only on success.
template <typename T>
bool ParseNumber(std::string_view text, T& out, T min, T max) {
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size())
        return false;
    if (v < static_cast<long long>(min) || v > static_cast<long long>(max))
        return false;
    out = static_cast<T>(v);
    return true;
}

// One setting by its flag name; false when the value does not fit.
bool ApplySetting(std::string_view name, std::string_view value, ServerConfig& c) {
    // Text settings are stored even when empty, but the false return makes the caller treat an
    // empty value as bad.
    if (name == "data") {
        c.dataDir = std::string(value);
        return !value.empty();
    }
    if (name == "host") {
        c.host = std::string(value);
        return !value.empty();
    }
    // Ports accept 0, the any-free-port value used by tests.
    if (name == "hall-port")
        return ParseNumber<std::uint16_t>(value, c.hallPort, 0, 65535);
    if (name == "web-port")
        return ParseNumber<std::uint16_t>(value, c.webPort, 0, 65535);
    if (name == "room-port")
        return ParseNumber<std::uint16_t>(value, c.roomPort, 0, 65535);
    if (name == "media-host") {
        c.mediaHost = std::string(value);
        return !value.empty();
    }
    // mediaPort is an optional, so the number is parsed into a plain local and stored only after
    // it parses. Any value that is set, even 0, replaces the roomPort + 10 default.
    if (name == "media-port") {
        std::uint16_t port = 0;
        if (!ParseNumber<std::uint16_t>(value, port, 0, 65535))
            return false;
        c.mediaPort = port;
        return true;
    }
    if (name == "max-connections")
        return ParseNumber<std::size_t>(value, c.maxConnections, 1, 100000);
    if (name == "max-bytes-per-connection")
        return ParseNumber<std::size_t>(value, c.maxBytesPerConnection, 1024, 1 << 26);
    if (name == "idle-timeout-ms")
        return ParseNumber<unsigned>(value, c.idleTimeoutMs, 100, 3600000);
    if (name == "connections-per-address")
        return ParseNumber<std::size_t>(value, c.connectionsPerAddress, 1, 100000);
    if (name == "new-connections-per-address")
        return ParseNumber<unsigned>(value, c.newConnectionsPerAddress, 1, 100000);
    if (name == "login-within-ms")
        return ParseNumber<unsigned>(value, c.loginWithinMs, 1000, 3600000);
    if (name == "password-iterations")
        return ParseNumber<unsigned>(value, c.passwordIterations, 1000, 10000000);
    if (name == "visitors-per-minute")
        return ParseNumber<unsigned>(value, c.visitorsPerMinute, 0, 100000);
    // Unknown names fail, so a mistyped flag or file key is reported instead of ignored.
    return false;
}

// The keys read from the file. "data" is not among them, since the file's own default location
// depends on the data folder.
const char* const kFileKeys[] = {"host",
                                 "hall-port",
                                 "web-port",
                                 "room-port",
                                 "media-host",
                                 "media-port",
                                 "max-connections",
                                 "max-bytes-per-connection",
                                 "idle-timeout-ms",
                                 "connections-per-address",
                                 "new-connections-per-address",
                                 "login-within-ms",
                                 "password-iterations",
                                 "visitors-per-minute"};

}  // namespace

// A missing file is not an error. The first bad value stops reading and is returned, and settings
// applied before it stay in config.
std::optional<std::string> ApplyConfigFile(const std::string& path, ServerConfig& config) {
    if (!std::filesystem::exists(path))
        return std::nullopt;
    IniFile ini(path);
    // Keys absent from the "server" section are skipped and keep their current values.
    for (const char* key : kFileKeys) {
        if (!ini.ValueExists("server", key))
            continue;
        std::string value = ini.ReadString("server", key, "");
        if (!ApplySetting(key, value, config))
            return path + ": bad value for " + key + ": " + value;
    }
    return std::nullopt;
}

std::optional<std::string> ParseServerArgs(int argc, const char* const* argv,
                                           ServerConfig& config) {
    std::vector<std::pair<std::string, std::string>> flags;
    std::string configFile;
    // Every option takes exactly one value. A last flag without one, or any argument not starting
    // with "--", ends parsing with the usage text.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Help returns through the error channel too, so the caller prints the usage and stops as
        // it would on an error.
        if (arg == "--help" || arg == "-h")
            return std::string(kServerUsage);
        if (arg.substr(0, 2) != "--" || i + 1 >= argc)
            return "unknown or incomplete option: " + std::string(arg) + "\n" + kServerUsage;
        std::string name(arg.substr(2));
        std::string value = argv[++i];
        if (name == "config") {
            configFile = value;
            continue;
        }
        // Each flag is checked against a throwaway config, so the real one is untouched until the
        // file has been read; only the name and its text are kept.
        ServerConfig probe;
        if (!ApplySetting(name, value, probe))
            return "bad option: --" + name + " " + value + "\n" + kServerUsage;
        flags.emplace_back(name, value);
    }
    // The data folder decides where the default config file is.
    for (const auto& [name, value] : flags)
        if (name == "data")
            ApplySetting(name, value, config);
    // --config replaces the default path. Otherwise the file is "server.ini" under dataDir, as
    // just set by --data or left at its default.
    if (configFile.empty())
        configFile = (std::filesystem::path(config.dataDir) / "server.ini").string();
    if (auto error = ApplyConfigFile(configFile, config))
        return error;
    // Flags go last so they win over the file. All were checked above, so their results are not
    // tested again.
    for (const auto& [name, value] : flags)
        ApplySetting(name, value, config);
    return std::nullopt;
}
