#include "frontend/mainwindow/MainForm.h"
#include "frontend/operations/OperationFence.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/SilentAbort.h"
#include "store/UserInterface.h"
#include "store/WatchList.h"

// Opening a document: a working copy (or a linked document's own file) goes
// on the watch list and to the desktop's application.

namespace borvik {

void TMainForm::CheckOutFile(std::int32_t ID, std::int32_t Level)
{
    OperationFence operation;
    std::string path;
    const bool link = Level == 0 && FileIsLink(ID);
    if (link) {
        path = GetStringField(Shared().Connection, "select original_name from document where id=" + std::to_string(ID));
        if (!FileExists(path)) {
            ShowError("Ooops!", "Linked file \"" + path +
                                    "\" is not accessible from current user account. Please check locations and/or "
                                    "user rights.");
            throw SilentAbort();
        }
    } else {
        path = GetTempFile(ID, Level);
    }
    if (Level == 0) {
        const std::string error = AddFileToWatchList(ID, path);
        if (!error.empty()) {
            // Without its row the copy would go at close with whatever the user
            // saved into it; never handed out, it holds nothing of theirs yet.
            if (!link)
                (void)DeleteFileIfExists(path);
            ShowError("Ooops!", UnwatchedOpenMessage(error));
            throw SilentAbort();
        }
    } else {
        UI().ShowInformation("Warning", "Files from history are not tracked for changes. You must take care of "
                                        "eventual changes manually.");
    }
    OpenExternalFile(path);
}

std::string TMainForm::AddFileToWatchList(std::int32_t ID, const std::string& FileName)
{
    // One file is watched once: two entries of one path would ask about one
    // change twice, and the second question would find the file already gone.
    if (!WatchList || WatchList->IsWatched(ID, FileName))
        return "";
    WatchList->WatchFile(ID, FileName);
    std::string error = WatchList->AddFile(ID, FileName);
    if (!error.empty())
        WatchList->UnwatchFile(ID, FileName);
    return error;
}

}  // namespace borvik
