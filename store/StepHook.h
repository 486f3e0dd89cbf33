#pragma once

#include <functional>
#include <string>

namespace borvik {

// The operations that change rows and files together (adding, checking in,
// moving and removing documents) announce here each step they have finished,
// such as "add: body stored". Nothing listens in the program; a test listens
// to stop or fail an operation between any two of its steps and look at what
// is left on the disk.
using StepHook = std::function<void(const std::string& step)>;

// An empty hook stops listening.
void SetStepHookForTesting(StepHook hook);

// Called by the operations after each step; whatever the hook raises reaches the operation.
void ReachedStep(const std::string& step);

}  // namespace borvik
