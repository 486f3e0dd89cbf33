/*
 * Runs handlers so that no exception leaves them. Guarded drops a SilentAbort quietly and shows
 * any other error through ReportError. GuardedStartUp does the same, but also writes the text to
 * standard error. ReportError itself falls back to standard error when the box cannot be shown.
 */
#include "frontend/operations/HandlerGuard.h"

#include "platform/Stream.h"
#include "store/Messages.h"
#include "store/SilentAbort.h"

#include <cstdio>
#include <exception>
#include <string>

namespace borvik {

const char* const kDefaultErrorCaption = "Error";

void ReportError(const std::string& message) noexcept
{
    // When ShowError throws, the message still reaches standard error, with the box's own failure
    // added where it is a std::exception.
    try {
        ShowError(kDefaultErrorCaption, message);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Borvik: %s (and the error box failed: %s)\n", message.c_str(), failure.what());
    } catch (...) {
        std::fprintf(stderr, "Borvik: %s\n", message.c_str());
    }
}

bool Guarded(const std::function<void()>& handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const SilentAbort&) {
        // The user has been told already, or needs not be.
    } catch (const std::exception& failure) {
        ReportError(failure.what());
    } catch (...) {
        ReportError("Unknown error");
    }
    return false;
}

bool GuardedStartUp(const std::function<void()>& handler) noexcept
{
    std::string text;
    try {
        handler();
        return true;
    } catch (const SilentAbort&) {
        return false;  // the step that stopped has said why
    } catch (const std::exception& failure) {
        try {
            // WithReason may throw too; the bare what() text is then used.
            text = WithReason(failure);
        } catch (...) {
            text = failure.what();
        }
    } catch (...) {
        text = "Unknown error";
    }
    // Written here before the box is tried, so that standard error gets the text even when the box
    // shows.
    std::fprintf(stderr, "Borvik: %s\n", text.c_str());
    ReportError(text);
    return false;
}

}  // namespace borvik
