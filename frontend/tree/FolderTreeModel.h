#pragma once

#include "store/FolderTree.h"

#include <QAbstractItemModel>

#include <memory>

namespace borvik {

// The folder tree's model: one column over the TFolderTreeNode nodes, which it
// owns. Every change of the tree's shape or of a node's text goes through here
// so that the view follows.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The mime type of a folder or document drag inside the main window.
    static const char* const kFolderMimeType;
    static const char* const kDocumentMimeType;

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // Replaces the whole tree (nullptr empties it).
    void SetRoot(std::unique_ptr<TFolderTreeNode> root);
    TFolderTreeNode* Root() const { return root_.get(); }

    [[nodiscard]] TFolderTreeNode* NodeOf(const QModelIndex& index) const;
    [[nodiscard]] QModelIndex IndexOf(const TFolderTreeNode* node) const;

    // Adds a node as the last child of `parent` and answers it.
    TFolderTreeNode& AddNode(TFolderTreeNode& parent, const FolderRecord& values, const std::string& text);
    // Makes `node` with its subtree the last child of `newParent`.
    void MoveNode(TFolderTreeNode& node, TFolderTreeNode& newParent);
    // Deletes `node` with its subtree; the root cannot be deleted this way.
    void RemoveNode(TFolderTreeNode& node);
    // Tells the view that the node's text or values changed.
    void NodeChanged(const TFolderTreeNode& node);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Drops are handled by the main window, never by the model.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

private:
    std::unique_ptr<TFolderTreeNode> root_;
};

}  // namespace borvik
