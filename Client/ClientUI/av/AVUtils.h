// The stored choices of the audio/video settings: the video capture device
// ("VideoDrvIndex": an index into the system's device list; the device count
// means no video) and what the microphone sends ("MicMode"), both in the
// program folder's AVSet.ini, section "AVSet". The device index also goes to
// the per-user registry file, which the client never reads back.
#pragma once

int GetVideoDriverIndex();
void SetVideoDriverIndex(int index);

// What the AV control publishes as sound: the microphone, what the speakers
// play (the stereo mix), or both mixed.
enum class TMicMode { Microphone = 0, StereoMix = 1, Both = 2 };
TMicMode GetMicMode();
void SetMicMode(TMicMode mode);
