#pragma once

#include <functional>
#include <string>

namespace borvik {

// Caption of the error box for an error that no handler dealt with itself.
extern const char* const kDefaultErrorCaption;

// The error box for an error that no handler dealt with itself. Never throws:
// when even the box cannot be shown, the text goes to the standard error.
void ReportError(const std::string& message) noexcept;

// Every Qt slot and event handler runs through this, so nothing reaches Qt's
// event loop: a silent abort is dropped, any other error is shown with its text.
// Answers true when the handler ran to its end.
bool Guarded(const std::function<void()>& handler) noexcept;

// As Guarded, for the start-up: an error that escapes it ends the start, so
// it is said on standard error too, with the system's reason where it has one.
bool GuardedStartUp(const std::function<void()>& handler) noexcept;

}  // namespace borvik
