/*
 * Runs a login benchmark against a chat server. RunService starts a server with a temporary data
 * directory, imports generated accounts that all share one password hash, writes the hall and room
 * ports to a pipe, and serves until SIGTERM. HallLogins opens many concurrent hall connections,
 * one login per connection, and counts accepted, refused and failed attempts along with the
 * elapsed seconds. Accounts are imported before the ports are written, so a caller that waits for
 * the pipe can start logging in at once.
 */
#include "EntryStorm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "ChatServer.h"
#include "LoadAccounts.h"
#include "PasswordHash.h"
#include "common/Framing.h"
#include "common/HallProtocol.h"
#include "storage/Storage.h"

namespace storm {

void RunService(int users, std::int32_t firstUser, const std::string& digest, unsigned iterations,
                int portPipe) {
    auto dir = std::filesystem::temp_directory_path() / ("roomstorm-" + std::to_string(getpid()));
    ServerConfig config;
    config.dataDir = dir.string();
    // The real ports are read back after Start through HallPort and RoomPort.
    config.hallPort = config.webPort = config.roomPort = 0;
    config.passwordIterations = iterations;
    // Every user comes from loopback here.
    config.connectionsPerAddress = 0;
    config.newConnectionsPerAddress = 0;
    ChatServer server(config);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "service: %s\n", error.c_str());
        std::_Exit(1);
    }
    // The hash is computed once and reused for every imported account, so each user logs in with
    // the same digest.
    const std::string hash = HashPassword(digest, iterations);
    server.Db().Accounts().ImportAccounts(LoadAccounts(firstUser, users, hash));
    std::uint16_t ports[2] = {server.HallPort(), server.RoomPort()};
    // The two ports are written as raw uint16 values in host order, four bytes in all. A short
    // write ends the process with status 1.
    if (write(portPipe, ports, sizeof ports) != sizeof ports)
        std::_Exit(1);
    close(portPipe);
    // The load tool may ask its service about its heap; this one does not tell.
    std::signal(SIGUSR1, SIG_IGN);
    asio::signal_set stop(server.Io(), SIGTERM);
    // Stopping the server makes Run return, after which the temporary directory is removed.
    stop.async_wait([&](const asio::error_code&, int) { server.Stop(); });
    server.Run();
    std::filesystem::remove_all(dir);
    // _Exit ends the process without running destructors or atexit handlers.
    std::_Exit(0);
}

namespace {

// None covers socket, connect or send failure, a poll timeout, a closed or failed read, and a
// frame the decoder rejects.
enum class Answer { Ok, Refused, None };

// One login on a connection of its own, as the client's hall socket makes it.
Answer LoginOnce(std::uint16_t port, std::int32_t number, const std::string& digest) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return Answer::None;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Answer answer = Answer::None;
    std::string frame =
        EncodeFrame(RecordBytes(MakeLoginRequest(std::to_string(number), digest, "", "", 0)));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(frame.size())) {
        FrameDecoder frames(kHallMaxRecordSize);
        pollfd p{fd, POLLIN, 0};
        char buffer[2048];
        // Each wait lasts up to 60 s, and the loop ends at the first complete record.
        while (answer == Answer::None && ::poll(&p, 1, 60000) == 1) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !frames.Feed(buffer, static_cast<std::size_t>(n)))
                break;
            if (auto record = frames.Next()) {
                auto reply = DecodeLoginReply(*record);
                // Only a decoded reply carrying the requested user number counts as Ok. An
                // undecodable reply or a different number counts as Refused.
                answer = reply && reply->UserNumber.Get() == number ? Answer::Ok : Answer::Refused;
            }
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace

Logins HallLogins(std::uint16_t hallPort, std::int32_t first, int count, const std::string& digest,
                  int parallel) {
    std::atomic<int> next{0}, ok{0}, refused{0}, failed{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < parallel; ++t)
        threads.emplace_back([&] {
            // The shared atomic counter hands each index in [0, count) to exactly one thread. With
            // parallel 0, no logins run and every count is zero.
            for (int i = next++; i < count; i = next++) {
                switch (LoginOnce(hallPort, first + i, digest)) {
                    case Answer::Ok:
                        ++ok;
                        break;
                    case Answer::Refused:
                        ++refused;
                        break;
                    case Answer::None:
                        ++failed;
                        break;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    // The elapsed time includes thread startup and joining.
    return {ok, refused, failed,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

}  // namespace storm
