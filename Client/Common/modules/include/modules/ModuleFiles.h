// The outside modules keep their Windows names wherever the program talks
// about them; this is the one place that names them and turns such a name
// into the file that actually sits in the program folder.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "common/TextUtils.h"

inline constexpr std::string_view kClientModule = "ClientModule.dll";  // engine, downloads
inline constexpr std::string_view kClientSocketModule = "ClientSocket.dll";
inline constexpr std::string_view kAVControlModule = "AVCtrl2.ocx";
inline constexpr std::string_view kResourceModule = "ResModule.DLL";

// The local file name for a Windows module name, compared case-insensitively
// ("ClientModule.dll" -> "libClientModule.so"). A name without a mapping is
// returned unchanged.
inline std::string ModuleFileName(std::string_view windowsName) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kFiles{{
        {kClientModule, "libClientModule.so"},
        {kClientSocketModule, "libClientSocket.so"},
        {kResourceModule, "ResModule.rcc"},
        {kAVControlModule, "libAVEngine.so"},
    }};
    for (const auto& [windows, local] : kFiles) {
        if (EqualsNoCase(windows, windowsName))
            return std::string(local);
    }
    return std::string(windowsName);
}
