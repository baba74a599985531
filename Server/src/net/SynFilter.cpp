#include "net/SynFilter.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace net {

bool SynFilter::Block(std::uint32_t ipv4, Clock::time_point until) {
    auto [at, fresh] = until_.try_emplace(ipv4, until);
    if (!fresh) {
        at->second = std::max(at->second, until);
        return true;
    }
    if (until_.size() > kMaxBlocked) {
        auto first = std::min_element(until_.begin(), until_.end(),
                                      [](auto& a, auto& b) { return a.second < b.second; });
        until_.erase(first);
    }
    return Apply();
}

bool SynFilter::Expire(Clock::time_point now) {
    if (std::erase_if(until_, [&](const auto& kv) { return kv.second <= now; }))
        Apply();
    return !until_.empty();
}

bool SynFilter::Apply() {
    if (until_.empty()) {
        int unused = 0;  // the kernel wants an int's length, and ignores it
        return ::setsockopt(fd_, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused) == 0;
    }
    // A = the packet's IPv4 source; each blocked address jumps to "drop".
    // Segments of accepted connections pass this too (they carry a copy of
    // the filter as it was when they were accepted), from their peer only.
    const auto n = static_cast<std::uint8_t>(until_.size());
    std::vector<sock_filter> code;
    code.push_back(
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF + 12)));
    std::uint8_t i = 0;
    for (auto& [address, until] : until_) {
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(address),
                                static_cast<std::uint8_t>(n - i), 0));
        ++i;
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu));  // keep
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));            // drop
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return ::setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

}  // namespace net
