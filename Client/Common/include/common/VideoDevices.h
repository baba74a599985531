// The system's video capture devices (V4L2), in the order of their device
// numbers: the order the stored video device index counts in, for the
// settings window and the AV control alike. Also the picture controls a
// device offers (brightness, contrast, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TVideoDevice {
    std::string name;  // GBK
    std::string path;  // "/dev/videoN"
};

// Devices under `folder` that capture video; metadata and output nodes are
// left out.
std::vector<TVideoDevice> ListVideoDevices(const std::string& folder = "/dev");

struct TPictureControl {
    std::uint32_t id = 0;
    std::string name;  // GBK
    int minimum = 0, maximum = 0, step = 1, standard = 0, value = 0;
    bool onOff = false;
};

// Integer and on/off controls the device reports, with their current values.
std::vector<TPictureControl> ReadPictureControls(const std::string& path);
bool WritePictureControl(const std::string& path, std::uint32_t id, int value);
