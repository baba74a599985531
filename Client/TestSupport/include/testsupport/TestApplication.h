// The one application object of a test process, and ways to run its event
// loop from a test.
#pragma once

#include <chrono>
#include <functional>

#include "foundation/ChatApplication.h"

// Made on first use and set up as the program sets it up for browser views;
// destroyed when the tests end rather than by exit handlers, because the
// browser engine's clean-up needs thread data that is gone by then. It is
// also the IApplication that modules post to in the program.
TChatApplication& TestApplication();

// Processes Qt events until `done` holds or the time is up; answers whether
// `done` held.
bool PumpQt(const std::function<bool()>& done,
            std::chrono::milliseconds limit = std::chrono::seconds(10));

// A barrier: returns once everything posted to the UI thread before the call
// (queued calls, zero timers, deferred deletes) has been handled, so a test
// can say "nothing more arrived" without sleeping for a guessed time.
bool DrainPostedEvents(std::chrono::milliseconds limit = std::chrono::seconds(10));
