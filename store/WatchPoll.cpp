#include "store/WatchPoll.h"

#include "store/CabinetPaths.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/UserInterface.h"
#include "store/SharedState.h"

namespace borvik {

std::string FileChangedQuestion(std::int32_t DocID)
{
    return "The file \"" + GetDocumentName(DocID) + "\" (in folder \"" + GetFolderName(GetDocumentFolder(DocID)) +
           "\") has been changed from outside. Do you want to update the archive?";
}

bool PollWatchList(TWatchList& list, const std::function<void()>& reloadDocuments)
{
    std::size_t i = 0;
    while (std::optional<std::size_t> changed = list.NextChanged(i)) {
        i = *changed;
        // A copy: the entry itself goes away below.
        const TWatchedFile entry = list.WatchedFiles[i];
        const UserInterface::Answer answer = UI().AskYesNoIgnore("File Changed!", FileChangedQuestion(entry.FFileID));
        if (answer == UserInterface::Answer::Ignore) {
            // Its row and file stay for the review at the next start.
            list.UnwatchFile(entry.FFileID, entry.FFileName);
            continue;
        }
        if (answer == UserInterface::Answer::Yes &&
            !UpdateDocument(list.FolderID(entry.FFileID), entry.FFileID, entry.FFileName)) {
            ShowError("Aaargh!", "Error copying changed document back to the cabinet. Is the file locked?");
            return false;
        }
        // The rows go before the file they name.
        list.RemoveFile(entry.FFileID, entry.FFileName);
        if (MayDeleteWatchedFile(entry.FFileID, entry.FLink))
            (void)DeleteFileIfExists(entry.FFileName);
        if (reloadDocuments)
            reloadDocuments();
    }
    return true;
}

}  // namespace borvik
