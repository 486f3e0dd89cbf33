/*
 * Runs event handlers so that no exception leaves them, and shows escaping errors in an error box,
 * or on stderr if the box itself fails.
 */
#include "frontend/HandlerGuard.h"

#include "store/Messages.h"
#include "store/SilentAbort.h"

#include <cstdio>
#include <exception>

namespace borvik {

const char* const kDefaultErrorCaption = "Error";

// If `ShowError` throws, the message goes to stderr, with the failure's text when it is a
// `std::exception`.
void ReportError(const std::string& message) noexcept
{
    try {
        ShowError(kDefaultErrorCaption, message);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Borvik: %s (and the error box failed: %s)\n", message.c_str(), failure.what());
    } catch (...) {
        std::fprintf(stderr, "Borvik: %s\n", message.c_str());
    }
}

// True only when the handler returns normally; a `SilentAbort` is swallowed without a report, and
// any other exception is reported.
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

}  // namespace borvik
