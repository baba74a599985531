/*
 * Finds V4L2 video capture devices in a folder of device nodes, and reads or writes their integer
 * and boolean picture controls. Each function opens the node itself through TFd, which closes the
 * descriptor when it leaves scope. Every ioctl goes through Xioctl, which retries calls
 * interrupted by a signal. Card names and control names from the driver are converted from UTF-8
 * to GBK before they are returned. No descriptor is kept between calls, so later control calls
 * reopen the path that ListVideoDevices returned.
 */
#include "common/VideoDevices.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/GbkText.h"

namespace {

// Copying is deleted so each descriptor is closed exactly once. A failed open leaves fd_ negative,
// which callers check through get().
class TFd {
  public:
    explicit TFd(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~TFd() {
        if (fd_ >= 0)
            close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Returns the result of the first call not interrupted by EINTR. On failure, errno is left as that
// call set it.
int Xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

std::vector<TVideoDevice> ListVideoDevices(const std::string& folder) {
    std::vector<std::pair<int, TVideoDevice>> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return {};
    while (dirent* entry = readdir(dir)) {
        int number = -1;
        char tail = 0;
        // Accepts only "video" followed by a non-negative number and nothing else. The %c must
        // match nothing, so "video3" yields 1 and passes, while "video3x" yields 2 and "videoX"
        // yields 0. A name like "video-1" parses but is dropped by the sign check.
        if (std::sscanf(entry->d_name, "video%d%c", &number, &tail) != 1 || number < 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        TFd fd(path);
        v4l2_capability cap{};
        if (fd.get() < 0 || Xioctl(fd.get(), VIDIOC_QUERYCAP, &cap) != 0)
            continue;
        // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone rather than the
        // whole physical device. This keeps nodes that cannot capture video out of the list, even
        // if their camera can.
        const std::uint32_t caps =
            (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
            continue;
        found.push_back(
            {number, TVideoDevice{Utf8ToGbk(reinterpret_cast<const char*>(cap.card)), path}});
    }
    closedir(dir);
    // readdir order is unspecified, so devices are ordered by node number. For example, video2
    // comes before video10, which plain text order would reverse.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TVideoDevice> devices;
    for (auto& [number, device] : found)
        devices.push_back(std::move(device));
    return devices;
}

// Enumerates controls with V4L2_CTRL_FLAG_NEXT_CTRL: the flag alone asks for the first control,
// and OR-ing it into the returned id asks for the next one. The loop ends when the driver reports
// no further control. Disabled, read-only, non-integer and non-boolean controls are skipped, as
// are controls whose current value cannot be read. The result is empty when the node cannot be
// opened.
std::vector<TPictureControl> ReadPictureControls(const std::string& path) {
    std::vector<TPictureControl> controls;
    TFd fd(path);
    if (fd.get() < 0)
        return controls;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Xioctl(fd.get(), VIDIOC_QUERYCTRL, &query) == 0) {
        const bool usable =
            !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
            (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN);
        if (usable) {
            v4l2_control value{};
            value.id = query.id;
            if (Xioctl(fd.get(), VIDIOC_G_CTRL, &value) == 0) {
                TPictureControl c;
                c.id = query.id;
                c.name = Utf8ToGbk(reinterpret_cast<const char*>(query.name));
                c.minimum = query.minimum;
                c.maximum = query.maximum;
                // A reported step of 0, or any step below 1, becomes 1.
                c.step = std::max(1, query.step);
                c.standard = query.default_value;
                c.value = value.value;
                c.onOff = query.type == V4L2_CTRL_TYPE_BOOLEAN;
                controls.push_back(c);
            }
        }
        // The driver has replaced query.id with the id of the control it found, without the flag,
        // so the flag must be set again to move on.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

// Opens the node anew for each write. Returns false when the open fails or the driver rejects the
// id or value.
bool WritePictureControl(const std::string& path, std::uint32_t id, int value) {
    TFd fd(path);
    v4l2_control control{};
    control.id = id;
    control.value = value;
    return fd.get() >= 0 && Xioctl(fd.get(), VIDIOC_S_CTRL, &control) == 0;
}
