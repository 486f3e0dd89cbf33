/*
 * Builds and changes the in-memory tree of cabinet folders. ReadFolderRows and ReadDocumentCounts
 * load the FOLDER rows and the document count of each folder, and BuildFolderTree turns them into
 * owned nodes with counted texts. FindNodeByID, FolderMayMove, AddChild and TakeChild then serve
 * lookups and moves. Each node keeps a raw parent pointer beside the unique_ptr ownership of its
 * children, and only AddChild and TakeChild set that pointer, keeping the two in step.
 */
#include "store/FolderTree.h"

#include "store/Database.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace borvik {

int TFolderTreeNode::Level() const
{
    int level = 0;
    for (const TFolderTreeNode* up = parent_; up; up = up->parent_)
        ++level;
    return level;
}

int TFolderTreeNode::Index() const
{
    if (!parent_)
        return 0;
    const auto& siblings = parent_->children_;
    // A linear search by address; it also answers 0 when the node is missing from its parent's
    // list.
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

bool TFolderTreeNode::IsInside(const TFolderTreeNode& other) const
{
    // The walk starts at this node itself, so a node counts as inside its own subtree.
    for (const TFolderTreeNode* node = this; node; node = node->parent_)
        if (node == &other)
            return true;
    return false;
}

TFolderTreeNode& TFolderTreeNode::AddChild(std::unique_ptr<TFolderTreeNode> child)
{
    // The parent is set before the move, while `child` still holds the node; after the move it
    // would be empty.
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

std::unique_ptr<TFolderTreeNode> TFolderTreeNode::TakeChild(const TFolderTreeNode& child)
{
    auto found = std::find_if(children_.begin(), children_.end(),
                              [&](const std::unique_ptr<TFolderTreeNode>& c) { return c.get() == &child; });
    if (found == children_.end())
        throw std::logic_error("not a child of this folder node");
    std::unique_ptr<TFolderTreeNode> taken = std::move(*found);
    children_.erase(found);
    taken->parent_ = nullptr;
    return taken;
}

bool FolderMayMove(const TFolderTreeNode* source, const TFolderTreeNode* target)
{
    // FID 0 is the root, which never moves. The FParent_ID check refuses a move that would change
    // nothing, and the IsInside check refuses a target in source's own subtree, which would cut
    // that subtree off into a loop.
    return source && target && source->FID != 0 && target != source && target->FID != source->FParent_ID &&
           !target->IsInside(*source);
}

TFolderTreeNode* FindNodeByID(TFolderTreeNode* Root, std::int32_t ID)
{
    if (!Root)
        return nullptr;
    if (Root->FID == ID)
        return Root;
    // Depth-first by recursion with children in list order, so the first match in pre-order wins.
    for (const auto& child : Root->Children())
        if (TFolderTreeNode* found = FindNodeByID(child.get(), ID))
            return found;
    return nullptr;
}

std::string FolderNodeText(const std::string& Name, std::int32_t Count)
{
    return Count > 0 ? Name + " (" + std::to_string(Count) + ")" : Name;
}

std::vector<FolderRecord> ReadFolderRows(SqliteConnection& Conn)
{
    TKXSQLQuery qryTree(Conn, "select * from folder order by id", "qryTree");
    qryTree.Open();
    std::vector<FolderRecord> rows;
    rows.reserve(qryTree.RecordCount());
    for (; !qryTree.Eof(); qryTree.Next()) {
        FolderRecord row;
        row.FID = qryTree.FieldByName2("ID").AsInteger();
        row.FName = qryTree.FieldByName2("NAME").AsString();
        row.FParent_ID = qryTree.FieldByName2("PARENT_ID").AsInteger();
        row.FDescription = qryTree.FieldByName2("DESCRIPTION").AsString();
        row.FEncrypt = qryTree.FieldByName2("ENCRYPT").AsBoolean();
        row.FCompress = qryTree.FieldByName2("COMPRESS").AsBoolean();
        row.FHistory = qryTree.FieldByName2("HISTORY").AsBoolean();
        rows.push_back(std::move(row));
    }
    qryTree.Close();
    return rows;
}

std::map<std::int32_t, std::int32_t> ReadDocumentCounts(SqliteConnection& Conn)
{
    // One pass over the documents instead of one count per folder: the same
    // numbers, without a scan of the whole table for every node.
    SqliteQuery counts(Conn, "select folder_id, count(*) from document group by folder_id");
    counts.Open();
    std::map<std::int32_t, std::int32_t> result;
    // A document row with a NULL folder_id is counted for no folder.
    for (; !counts.Eof(); counts.Next())
        if (!counts.Field(0).IsNull())
            result[counts.Field(0).AsInteger()] = counts.Field(1).AsInteger();
    return result;
}

namespace {

std::unique_ptr<TFolderTreeNode> NodeOf(const FolderRecord& row, const std::string& text)
{
    auto node = std::make_unique<TFolderTreeNode>();
    // Assigning through the FolderRecord base copies only the row's values and leaves the node's
    // parent and children as they are.
    static_cast<FolderRecord&>(*node) = row;
    node->Text = text;
    return node;
}

}  // namespace

std::unique_ptr<TFolderTreeNode> BuildFolderTree(const std::vector<FolderRecord>& Rows,
                                                 const std::map<std::int32_t, std::int32_t>& Counts)
{
    if (Rows.empty())
        return nullptr;
    auto root = NodeOf(Rows[0], Rows[0].FName);
    root->FID = 0;
    root->FParent_ID = 0;

    // Row index by id; the first row is the root whatever its id, and id 0 always names the root.
    std::unordered_map<std::int32_t, std::size_t> byId;
    // emplace keeps the first index when two rows share an id, so children naming that id go under
    // the earlier row.
    for (std::size_t i = 0; i < Rows.size(); ++i)
        byId.emplace(Rows[i].FID, i);
    const std::size_t kRoot = 0;
    auto parentOf = [&](std::size_t i) -> std::size_t {
        const std::int32_t parentId = Rows[i].FParent_ID;
        // A parent id equal to the first row's id finds index 0 through byId, so it also lands on
        // the root.
        if (parentId == 0 || parentId == Rows[i].FID)
            return kRoot;
        auto found = byId.find(parentId);
        return found == byId.end() ? kRoot : found->second;
    };

    // Children lists in row order, which is ascending id.
    std::vector<std::vector<std::size_t>> children(Rows.size());
    for (std::size_t i = 1; i < Rows.size(); ++i)
        children[parentOf(i)].push_back(i);

    // nodes[row] stays null until the row is placed. This stops a loop of parent ids from being
    // entered twice, and it lets the last pass find the rows never reached from the root. Example:
    // ids 5 and 7 name each other as parent, so neither is reached; at id 5 the last pass puts 5
    // under the root and 7 under 5, then finds 5 already placed and stops.
    std::vector<TFolderTreeNode*> nodes(Rows.size(), nullptr);
    nodes[kRoot] = root.get();
    auto count = [&](std::int32_t id) {
        auto found = Counts.find(id);
        return found == Counts.end() ? 0 : found->second;
    };
    // Hangs the subtree of row `top` under `parent` (iteratively: a deep chain must not exhaust the stack).
    auto attach = [&](std::size_t top, TFolderTreeNode& parent) {
        std::vector<std::pair<std::size_t, TFolderTreeNode*>> work {{top, &parent}};
        while (!work.empty()) {
            auto [row, under] = work.back();
            work.pop_back();
            TFolderTreeNode& node = under->AddChild(NodeOf(Rows[row], FolderNodeText(Rows[row].FName, count(Rows[row].FID))));
            nodes[row] = &node;
            // Children are pushed in reverse, so the stack pops them in ascending id.
            for (auto child = children[row].rbegin(); child != children[row].rend(); ++child)
                if (!nodes[*child] && *child != kRoot)
                    work.emplace_back(*child, &node);
        }
    };
    // Pre-order from the root keeps the siblings in id order.
    for (std::size_t child : children[kRoot])
        if (!nodes[child])
            attach(child, *root);

    // Rows whose parent ids run in a loop are not reached from the root: the
    // lowest id of each loop goes under the root, with the rest below it.
    for (std::size_t i = 1; i < Rows.size(); ++i)
        if (!nodes[i])
            attach(i, *root);
    return root;
}

}  // namespace borvik
