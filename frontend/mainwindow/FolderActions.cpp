#include "frontend/mainwindow/MainForm.h"

#include "frontend/mainwindow/DialogDrivers.h"
#include "frontend/operations/OperationFence.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/SharedState.h"

// The actions on the folder selected in the tree.

namespace borvik {

void TMainForm::actNewSubfolderExecute()
{
    // With no folder selected the new folder goes under the root.
    if (!SelectedFolderNode() && !SelectFolderByID(0))
        return;
    EditFolder(Shared().Connection, *this, -1, SelectedFolderID());
}

void TMainForm::actFolderPropertiesExecute()
{
    const std::optional<FolderRecord> folder = SelectedFolder();
    if (!folder)
        return;
    EditFolder(Shared().Connection, *this, folder->FID, folder->FParent_ID);
}

void TMainForm::actRemoveFolderExecute()
{
    const TFolderTreeNode* node = SelectedFolderNode();
    if (!node)
        return;
    // Copies: nothing of the node is used after the question.
    const std::int32_t id = node->FID;
    const std::string name = node->FName;
    const bool hasSubfolders = !node->Children().empty();
    if (id == 0) {
        ShowError("No-no-no!", "Cannot remove root folder... sorry.");
        return;
    }
    if (hasSubfolders ||
        GetIntegerField(Shared().Connection, "select count(*) from document where folder_id=" + std::to_string(id)) > 0) {
        ShowError("Ooops!", "This folder is not empty. Cannot remove!");
        return;
    }
    if (!Confirm("Confirm Folder Removal", "Remove Folder \"" + name + "\"?"))
        return;
    OperationFence operation;
    // The parent is selected first, which lists its documents.
    if (TFolderTreeNode* removed = FindNodeByID(id))
        SelectFolderNode(removed->Parent());
    RemoveFolder(id);
    if (TFolderTreeNode* removed = FindNodeByID(id))
        RemoveFolderNode(*removed);
}

}  // namespace borvik
