#include "platform/WorkPulse.h"

#include <utility>

namespace borvik {

namespace {

using Clock = std::chrono::steady_clock;

// Each thread hears only its own pulses.
thread_local WorkPulseListener* current = nullptr;

}  // namespace

WorkPulseListener::WorkPulseListener(std::function<void()> listener, std::chrono::milliseconds interval)
    : listener_(std::move(listener)), interval_(interval), lastRun_(Clock::now()), outer_(current)
{
    current = this;
}

WorkPulseListener::~WorkPulseListener()
{
    current = outer_;
}

void WorkPulseListener::Pulse()
{
    if (running_ || Clock::now() - lastRun_ < interval_)
        return;
    // Counted from the end of a run, so that slow windows still leave the work most of the time.
    struct Ran {
        WorkPulseListener& self;
        ~Ran()
        {
            self.running_ = false;
            self.lastRun_ = Clock::now();
        }
    } ran {*this};
    running_ = true;
    listener_();
}

void WorkPulse()
{
    if (current)
        current->Pulse();
}

}  // namespace borvik
