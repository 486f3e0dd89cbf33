/*
 * Builds the folder tree model from the database, keeps track of its selection, and shows the
 * selected folder's details and documents. Every selection change goes through tvCabinetChange,
 * which loads that folder's documents and enables the folder actions only for folders below the
 * root. Nodes are found by id by searching from the model's root. The add, update and remove
 * helpers change the model and tell it so, which makes the view repaint. The view's drag callbacks
 * are forwarded to tvCabinetDragOver and tvCabinetDragDrop.
 */
#include "frontend/mainwindow/MainForm.h"

#include "frontend/operations/HandlerGuard.h"
#include "frontend/tree/FolderTreeModel.h"
#include "frontend/tree/FolderTreeView.h"
#include "store/SharedState.h"

#include <QAction>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QPlainTextEdit>

// The folder tree: its nodes, its selection and the folder details under it.
// Drops onto the tree are in FolderDrop.cpp.

namespace borvik {

void TMainForm::SetUpFolderTree()
{
    FolderModel = new FolderTreeModel(tvCabinet);
    tvCabinet->setModel(FolderModel);
    tvCabinet->DragOver = [this](QObject* source, const QPoint& at) { return tvCabinetDragOver(source, at); };
    tvCabinet->DragDrop = [this](QObject* source, const QPoint& at) { tvCabinetDragDrop(source, at); };
    connect(tvCabinet->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        Guarded([this] { tvCabinetChange(SelectedFolderNode()); });
    });

    mFolderInfo->setFrameShape(QFrame::NoFrame);
    mFolderInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mFolderInfo->viewport()->setAutoFillBackground(false);
    gbFolderInfo->hide();
}

void TMainForm::LoadTree()
{
    tvCabinet->setUpdatesEnabled(false);
    // The old root goes before anything is read, so the view never shows the old tree beside the
    // new one.
    FolderModel->SetRoot(nullptr);
    SqliteConnection& conn = Shared().Connection;
    // The counts are read with the rows: a failing read leaves the tree empty.
    auto root = BuildFolderTree(ReadFolderRows(conn), ReadDocumentCounts(conn));
    FolderModel->SetRoot(std::move(root));
    // The top folders show from the start, not only the root.
    if (const TFolderTreeNode* top = FolderModel->Root())
        tvCabinet->expand(FolderModel->IndexOf(top));
    tvCabinet->setUpdatesEnabled(true);
}

TFolderTreeNode* TMainForm::FindNodeByID(std::int32_t ID) const
{
    return borvik::FindNodeByID(FolderModel->Root(), ID);
}

bool TMainForm::SelectFolderByID(std::int32_t FolderID)
{
    TFolderTreeNode* node = FindNodeByID(FolderID);
    if (!node)
        return false;
    SelectFolderNode(node);
    return true;
}

void TMainForm::SelectFolderNode(TFolderTreeNode* node)
{
    QItemSelectionModel* selection = tvCabinet->selectionModel();
    if (!node) {
        // Clearing a selection that holds a node emits selectionChanged, so tvCabinetChange hides
        // the folder details and disables the folder actions.
        selection->clear();
        return;
    }
    const QModelIndex at = FolderModel->IndexOf(node);
    // Every ancestor is expanded so that the selected node can be seen.
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
        tvCabinet->expand(up);
    selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    tvCabinet->scrollTo(at);
}

TFolderTreeNode* TMainForm::SelectedFolderNode() const
{
    const QModelIndexList selected = tvCabinet->selectionModel()->selectedIndexes();
    // Only the first selected index is used.
    return selected.isEmpty() ? nullptr : FolderModel->NodeOf(selected.first());
}

std::optional<FolderRecord> TMainForm::SelectedFolder() const
{
    if (const TFolderTreeNode* node = SelectedFolderNode())
        return static_cast<const FolderRecord&>(*node);
    return std::nullopt;
}

std::int32_t TMainForm::SelectedFolderID() const
{
    // With no folder selected the root is stored.
    const TFolderTreeNode* node = SelectedFolderNode();
    return node ? node->FID : 0;
}

TFolderTreeNode& TMainForm::AddFolderNode(TFolderTreeNode& parent, const FolderRecord& values)
{
    return FolderModel->AddNode(parent, values, values.FName);
}

void TMainForm::UpdateFolderNode(TFolderTreeNode& node, const FolderRecord& values)
{
    // Only the record part is replaced; the node's children are kept, and its text is set on the
    // next line.
    static_cast<FolderRecord&>(node) = values;
    node.Text = values.FName;
    FolderModel->NodeChanged(node);
}

void TMainForm::RemoveFolderNode(TFolderTreeNode& node)
{
    FolderModel->RemoveNode(node);
}

void TMainForm::tvCabinetChange(TFolderTreeNode* Node)
{
    if (!Node) {
        gbFolderInfo->hide();
        actFolderProperties->setEnabled(false);
        actRemoveFolder->setEnabled(false);
        return;
    }
    LoadDocuments(Node->FID);
    // The root is at level 0: its documents are listed, but its details box stays hidden and it
    // can be neither edited nor removed.
    const bool belowRoot = Node->Level() > 0;
    gbFolderInfo->setVisible(belowRoot);
    gbFolderInfo->setTitle(QString::fromStdString(Node->FName));
    mFolderInfo->setPlainText(QString::fromStdString(Node->FDescription));
    actFolderProperties->setEnabled(belowRoot);
    actRemoveFolder->setEnabled(belowRoot);
}

}  // namespace borvik
