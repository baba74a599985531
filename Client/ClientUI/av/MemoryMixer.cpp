/*
 * Stores each device as a copy of the given line tree and keeps control values in a map keyed by
 * id, so tests can lay out any mixer and then inspect or change values directly. Read and Write
 * fail for unknown or broken ids, Write also fails when the value count differs from the stored
 * one, and only successful writes are counted.
 */
#include "av/MemoryMixer.h"

#include <algorithm>

int TMemoryMixer::AddDevice(std::vector<TMixerLine> destinations) {
    devices_.push_back(std::move(destinations));
    return int(devices_.size()) - 1;
}

TMixerControl TMemoryMixer::MakeControl(TMixerControlType type, std::vector<int> values,
                                        std::vector<std::string> items) {
    TMixerControl c;
    c.id = nextId_++;
    c.type = type;
    // A multiplexer reports one channel while storing one 0/1 per item; every other type takes its
    // channel count from the initial values.
    c.channels = type == TMixerControlType::Mux ? 1 : int(values.size());
    c.items = std::move(items);
    values_[c.id] = std::move(values);
    return c;
}

std::vector<TMixerLine> TMemoryMixer::Destinations(int device) const {
    if (device < 0 || device >= DeviceCount())
        return {};
    return devices_[std::size_t(device)];
}

bool TMemoryMixer::Read(int controlId, std::vector<int>& values) const {
    auto it = values_.find(controlId);
    if (it == values_.end() || std::count(broken_.begin(), broken_.end(), controlId))
        return false;
    values = it->second;
    return true;
}

bool TMemoryMixer::Write(int controlId, const std::vector<int>& values) {
    auto it = values_.find(controlId);
    if (it == values_.end() || std::count(broken_.begin(), broken_.end(), controlId) ||
        values.size() != it->second.size())
        return false;
    it->second = values;
    ++writes_;
    return true;
}
