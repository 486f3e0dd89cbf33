#pragma once

#include "platform/DeleteIfUnchanged.h"

namespace borvik::test {

// How a deletion's result reads in a failure message.
inline const char* Name(DeletionOutcome::Result result)
{
    switch (result) {
    case DeletionOutcome::Result::Deleted: return "deleted";
    case DeletionOutcome::Result::Changed: return "kept, changed";
    case DeletionOutcome::Result::Failed: return "failed";
    }
    return "?";
}

}  // namespace borvik::test
