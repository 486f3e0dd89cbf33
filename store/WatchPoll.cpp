#include "store/WatchPoll.h"

#include "platform/FileState.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Messages.h"
#include "store/UserInterface.h"
#include "store/SharedState.h"

namespace borvik {

std::string FileChangedQuestion(std::int32_t DocID)
{
    return "The file \"" + GetDocumentName(DocID) + "\" (in folder \"" + GetFolderName(GetDocumentFolder(DocID)) +
           "\") has been changed from outside. Do you want to update the archive?";
}

std::string DocumentGoneMessage(const std::string& FileName)
{
    if (!FileExists(FileName))
        return "The document this file was opened from is no longer in the cabinet, and the file itself no longer "
               "exists:\n" +
               FileName + "\n\nThe review of watched files shows it again at the next start.";
    return "This file has been changed, but the document it was opened from is no longer in the cabinet, so the "
           "changes cannot be saved back into it:\n" +
           FileName + "\n\nThe file was kept there; the review of watched files offers it again at the next start.";
}

std::string SourceChangedMessage(const std::string& FileName)
{
    return "The file changed again while it was being saved back into the cabinet, so nothing was stored:\n" +
           FileName + "\n\nThe file was kept; Borvik asks about it again once it has changed.";
}

bool PollWatchList(TWatchList& list, const std::function<void()>& reloadDocuments)
{
    std::size_t i = 0;
    while (std::optional<std::size_t> changed = list.NextChanged(i)) {
        i = *changed;
        if (list.WatchedFiles[i].Removal) {
            // Stored or discarded already: only its row is left to remove.
            const PendingRemoval removal = *list.WatchedFiles[i].Removal;
            if (!list.SettleFile(i, removal.DeleteFile, removal.Decided))
                ++i;
            continue;
        }
        // Answered already, and saved again under its name since: new work, asked about as any change.
        if (list.WatchedFiles[i].Answered)
            list.Reopen(i);
        // A copy: the entry itself goes away below.
        const TWatchedFile entry = list.WatchedFiles[i];
        if (!OpenedDocumentExists(entry.FFileID)) {
            ShowError("Aaargh!", DocumentGoneMessage(entry.FFileName));
            // Its row and file stay for the review at the next start.
            list.UnwatchFile(entry.FFileID, entry.FFileName);
            continue;
        }
        // The file the question is about: No throws away this one and no later save.
        std::optional<FileState> decided = FileStateOf(entry.FFileName);
        const UserInterface::Answer answer = UI().AskYesNoIgnore("File Changed!", FileChangedQuestion(entry.FFileID));
        // Asked before anything is written, so that an error leaves the entry as it was.
        const bool deleteFile =
            answer != UserInterface::Answer::Ignore && MayDeleteWatchedFile(entry.FFileID, entry.FLink);
        WatchedCheckIn outcome = WatchedCheckIn::Stored;
        if (answer == UserInterface::Answer::Yes) {
            // Yes throws away what was stored, whichever save that was.
            outcome = CheckInWatchedFile(entry.FFileID, entry.FFileName, &decided);
            if (outcome == WatchedCheckIn::Failed) {
                ShowError("Aaargh!", "Error copying changed document back to the cabinet. Is the file locked?");
                return false;
            }
            // Removed meanwhile, by another program.
            if (outcome == WatchedCheckIn::DocumentGone)
                ShowError("Aaargh!", DocumentGoneMessage(entry.FFileName));
            if (outcome == WatchedCheckIn::SourceChanged) {
                // Still being saved: nothing was stored, and the entry keeps its
                // recorded time so that the next poll asks about the file again.
                ShowError("Aaargh!", SourceChangedMessage(entry.FFileName));
                ++i;
                continue;
            }
        }
        if (answer == UserInterface::Answer::Ignore || outcome == WatchedCheckIn::DocumentGone) {
            // Its row and file stay for the review at the next start.
            list.UnwatchFile(entry.FFileID, entry.FFileName);
            continue;
        }
        // A row that cannot go keeps its file, and the entry stays until the
        // row has gone; an answered copy stays on the list, watched for a new save.
        if (!list.SettleFile(i, deleteFile, decided))
            ++i;
        if (reloadDocuments)
            reloadDocuments();
    }
    return true;
}

}  // namespace borvik
