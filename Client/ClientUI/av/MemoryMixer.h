// A mixer held in memory: tests build the device, line and control layout
// they need and read back what the audio settings wrote.
#pragma once

#include <map>

#include "av/Mixer.h"

class TMemoryMixer : public IMixer {
  public:
    // Adds a device and returns its index.
    int AddDevice(std::vector<TMixerLine> destinations);
    // A control with fresh id and its values.
    TMixerControl MakeControl(TMixerControlType type, std::vector<int> values,
                              std::vector<std::string> items = {});

    int DeviceCount() const override { return int(devices_.size()); }
    std::vector<TMixerLine> Destinations(int device) const override;
    bool Read(int controlId, std::vector<int>& values) const override;
    bool Write(int controlId, const std::vector<int>& values) override;

    std::vector<int>& Values(int controlId) { return values_.at(controlId); }
    // Controls that fail on access, as a broken driver's would.
    void Break(int controlId) { broken_.push_back(controlId); }
    int Writes() const { return writes_; }

  private:
    std::vector<std::vector<TMixerLine>> devices_;
    std::map<int, std::vector<int>> values_;
    std::vector<int> broken_;
    int nextId_ = 1;
    int writes_ = 0;
};
