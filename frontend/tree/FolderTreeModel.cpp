/*
 * Presents a single-column tree of TFolderTreeNode objects to Qt views, owning the root and
 * through it every node; the top level has at most one row, the root. Each index carries its node
 * as the internal pointer, so NodeOf and IndexOf convert between the two, and IndexOf takes the
 * row from the node's own Index(). AddNode, MoveNode and RemoveNode wrap each change of shape in
 * the matching begin/end notifications, and NodeChanged reports text changes. Drags carry only a
 * mime marker; drops are refused here and left to the window.
 */
#include "frontend/tree/FolderTreeModel.h"

#include <QMimeData>

namespace borvik {

const char* const FolderTreeModel::kFolderMimeType = "application/x-borvik-folder";
const char* const FolderTreeModel::kDocumentMimeType = "application/x-borvik-documents";

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

FolderTreeModel::~FolderTreeModel() = default;

void FolderTreeModel::SetRoot(std::unique_ptr<TFolderTreeNode> root)
{
    // Views drop all their indexes across a reset, which is needed because every old internal
    // pointer dies with the old root during the assignment.
    beginResetModel();
    root_ = std::move(root);
    endResetModel();
}

TFolderTreeNode* FolderTreeModel::NodeOf(const QModelIndex& index) const
{
    // An invalid index or one from another model yields nullptr instead of a pointer cast from
    // foreign data.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TFolderTreeNode*>(index.internalPointer());
}

QModelIndex FolderTreeModel::IndexOf(const TFolderTreeNode* node) const
{
    if (!node)
        return {};
    // The row comes from the node's Index() and must match the row index() hands out for the same
    // node; a null node gives the invalid index, which Qt reads as the top level.
    return createIndex(node->Index(), 0, const_cast<TFolderTreeNode*>(node));
}

TFolderTreeNode& FolderTreeModel::AddNode(TFolderTreeNode& parent, const FolderRecord& values, const std::string& text)
{
    // The new row is one past the last, so a parent with 3 children gets row 3.
    const int row = static_cast<int>(parent.Children().size());
    beginInsertRows(IndexOf(&parent), row, row);
    auto node = std::make_unique<TFolderTreeNode>();
    // Assigns only the FolderRecord part of the new node, leaving the tree links to AddChild.
    static_cast<FolderRecord&>(*node) = values;
    node->Text = text;
    TFolderTreeNode& added = parent.AddChild(std::move(node));
    endInsertRows();
    return added;
}

void FolderTreeModel::MoveNode(TFolderTreeNode& node, TFolderTreeNode& newParent)
{
    TFolderTreeNode* oldParent = node.Parent();
    // Skips the root, which has no parent, and any newParent for which IsInside(node) holds.
    if (!oldParent || newParent.IsInside(node))
        return;
    const int from = node.Index();
    const int to = static_cast<int>(newParent.Children().size());
    // Qt refuses moves that change nothing: a parent with 3 children moving its row-2 child to
    // itself gives from 2 and to 3, which beginMoveRows rejects, so the tree stays as it is.
    if (!beginMoveRows(IndexOf(oldParent), from, from, IndexOf(&newParent), to))
        return;
    newParent.AddChild(oldParent->TakeChild(node));
    endMoveRows();
}

void FolderTreeModel::RemoveNode(TFolderTreeNode& node)
{
    TFolderTreeNode* parent = node.Parent();
    if (!parent)
        return;
    const int row = node.Index();
    beginRemoveRows(IndexOf(parent), row, row);
    // Holding the subtree in gone keeps it alive until endRemoveRows has finished; it is deleted
    // when the function returns.
    std::unique_ptr<TFolderTreeNode> gone = parent->TakeChild(node);
    endRemoveRows();
}

void FolderTreeModel::NodeChanged(const TFolderTreeNode& node)
{
    const QModelIndex at = IndexOf(&node);
    emit dataChanged(at, at);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The top level has only row 0, the root, and no rows at all when the tree is empty.
    if (!parent.isValid())
        return row == 0 && root_ ? createIndex(0, 0, root_.get()) : QModelIndex();
    const TFolderTreeNode* node = NodeOf(parent);
    if (!node || row >= static_cast<int>(node->Children().size()))
        return {};
    return createIndex(row, 0, node->Children()[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    const TFolderTreeNode* node = NodeOf(child);
    // The root's parent is null, so IndexOf answers the invalid index for it.
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return root_ ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const TFolderTreeNode* node = NodeOf(parent);
    return node ? static_cast<int>(node->Children().size()) : 0;
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const TFolderTreeNode* node = NodeOf(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(node->Text);
    return {};
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Any node may start or receive a drag; canDropMimeData narrows drops to the two mime types.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList FolderTreeModel::mimeTypes() const
{
    return {kFolderMimeType, kDocumentMimeType};
}

QMimeData* FolderTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // The drop reads the tree's selected node itself; the data only names the kind of drag.
    auto* data = new QMimeData;
    const TFolderTreeNode* node = indexes.isEmpty() ? nullptr : NodeOf(indexes.first());
    // Without a node the data holds -1.
    data->setData(kFolderMimeType, QByteArray::number(node ? node->FID : -1));
    return data;
}

bool FolderTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && (data->hasFormat(kFolderMimeType) || data->hasFormat(kDocumentMimeType));
}

bool FolderTreeModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    // Answering false leaves the tree untouched by Qt's own drop path.
    return false;
}

Qt::DropActions FolderTreeModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions FolderTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

}  // namespace borvik
