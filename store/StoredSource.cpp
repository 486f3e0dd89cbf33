#include "store/StoredSource.h"

#include "platform/DeleteIfUnchanged.h"
#include "store/Messages.h"
#include "store/StepHook.h"

namespace borvik {

bool DeleteStoredSource(const std::string& FileName, const FileState& Stored)
{
    const DeletionOutcome outcome =
        DeleteIfUnchanged(FileName, Stored, [] { ReachedStep("source: found as stored"); });
    switch (outcome.result) {
    case DeletionOutcome::Result::Deleted:
        return true;
    case DeletionOutcome::Result::Failed:
        // Moved aside and then stuck there: the user must learn where it went.
        if (outcome.keptAs != FileName)
            ShowError("Source file kept", "The file \"" + FileName + "\" could not be deleted. It is kept as \"" +
                                              outcome.keptAs + "\".");
        return false;
    case DeletionOutcome::Result::Changed:
        break;
    }
    std::string text = "The file \"" + FileName +
                       "\" was not deleted: it changed after it was stored, so the cabinet holds it as it was "
                       "before that change.";
    if (outcome.keptAs != FileName)
        text += " It is kept as \"" + outcome.keptAs +
                "\", since it could not go back under its name without the risk of replacing a newer file there.";
    ShowError("Source file kept", text);
    return false;
}

}  // namespace borvik
