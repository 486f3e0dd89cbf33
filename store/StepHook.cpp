/*
 * Holds one process-wide hook that ReachedStep calls when it is set; while the hook is empty, each
 * step does nothing.
 */
#include "store/StepHook.h"

namespace borvik {

namespace {

StepHook& Hook()
{
    static StepHook hook;
    return hook;
}

}  // namespace

void SetStepHookForTesting(StepHook hook)
{
    Hook() = std::move(hook);
}

void ReachedStep(const std::string& step)
{
    if (Hook())
        Hook()(step);
}

}  // namespace borvik
