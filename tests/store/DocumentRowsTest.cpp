/*
 * Checks the batched folder readers against simpler references. ReadFolderDocuments is compared
 * with a per-document query loop on a seeded random cabinet, and ReadDocumentCounts with a
 * count(*) per folder. It also checks that a bad date aborts the batched read but keeps the rows
 * already appended. The folder-tree test covers how BuildFolderTree labels nodes and how
 * FindNodeByID searches in pre-order, and a table test covers the colour and flags DocumentRowLook
 * picks for each row state. Each test builds its own TestCabinet and fills it with raw SQL through
 * Exec.
 */
#include "store/Database.h"
#include "store/DocumentListRules.h"
#include "store/DocumentRows.h"
#include "store/FolderTree.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

#include <random>

using namespace borvik;
using namespace borvik::test;

namespace {

// The list as the one-read-per-document way builds it: the folder's documents,
// then for each one that keeps history its versions, newest first.
std::vector<DocumentListEntry> ReadOneDocumentAtATime(SqliteConnection& conn, std::int32_t folder)
{
    std::vector<DocumentListEntry> rows;
    TKXSQLQuery files(conn, kFolderDocumentsSQL);
    files.SetParam("id", folder);
    files.Open();
    for (; !files.Eof(); files.Next()) {
        TVTFileItem doc;
        doc.ID = files.FieldByName2("id").AsInteger();
        doc.FOLDER_ID = files.FieldByName2("folder_id").AsInteger();
        doc.DocumentName = files.FieldByName2("name").AsString();
        doc.OriginalName = files.FieldByName2("original_name").AsString();
        doc.Description = files.FieldByName2("description").AsString();
        doc.FileType = files.FieldByName2("type").AsString();
        doc.TimeAdded = DateTimeFromString(files.FieldByName2("date_added").AsString());
        doc.TimeChanged = DateTimeFromString(files.FieldByName2("date_changed").AsString());
        doc.Encrypted = files.FieldByName2("encrypted").AsBoolean();
        doc.Compressed = files.FieldByName2("compressed").AsBoolean();
        doc.History = files.FieldByName2("history").AsBoolean();
        doc.Link = files.FieldByName2("link").AsBoolean();
        rows.push_back({doc, {}});
        if (!doc.History)
            continue;
        // Only documents with the history flag set get this second query; ordering by id
        // descending puts the last inserted version first, which in the test data is also the
        // highest version number.
        TKXSQLQuery history(conn, "select * from document_history\nwhere doc_id = :docid\norder by id desc");
        history.SetParam("docid", doc.ID);
        history.Open();
        for (; !history.Eof(); history.Next()) {
            TVTFileItem v;
            v.ID = history.FieldByName2("id").AsInteger();
            // A version row takes its folder, original name and link flag from its document, not
            // from the history row.
            v.FOLDER_ID = doc.FOLDER_ID;
            v.Version = history.FieldByName2("version_id").AsInteger();
            // For example, name 'old' with version_id 2 gives 'old (2)'.
            v.DocumentName = history.FieldByName2("name").AsString() + " (" + std::to_string(v.Version) + ")";
            v.OriginalName = doc.OriginalName;
            v.Description = history.FieldByName2("description").AsString();
            v.FileType = history.FieldByName2("type").AsString();
            // Both times come from the history row's date_changed; History, Category and
            // ImageIndex stay at the values of a fresh TVTFileItem.
            v.TimeAdded = v.TimeChanged = DateTimeFromString(history.FieldByName2("date_changed").AsString());
            v.Encrypted = history.FieldByName2("encrypted").AsBoolean();
            v.Compressed = history.FieldByName2("compressed").AsBoolean();
            v.Link = doc.Link;
            rows.back().Versions.push_back(v);
        }
    }
    return rows;
}

// Compares field by field; the reference reader never sets Category or ImageIndex, so the batched
// read must leave them at a fresh TVTFileItem's values to match.
bool Same(const TVTFileItem& a, const TVTFileItem& b)
{
    return a.ID == b.ID && a.FOLDER_ID == b.FOLDER_ID && a.DocumentName == b.DocumentName &&
           a.OriginalName == b.OriginalName && a.Description == b.Description && a.FileType == b.FileType &&
           a.Category == b.Category && a.TimeAdded == b.TimeAdded && a.TimeChanged == b.TimeChanged &&
           a.Encrypted == b.Encrypted && a.Compressed == b.Compressed && a.History == b.History &&
           a.Link == b.Link && a.ImageIndex == b.ImageIndex && a.Version == b.Version;
}

}  // namespace

TEST(DocumentRows, OneReadPerFolderGivesTheRowsOfOneReadPerDocument)
{
    TestCabinet cab;
    // The fixed seed makes the cabinet the same on every run; folder ids come out as 0, 1 or 2.
    std::mt19937 random(5);
    // Case variants, a quote, an empty name and a non-ASCII name, plus a suffix from random()%4,
    // give duplicate and awkward names, so both reads must agree on their order and text.
    const char* names[] = {"report", "Report", "apple", "Zebra", "invoice 'a'", "", "ärger", "b"};
    int historyId = 1;
    for (int id = 1; id <= 120; ++id) {
        const int folder = static_cast<int>(random() % 3);
        const std::string name = std::string(names[random() % 8]) + std::to_string(random() % 4);
        // Every fifth id gets a NULL description, and the twelfth value is nonzero exactly when
        // id%4 is, matching the loop below that writes id%4 history rows, so id 7 gets three.
        cab.Exec("insert into document values (" + std::to_string(id) + ", " + std::to_string(folder) + ", '" +
                 SafeString(name) + "', '/p/" + std::to_string(id) + "', " + (id % 5 ? "'d'" : "NULL") +
                 ", '.txt', '20240101120000', '2024020" + std::to_string(1 + id % 9) + "080000', 0, " +
                 std::to_string(id % 2) + ", " + std::to_string(id % 3 == 0) + ", " + std::to_string(id % 4 != 0) +
                 ", " + std::to_string(id % 7 == 0) + ")");
        // historyId keeps growing across all documents, so within one document a higher version
        // also has a higher id.
        for (int version = 1; version <= id % 4; ++version, ++historyId)
            cab.Exec("insert into document_history values (" + std::to_string(historyId) + ", " + std::to_string(id) +
                     ", " + std::to_string(version) + ", 'old', 'was', '.doc', '2023120" + std::to_string(version) +
                     "000000', 0, 1, 0)");
    }
    // Versions of a document that no longer exists belong to no folder.
    cab.Exec("insert into document_history values (9999, 5000, 1, 'orphan', '', '', '20240101000000', 0, 0, 0)");
    // Folder 3 never gets documents, so it checks that both readers return an empty list.
    for (int folder = 0; folder < 4; ++folder) {
        std::vector<DocumentListEntry> rows;
        ReadFolderDocuments(cab.Conn(), folder, rows);
        const auto expected = ReadOneDocumentAtATime(cab.Conn(), folder);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(Same(rows[i].Document, expected[i].Document)) << rows[i].Document.ID;
            ASSERT_EQ(rows[i].Versions.size(), expected[i].Versions.size()) << rows[i].Document.ID;
            for (std::size_t v = 0; v < rows[i].Versions.size(); ++v)
                EXPECT_TRUE(Same(rows[i].Versions[v], expected[i].Versions[v]));
        }
    }
}

TEST(DocumentRows, ABadDateStopsTheReadWithTheRowsBeforeIt)
{
    TestCabinet cab;
    cab.Exec("insert into document values (1, 1, 'a', '', '', '', '20240101000000', '20240101000000', 0,0,0,1,0)");
    cab.Exec("insert into document values (2, 1, 'b', '', '', '', '20240101000000', '20240101000000', 0,0,0,1,0)");
    cab.Exec("insert into document values (3, 1, 'c', '', '', '', '20240101000000', '20240101000000', 0,0,0,0,0)");
    cab.Exec("insert into document_history values (1, 1, 1, 'a', '', '', '20230101000000', 0, 0, 0)");
    // February 30 is not a valid date, so converting document 2's only version throws.
    cab.Exec("insert into document_history values (2, 2, 1, 'b', '', '', '20230230000000', 0, 0, 0)");
    std::vector<DocumentListEntry> rows;
    // The out vector is filled as the read goes and is not cleared on the throw: document 1 with
    // its version and document 2 without any are kept, and document 3 is never reached.
    EXPECT_THROW(ReadFolderDocuments(cab.Conn(), 1, rows), ConversionError);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Versions.size(), 1u);
    EXPECT_EQ(rows[1].Document.ID, 2);
    EXPECT_TRUE(rows[1].Versions.empty());
}

TEST(FolderTree, CountsInOneStatementEqualACountPerFolder)
{
    TestCabinet cab;
    // Every seventh id goes to folder 0 and the rest to id%4, so ids 4 and 7 both land in folder
    // 0; folders 4 and 5 stay empty.
    for (int id = 1; id <= 50; ++id)
        cab.Exec("insert into document (id, folder_id) values (" + std::to_string(id) + ", " +
                 std::to_string(id % 7 == 0 ? 0 : id % 4) + ")");
    const auto counts = ReadDocumentCounts(cab.Conn());
    for (int folder = 0; folder < 6; ++folder) {
        // A folder with no documents may be absent from the map and then counts as zero.
        const auto found = counts.find(folder);
        EXPECT_EQ(found == counts.end() ? 0 : found->second,
                  GetIntegerField(cab.Conn(), "select count(*) from document where folder_id=" + std::to_string(folder)));
    }
}

TEST(FolderTree, FindNodeByIdWalksInPreOrder)
{
    std::vector<FolderRecord> rows(5);
    const int ids[] = {0, 1, 2, 3, 4};
    // Record 0 is its own parent and becomes the root, giving the branches 0, 1, 2, 4 and 0, 3.
    const int parents[] = {0, 0, 1, 0, 2};
    for (int i = 0; i < 5; ++i) {
        rows[static_cast<std::size_t>(i)].FID = ids[i];
        rows[static_cast<std::size_t>(i)].FParent_ID = parents[i];
        rows[static_cast<std::size_t>(i)].FName = "f" + std::to_string(i);
    }
    // Counts are given for folder 2 and for the root; folders 1, 3 and 4 get none.
    auto root = BuildFolderTree(rows, {{2, 4}, {0, 9}});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Text, "f0");  // no count for the root
    EXPECT_EQ(FindNodeByID(root.get(), 0), root.get());
    // The root is level 0, so node 4, reached through 0, 1 and 2, is level 3.
    EXPECT_EQ(FindNodeByID(root.get(), 4)->Level(), 3);
    EXPECT_EQ(FindNodeByID(root.get(), 2)->Text, "f2 (4)");
    EXPECT_EQ(FindNodeByID(root.get(), 99), nullptr);
    // Two nodes of one id: the first in pre-order.
    FindNodeByID(root.get(), 3)->FID = 4;
    EXPECT_EQ(FindNodeByID(root.get(), 4)->FName, "f4");
    // An empty record list gives no root at all.
    EXPECT_EQ(BuildFolderTree({}, {}), nullptr);
}

TEST(DocumentListRules, RowLooks)
{
    TVTFileItem doc, link;
    link.Link = true;
    struct Case {
        const TVTFileItem* item;
        bool version, exists, selected, focus;
        RowLook look;
    };
    // A link stays navy whether or not it is a version, and a missing link is grey with the second
    // flag set. Selection sets the third flag and gives white with focus or grey without,
    // replacing black, teal and the missing-link grey.
    const Case cases[] = {
        {&doc, false, true, false, false, {kColourBlack, false, false}},
        {&doc, true, true, false, false, {kColourTeal, false, false}},
        {&link, false, true, false, false, {kColourNavy, false, false}},
        {&link, true, true, false, false, {kColourNavy, false, false}},
        {&link, false, false, false, false, {kColourGrey, true, false}},
        {&link, true, false, false, false, {kColourGrey, true, false}},
        {&doc, false, true, true, true, {kColourWhite, false, true}},
        {&doc, true, true, true, false, {kColourGrey, false, true}},
        {&link, false, false, true, true, {kColourWhite, true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentRowLook(*c.item, c.version, c.exists, c.selected, c.focus), c.look);
}
