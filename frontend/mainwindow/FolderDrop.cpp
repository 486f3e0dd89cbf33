#include "frontend/mainwindow/MainForm.h"

#include "frontend/list/DocumentListView.h"
#include "frontend/operations/OperationFence.h"
#include "frontend/tree/FolderTreeModel.h"
#include "frontend/tree/FolderTreeView.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/SilentAbort.h"

// Drops onto the folder tree: a folder dragged under another folder, or rows of
// the document list dragged onto a folder.

namespace borvik {

bool TMainForm::tvCabinetDragOver(QObject* Source, const QPoint& at)
{
    if (Source == tvCabinet)
        return FolderMayMove(SelectedFolderNode(), FolderModel->NodeOf(tvCabinet->indexAt(at)));
    // Document rows: the drop sorts out the rest.
    return true;
}

void TMainForm::tvCabinetDragDrop(QObject* Source, const QPoint& at)
{
    OperationFence operation;
    if (Source == tvCabinet)
        DropFolder(at);
    else if (Source == vtFiles)
        DropDocuments(at);
}

void TMainForm::DropFolder(const QPoint& at)
{
    TFolderTreeNode* source = SelectedFolderNode();
    TFolderTreeNode* target = FolderModel->NodeOf(tvCabinet->indexAt(at));
    if (!FolderMayMove(source, target))
        throw SilentAbort();

    SqliteConnection& conn = Shared().Connection;
    const std::int32_t siblings = GetIntegerField(conn, "select count(*) from folder where parent_id=" +
                                                            std::to_string(target->FID) + " and name='" +
                                                            SafeString(source->FName) + "'");
    if (siblings > 0) {
        ShowError("Ooops!", "Folder \"" + target->FName + "\" already contains a folder named \"" + source->FName +
                                "\"!");
        throw SilentAbort();
    }
    // The row first: a folder the database did not take keeps its place in the tree.
    const std::string failure = DoSQL(conn, "update folder set parent_id=" + std::to_string(target->FID) +
                                                " where id=" + std::to_string(source->FID));
    if (!failure.empty()) {
        ShowError("Ooops!", failure);
        throw SilentAbort();
    }
    FolderModel->MoveNode(*source, *target);
    source->FParent_ID = target->FID;
    // The moved folder stays selected; its documents and count do not change.
    tvCabinet->expand(FolderModel->IndexOf(target));
    tvCabinet->scrollTo(FolderModel->IndexOf(source));
}

void TMainForm::DropDocuments(const QPoint& at)
{
    TFolderTreeNode* target = FolderModel->NodeOf(tvCabinet->indexAt(at));
    const TFolderTreeNode* shown = SelectedFolderNode();
    if (!target || !shown || target == shown)
        return;
    // Copied before anything moves. A version row is never a document id: only
    // the document rows among the selected rows are moved.
    std::vector<std::int32_t> documents;
    for (const SelectedFileRow& row : SelectedFileRows())
        if (row.Level == 0)
            documents.push_back(row.Item.ID);
    if (documents.empty())
        return;

    const std::int32_t from = shown->FID;
    const std::int32_t to = target->FID;
    // MoveDocument copies the files, changes the row and then deletes the
    // sources; one that fails keeps its row and files, and the others still move.
    for (std::int32_t id : documents)
        (void)MoveDocument(id, from, to);

    LoadDocuments(from);  // the source folder's count
    SelectFolderNode(target);
}

}  // namespace borvik
