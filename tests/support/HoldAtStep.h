#pragma once

#include "store/StepHook.h"

#include <functional>
#include <string>

namespace borvik::test {

// Runs `hold` once, when an operation reaches `step` (such as taking the
// database with a second connection there), and stops listening at the end.
class HoldAtStep {
public:
    HoldAtStep(const std::string& step, std::function<void()> hold)
    {
        SetStepHookForTesting([this, step, hold = std::move(hold)](const std::string& reached) {
            if (reached == step && !held_) {
                held_ = true;
                hold();
            }
        });
    }
    ~HoldAtStep() { SetStepHookForTesting({}); }
    HoldAtStep(const HoldAtStep&) = delete;
    HoldAtStep& operator=(const HoldAtStep&) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

}  // namespace borvik::test
