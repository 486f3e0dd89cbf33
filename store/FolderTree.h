#pragma once

#include "platform/Sqlite.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace borvik {

// One FOLDER row as the tree keeps it.
struct FolderRecord {
    std::int32_t FID = 0;         // the folder's ID; 0 for the root
    std::string FName;            // NAME exactly, without a count
    std::int32_t FParent_ID = 0;  // PARENT_ID; 0 for the root and its children
    std::string FDescription;
    bool FEncrypt = false;
    bool FCompress = false;
    bool FHistory = false;
};

// A node of the folder tree: the folder's values, the text shown (the name,
// with the document count when there is one) and the node's place in the tree.
// Children own their nodes, so a node keeps its address while it lives, also
// when it is moved under another parent.
class TFolderTreeNode : public FolderRecord {
public:
    std::string Text;

    TFolderTreeNode* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<TFolderTreeNode>>& Children() const { return children_; }
    // 0 for the root, 1 for its children, and so on.
    [[nodiscard]] int Level() const;
    // The position among the parent's children; 0 for the root.
    [[nodiscard]] int Index() const;
    // Whether this node is `other` or lies inside its subtree.
    [[nodiscard]] bool IsInside(const TFolderTreeNode& other) const;

    // Adds a child at the end and answers it.
    TFolderTreeNode& AddChild(std::unique_ptr<TFolderTreeNode> child);
    // Takes `child` out of this node's children and hands it over.
    std::unique_ptr<TFolderTreeNode> TakeChild(const TFolderTreeNode& child);

private:
    TFolderTreeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TFolderTreeNode>> children_;
};

// The first node in pre-order whose FID equals ID, or nullptr.
[[nodiscard]] TFolderTreeNode* FindNodeByID(TFolderTreeNode* Root, std::int32_t ID);

// Whether folder `source` may become a child of `target`: not the root, not onto
// itself, its own parent or anything inside its own subtree.
[[nodiscard]] bool FolderMayMove(const TFolderTreeNode* source, const TFolderTreeNode* target);

// A node's text: the name alone, or name + " (" + count + ")" when the folder holds documents.
[[nodiscard]] std::string FolderNodeText(const std::string& Name, std::int32_t Count);

// Every FOLDER row in id order ("select * from folder order by id").
[[nodiscard]] std::vector<FolderRecord> ReadFolderRows(SqliteConnection& Conn);
// The number of DOCUMENT rows per FOLDER_ID, one statement for the whole table.
[[nodiscard]] std::map<std::int32_t, std::int32_t> ReadDocumentCounts(SqliteConnection& Conn);

// The tree of the rows (in id order): the first row is the root (FID 0, no count
// in its text); every other row goes under the folder its parent id names,
// siblings in ascending id, and under the root when that folder does not exist
// or the parent ids run in a loop that never reaches the root. Every row appears
// exactly once. Answers nullptr when there are no rows.
[[nodiscard]] std::unique_ptr<TFolderTreeNode> BuildFolderTree(const std::vector<FolderRecord>& Rows,
                                                               const std::map<std::int32_t, std::int32_t>& Counts);

}  // namespace borvik
