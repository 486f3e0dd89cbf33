#pragma once

#include <chrono>
#include <functional>

namespace borvik {

// Storing or writing out a large document works for seconds without a
// break; the windows would not repaint meanwhile and the desktop would take
// the program for hung. Each piece of that work (a piece a file stream reads
// or writes, a piece the container packs or unpacks) is a pulse, and a
// listener may use the pulses to let the program's windows live. Pulses on
// other threads than the listener's (a helper reading ahead) pass unheard.
void WorkPulse();

// Runs `listener` on a pulse of its own thread once `interval` has passed
// since it began to listen or last ran, for as long as it lives. One listener
// a thread (a newer one stands in for an older until it ends); a pulse from
// inside the listener's own run is passed over.
class WorkPulseListener {
public:
    WorkPulseListener(std::function<void()> listener, std::chrono::milliseconds interval);
    ~WorkPulseListener();
    WorkPulseListener(const WorkPulseListener&) = delete;
    WorkPulseListener& operator=(const WorkPulseListener&) = delete;

private:
    friend void WorkPulse();
    void Pulse();

    std::function<void()> listener_;
    std::chrono::steady_clock::duration interval_;
    std::chrono::steady_clock::time_point lastRun_;
    WorkPulseListener* outer_;
    bool running_ = false;
};

}  // namespace borvik
