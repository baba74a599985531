// Hooks the module offers its own tests and benchmark (not the program).
#pragma once

#include <QImage>
#include <functional>

class IAVEngine;

// Called on the UI thread with every picture the control draws.
__attribute__((visibility("default"))) void AVEngineObservePictures(
    IAVEngine* control, std::function<void(const QImage&)> observer);
