#pragma once

#include "platform/FileState.h"

#include <cstdint>
#include <string>

// Working copies whose question was answered (stored or discarded) and which
// were then deleted, or were to be: one ANSWERED_COPY row each, with the state
// the file had when the decision was made. The editor may still have such a
// copy open and save it again under its name; that save is new work. While
// the program runs the watch list asks about it; the row carries it past the
// end of the run to the next start's review.

namespace borvik {

// Records the answered copy of document FileID at FileName, as it was when
// the decision was made. Answers the empty text, or the database's message.
[[nodiscard]] std::string RecordAnsweredCopy(std::int32_t FileID, const std::string& FileName,
                                             const FileState& Decided);

// Looks at every answered copy, at start and at close:
// - one that a WATCHLIST row names again is the review's: its record goes;
// - one exactly as decided (its deletion failed, or was cut off) is deleted,
//   guarded as at the decision, and its record goes;
// - one saved again gets a WATCHLIST row recorded at the decided state, so
//   that the review offers it as changed, and its record goes;
// - one that is gone keeps its record for the rest of the run that answered
//   it (the editor may still save it), and loses it at a later start.
// A database error reaches the caller.
void CarryAnsweredCopies();

}  // namespace borvik
