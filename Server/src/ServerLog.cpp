/*
 * A mutex-guarded log writer. Write and WriteLimited both end in WriteLocked, which stamps the
 * line, rotates the file when it would grow past maxBytes_, then writes and flushes to the file
 * and, if asked, to stderr. WriteLimited keeps one window per key and counts the lines dropped
 * inside it. ForgetQuietKeysLocked reports the counts of windows that have ended and removes them.
 */
#include "ServerLog.h"

#include <ctime>
#include <filesystem>
#include <vector>

namespace {

// Keys kept before quiet ones are forgotten (an attack from many addresses
// must not grow the table without bound).
constexpr std::size_t kMaxKeys = 4096;

// Local time to the millisecond, ending in a space so the line text follows directly.
std::string Stamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    return stamp;
}

std::string DroppedNote(std::uint64_t dropped) {
    return " (" + std::to_string(dropped) + " more like it not logged)";
}

}  // namespace

ServerLog::~ServerLog() {
    std::lock_guard lock(mutex_);
    // time_point::max() makes every window count as quiet, so all pending drop counts are written
    // before the file closes.
    ForgetQuietKeysLocked(Clock::time_point::max());
    if (file_)
        std::fclose(file_);
}

bool ServerLog::Open(const std::string& path, bool echoToStderr) {
    std::lock_guard lock(mutex_);
    echo_ = echoToStderr;
    if (file_)
        std::fclose(file_);
    path_ = path;
    file_ = std::fopen(path.c_str(), "a");
    std::error_code ec;
    // The file is opened for appending, so the count starts from the existing size and rotation
    // counts older lines too. A size that cannot be read counts as 0.
    size_ = file_ ? std::filesystem::file_size(path, ec) : 0;
    if (ec)
        size_ = 0;
    return file_ != nullptr;
}

void ServerLog::SetRotation(std::uint64_t maxBytes, unsigned keep) {
    std::lock_guard lock(mutex_);
    maxBytes_ = maxBytes;
    keep_ = keep;
}

void ServerLog::SetLimitInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    interval_ = interval;
}

void ServerLog::Write(std::string_view line) {
    std::lock_guard lock(mutex_);
    WriteLocked(line);
}

void ServerLog::WriteLimited(std::string_view key, std::string_view line) {
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto [at, fresh] = windows_.try_emplace(std::string(key));
    Window& w = at->second;
    // A new key always passes. A known key passes again only once interval_ has elapsed since its
    // last line that passed.
    if (!fresh && now - w.start < interval_) {
        ++w.dropped;
        return;
    }
    std::string text(line);
    if (w.dropped)
        text += DroppedNote(w.dropped);
    w = Window{now, 0};
    WriteLocked(text);
    // Pruned only past kMaxKeys. Only keys whose window has ended are removed, each reporting its
    // dropped count first.
    if (windows_.size() > kMaxKeys)
        ForgetQuietKeysLocked(now);
}

void ServerLog::ForgetQuietKeysLocked(Clock::time_point now) {
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (now != Clock::time_point::max() && now - it->second.start < interval_) {
            ++it;
            continue;
        }
        if (it->second.dropped)
            WriteLocked(it->first + ":" + DroppedNote(it->second.dropped));
        it = windows_.erase(it);
    }
}

void ServerLog::WriteLocked(std::string_view line) {
    std::string stamp = Stamp();
    std::uint64_t bytes = stamp.size() + line.size() + 1;
    // Rotated before the line that would pass the size, so no file ends up empty.
    if (file_ && maxBytes_ && size_ > 0 && size_ + bytes > maxBytes_)
        RotateLocked();
    for (std::FILE* f : {file_, echo_ ? stderr : nullptr}) {
        if (!f)
            continue;
        std::fputs(stamp.c_str(), f);
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        std::fflush(f);
    }
    size_ += bytes;
}

void ServerLog::RotateLocked() {
    namespace fs = std::filesystem;
    std::fclose(file_);
    std::error_code ec;
    auto numbered = [&](unsigned n) { return path_ + "." + std::to_string(n); };
    // With keep_ 3, path.3 is removed, .2 becomes .3, .1 becomes .2, and the live file becomes .1.
    // Errors are ignored, so missing older files do not stop the shift. With keep_ 0 the live file
    // is simply deleted.
    if (keep_ == 0) {
        fs::remove(path_, ec);
    } else {
        fs::remove(numbered(keep_), ec);
        for (unsigned n = keep_; n > 1; --n)
            fs::rename(numbered(n - 1), numbered(n), ec);
        fs::rename(path_, numbered(1), ec);
    }
    // A fresh file starts at size 0; the line that triggered the rotation is written into it next.
    file_ = std::fopen(path_.c_str(), "a");
    size_ = 0;
}
