// Ids of new rows when a row already holds the largest 32-bit id, 2147483647,
// or one past it (written by another program): the next row takes the lowest
// id from 1 that nothing uses, for documents, folders, history rows and the
// version numbers of one document. Below the top the rule stays the largest
// plus one.

#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DialogStatements.h"
#include "store/NewIds.h"
#include "store/DocumentOperations.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ErrorOf.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace borvik;
using namespace borvik::test;

namespace {

// Adds a document through AddDocument; answers its id (-1 when refused).
std::int32_t AddLetter(DocumentCabinet& cab)
{
    const std::string source = cab.Outside("letter.txt");
    WriteBytes(source, ToBytes("a letter"));
    return AddDocument(1, "Letter", source, 0, false, false, true, false);
}

struct DocumentCase {
    const char* what;
    const char* rows;    // already in the cabinet: statements apart by ";"
    std::int32_t added;  // the id the next document gets
};

const DocumentCase kDocumentCases[] = {
    {"a watch-list row at the top",
     "insert into watchlist (file_id, file_name) values (2147483647, '/nowhere/BORVIK-2147483647-20240101120000.txt')",
     1},
    {"a document at the top, ids 1 and 2 taken",
     "insert into document (id, folder_id, name) values (1, 1, 'a'), (2, 1, 'b'), (2147483647, 1, 'top')", 3},
    {"versions of a removed document at the top, 1 taken by a watch-list row",
     "insert into document_history (id, doc_id, version_id) values (1, 2147483647, 1);"
     "insert into watchlist (file_id, file_name) values (1, '/nowhere/x')",
     2},
    {"a watch-list row past the 32-bit range",
     "insert into watchlist (file_id, file_name) values (5000000000, '/nowhere/x')", 1},
    {"below the top: the largest plus one, with 3 and 7 taken",
     "insert into document (id, folder_id, name) values (3, 1, 'a'), (7, 1, 'b')", 8},
};

}  // namespace

// Adding a document (the add of several files and drops, and the dialog's
// statement) gives the lowest free id once the largest is at the top.
TEST(NewIds, ADocumentAtTheTopOfTheRangeTakesTheLowestFreeId)
{
    for (const DocumentCase& c : kDocumentCases) {
        SCOPED_TRACE(c.what);
        DocumentCabinet cab;
        const std::string rows = c.rows;
        for (std::size_t from = 0, end; from < rows.size(); from = end + 1) {
            end = std::min(rows.find(';', from), rows.size());
            cab.Exec(rows.substr(from, end - from));
        }
        std::int32_t next = 0;
        EXPECT_EQ(ErrorOf([&] { next = GetIntegerField(cab.Cabinet().Conn(), kNextDocumentIdSQL); }), "");
        EXPECT_EQ(next, c.added);
        std::int32_t id = -1;
        EXPECT_EQ(ErrorOf([&] { id = AddLetter(cab); }), "");
        EXPECT_EQ(id, c.added);
        EXPECT_EQ(Text(cab, "select name from document where id=" + std::to_string(c.added)), "Letter");
        EXPECT_TRUE(FileExists(cab.InFolder(1, std::to_string(c.added))));
    }
}

TEST(NewIds, AFolderAtTheTopOfTheRangeTakesTheLowestFreeId)
{
    DocumentCabinet cab;
    cab.Exec("insert into folder (id, name, parent_id) values (2147483647, 'Top', 0), (4, 'Four', 0)");
    std::int32_t id = 0;
    EXPECT_EQ(ErrorOf([&] { id = GetIntegerField(cab.Cabinet().Conn(), kNextFolderIdSQL); }), "");
    EXPECT_EQ(id, 3);
}

// A check-in with history where the history ids, or the version numbers of
// the document, have reached the top: the version is kept under the lowest
// free id or number, without a word.
TEST(NewIds, AVersionAtTheTopOfTheRangeTakesTheLowestFreeIdAndNumber)
{
    struct Case {
        const char* what;
        const char* rows;
        std::int32_t histId;
        std::int32_t version;
    } cases[] = {
        {"a history id at the top", "insert into document_history (id, doc_id, version_id) values (2147483647, 9, 1)",
         1, 1},
        {"the document's version number at the top, history ids 1 and 2 taken",
         "insert into document_history (id, doc_id, version_id) values (1, 1, 2147483647), (2, 1, 1)", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentCabinet cab;
        ASSERT_EQ(AddLetter(cab), 1);
        cab.Exec(c.rows);
        const std::string copy = cab.Outside("edited.txt");
        WriteBytes(copy, ToBytes("the letter, edited"));
        bool stored = false;
        EXPECT_EQ(ErrorOf([&] { stored = UpdateDocument(1, 1, copy); }), "");
        EXPECT_TRUE(stored);
        EXPECT_TRUE(cab.Ui().Calls("ShowError").empty()) << cab.Ui().Calls("ShowError").front();
        EXPECT_EQ(Number(cab, "select count(*) from document_history where id=" + std::to_string(c.histId) +
                                  " and doc_id=1 and version_id=" + std::to_string(c.version)),
                  1);
        const std::string version = cab.InFolder(1, "1." + std::to_string(c.version));
        EXPECT_EQ(PathExists(version) ? ReadBytes(version) : ToBytes("(missing)"), ToBytes("a letter"));
        EXPECT_EQ(ReadBytes(cab.InFolder(1, "1")), ToBytes("the letter, edited"));
    }
}
