/*
 * Each call opens the AVSet.ini file afresh through AVSet() and reads or writes one key of section
 * "AVSet", so nothing is cached between calls.
 */
#include "av/AVUtils.h"

#include "common/IniFile.h"
#include "foundation/AppPaths.h"
#include "foundation/ProfileStore.h"
#include "foundation/UserPaths.h"

namespace {

IniFile AVSet() {
    return IniFile(UserConfigPath("AVSet.ini"));
}

}  // namespace

int GetVideoDriverIndex() {
    return AVSet().ReadInteger("AVSet", "VideoDrvIndex", 0);
}

void SetVideoDriverIndex(int index) {
    WriteVideoDrvIndex(index);
    AVSet().WriteInteger("AVSet", "VideoDrvIndex", index);
}

TMicMode GetMicMode() {
    const int mode = AVSet().ReadInteger("AVSet", "MicMode", 0);
    // Any stored value other than 1 or 2, including a missing key read as 0, gives Microphone.
    return mode == 1 ? TMicMode::StereoMix : mode == 2 ? TMicMode::Both : TMicMode::Microphone;
}

void SetMicMode(TMicMode mode) {
    AVSet().WriteInteger("AVSet", "MicMode", int(mode));
}
