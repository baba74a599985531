// The service under attack, as its own process: the real binary started on
// free ports with a data folder of its own, its memory and open files read
// from /proc, so what it keeps after an attack is its own and not the check's.
#pragma once

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>

namespace abuse {

struct Ports {
    std::uint16_t hall = 0, web = 0, room = 0;
};

class Service {
  public:
    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service() { Stop(); }

    // Starts `binary` on any free ports; false with `error` set when it does
    // not say it started within ten seconds.
    bool Start(const std::string& binary, const std::filesystem::path& dir, std::string* error) {
        std::filesystem::create_directories(dir);
        log_ = dir / "server.log";
        pid_ = ::fork();
        if (pid_ < 0) {
            *error = "fork failed";
            return false;
        }
        if (pid_ == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            std::string data = dir.string();
            ::execl(binary.c_str(), binary.c_str(), "--data", data.c_str(), "--hall-port", "0",
                    "--web-port", "0", "--room-port", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (ReadPorts())
                return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                *error = binary + " ended at start (status " + std::to_string(status) + ")";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *error = binary + " did not start in time";
        return false;
    }

    void Stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

    bool Running() {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    const Ports& Port() const { return ports_; }

    // Resident memory in KiB (VmRSS), 0 when unreadable.
    std::size_t RssKib() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stoul(line.substr(6));
        return 0;
    }
    std::size_t OpenFiles() const {
        std::size_t n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid_) + "/fd", ec),
             end;
             !ec && it != end; it.increment(ec))
            ++n;
        return n;
    }

    // The service's TCP connections whose peer is the IPv4 address `peer`:
    // its descriptors' socket inodes matched against the connection table.
    std::size_t ConnectionsFrom(const char* peer) const {
        std::unordered_set<std::string> inodes;
        std::error_code ec;
        const std::string proc = "/proc/" + std::to_string(pid_);
        for (std::filesystem::directory_iterator it(proc + "/fd", ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string target = std::filesystem::read_symlink(it->path(), ec).string();
            if (!ec && target.rfind("socket:[", 0) == 0)
                inodes.insert(target.substr(8, target.size() - 9));
        }
        in_addr address{};
        ::inet_pton(AF_INET, peer, &address);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", address.s_addr);
        std::ifstream table(proc + "/net/tcp");
        std::string line;
        std::getline(table, line);  // the heading
        std::size_t n = 0;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, skip, inode;
            fields >> slot >> local >> remote;
            for (int i = 0; i < 6; ++i)
                fields >> skip;
            fields >> inode;
            if (remote.rfind(hex, 0) == 0 && inodes.count(inode))
                ++n;
        }
        return n;
    }

  private:
    // The log's start line: "started: hall H:P, web P, room P, ...".
    bool ReadPorts() {
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) {
            auto at = line.find("started: hall ");
            if (at == std::string::npos)
                continue;
            auto number = [&](const char* label) -> std::uint16_t {
                auto p = line.find(label, at);
                if (p == std::string::npos)
                    return 0;
                p += std::char_traits<char>::length(label);
                if (line[p - 1] != ':' && line.find(':', p) < line.find(',', p))
                    p = line.find(':', p) + 1;
                return static_cast<std::uint16_t>(std::stoul(line.substr(p)));
            };
            ports_ = {number("hall "), number("web "), number("room ")};
            return ports_.hall && ports_.web && ports_.room;
        }
        return false;
    }

    pid_t pid_ = -1;
    std::filesystem::path log_;
    Ports ports_;
};

}  // namespace abuse
