// The folder and document dialogs' statements word for word, run on a real
// cabinet, and what the dialogs make of a chosen file and of typed entries.

#include "store/Database.h"
#include "store/DialogEntries.h"
#include "store/DialogStatements.h"
#include "store/NewIds.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// Sets only id, name and parent; the flags and description keep the record's defaults.
FolderRecord Folder(std::int32_t id, const std::string& name, std::int32_t parent)
{
    FolderRecord folder;
    folder.FID = id;
    folder.FName = name;
    folder.FParent_ID = parent;
    return folder;
}

// Quotes in the name, the original path and the description, and a CR LF in the description,
// exercise quoting; encrypted and history are on so that the flag columns differ.
DocumentDialogValues Document()
{
    DocumentDialogValues document;
    document.ID = 4;
    document.FOLDER_ID = 1;
    document.Name = "Bob's notes";
    document.OriginalName = "/home/o'neil/a b.txt";
    document.Description = "line 1\r\nit's";
    document.Type = ".txt";
    document.Encrypted = true;
    document.History = true;
    return document;
}

}  // namespace

TEST(DialogStatements, FolderStatementsWordForWord)
{
    // The next folder id is one above the largest. Once the largest reaches 2147483647, it falls
    // back to the least of 1 and every used id plus one that is itself unused. With folders 0, 1
    // and 2 the largest is 2, so the answer is 3.
    EXPECT_EQ(kNextFolderIdSQL,
              "select case when m < 1 then 1 when m < 2147483647 then m + 1 else (select min(c) from (select 1 as c "
              "union all select id + 1 from (select id from folder) where id between 1 and 2147483646) where c not in "
              "(select id from (select id from folder) where id is not null)) end from (select (select "
              "coalesce(max(id), 0) from folder) as m)");
    // id<>5 leaves the folder being edited out of the count, and the name's quote is doubled.
    EXPECT_EQ(SameFolderNameCountSQL(1, "O'Brien", 5),
              "select count(*) from folder where parent_id=1 and name='O''Brien' and id<>5");

    FolderRecord folder = Folder(5, "O'Brien", 1);
    folder.FDescription = "Tom's\r\npapers";
    folder.FCompress = true;
    folder.FHistory = true;
    // Booleans are written as 0 or 1, and the expected text keeps the double space before VALUES.
    EXPECT_EQ(InsertFolderSQL(folder),
              "INSERT INTO FOLDER (ID, NAME, DESCRIPTION, PARENT_ID, ENCRYPT, COMPRESS, HISTORY)  VALUES (5, "
              "'O''Brien', 'Tom''s\r\npapers', 1, 0, 1, 1)");
    folder.FEncrypt = true;
    folder.FCompress = false;
    // An update writes name, parent, description and the three flags, with the id only in the
    // WHERE clause.
    EXPECT_EQ(UpdateFolderSQL(folder),
              " UPDATE FOLDER SET  NAME = 'O''Brien',  PARENT_ID = 1,  DESCRIPTION = 'Tom''s\r\npapers',  ENCRYPT = 1, "
              " COMPRESS = 0,  HISTORY = 1 WHERE ID=5");
}

TEST(DialogStatements, DocumentStatementsWordForWord)
{
    // Ids found in any of these tables count as used, so an id still referenced by the watch list,
    // the history or an answered copy is not given out again.
    const std::string used = "select id from document union all select file_id from watchlist union all select "
                             "doc_id from document_history union all select file_id from answered_copy";
    EXPECT_EQ(kNextDocumentIdSQL,
              "select case when m < 1 then 1 when m < 2147483647 then m + 1 else (select min(c) from (select 1 as c "
              "union all select id + 1 from (" + used + ") where id between 1 and 2147483646) where c not in (select "
              "id from (" + used + ") where id is not null)) end from (select max(coalesce((select max(id) from "
              "document), 0), coalesce((select max(file_id) from watchlist), 0), coalesce((select max(doc_id) from "
              "document_history), 0), coalesce((select max(file_id) from answered_copy), 0)) as m)");
    DocumentDialogValues document = Document();
    // The given time fills both DATE_ADDED and DATE_CHANGED, CATEGORY is the empty string, and
    // COMPRESSED and LINK are 0.
    EXPECT_EQ(InsertDocumentSQL(document, "20240305143000"),
              "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ORIGINAL_NAME, DESCRIPTION, TYPE, DATE_ADDED, DATE_CHANGED, "
              "CATEGORY, ENCRYPTED, COMPRESSED, HISTORY, LINK)  VALUES (4, 1, 'Bob''s notes', '/home/o''neil/a b.txt', "
              "'line 1\r\nit''s', '.txt', '20240305143000', '20240305143000', '', 1, 0, 1, 0)");
    document.Link = true;
    document.Encrypted = false;
    document.History = false;
    // The update leaves folder, original name, type and dates untouched.
    EXPECT_EQ(UpdateDocumentSQL(document),
              " UPDATE DOCUMENT SET  NAME = 'Bob''s notes',  DESCRIPTION = 'line 1\r\nit''s',  ENCRYPTED = 0,  "
              "COMPRESSED = 0,  LINK = 1,  HISTORY = 0 WHERE ID=4");
}

// The texts run as they stand and store the values exactly; the sibling check
// counts other folders of the same name only, letter case included.
TEST(DialogStatements, RunOnTheCabinet)
{
    TestCabinet cab;
    SqliteConnection& conn = cab.Conn();
    // The seeded folders 0 to 2 make 3 the next id.
    ASSERT_EQ(GetIntegerField(conn, kNextFolderIdSQL), 3);
    ASSERT_EQ(DoSQL(conn, InsertFolderSQL(Folder(3, "O'Brien", 1))), "");
    ASSERT_EQ(DoSQL(conn, InsertFolderSQL(Folder(4, "Docs", 1))), "");
    EXPECT_EQ(GetStringField(conn, "select name from folder where id=3"), "O'Brien");

    // Only an exact name with the same letter case, under the same parent and with another id, is
    // counted.
    EXPECT_EQ(GetIntegerField(conn, SameFolderNameCountSQL(1, "Docs", 5)), 1);
    EXPECT_EQ(GetIntegerField(conn, SameFolderNameCountSQL(1, "docs", 5)), 0);
    EXPECT_EQ(GetIntegerField(conn, SameFolderNameCountSQL(1, "Docs", 4)), 0);  // its own name
    EXPECT_EQ(GetIntegerField(conn, SameFolderNameCountSQL(2, "Docs", 5)), 0);
    // The root's children share its parent id 0, so none may take the root's name.
    EXPECT_EQ(GetIntegerField(conn, SameFolderNameCountSQL(0, "Archive", 5)), 1);
    // The unique index refuses a duplicate that gets past the check.
    EXPECT_NE(DoSQL(conn, InsertFolderSQL(Folder(5, "Docs", 1))), "");

    // Spaces are stored as given, so trimming is the dialog's job, not the statement's.
    FolderRecord renamed = Folder(3, "  spaced ' name ", 2);
    renamed.FHistory = true;
    ASSERT_EQ(DoSQL(conn, UpdateFolderSQL(renamed)), "");
    // history concatenates as 1, the flag stored as an integer.
    EXPECT_EQ(GetStringField(conn, "select name || '|' || parent_id || '|' || history from folder where id=3"),
              "  spaced ' name |2|1");

    DocumentDialogValues document = Document();
    // A cabinet without documents gives 1 as the next id; the record inserted still carries its
    // own id 4.
    ASSERT_EQ(GetIntegerField(conn, kNextDocumentIdSQL), 1);
    ASSERT_EQ(DoSQL(conn, InsertDocumentSQL(document, "20240305143000")), "");
    // typeof(category) being text shows the empty string was stored, not NULL.
    EXPECT_EQ(GetStringField(conn, "select name || '|' || original_name || '|' || description || '|' || category || "
                                   "'|' || typeof(category) || '|' || date_added || '|' || date_changed from document"),
              "Bob's notes|/home/o'neil/a b.txt|line 1\r\nit's||text|20240305143000|20240305143000");
    document.Name = "Renamed";
    document.History = false;
    ASSERT_EQ(DoSQL(conn, UpdateDocumentSQL(document)), "");
    // Only name and history changed; encrypted stays 1 from the insert while compressed and link
    // stay 0.
    EXPECT_EQ(GetStringField(conn, "select name || encrypted || compressed || history || link || type from document"),
              "Renamed1000.txt");
}

TEST(DialogEntries, FileDataFromPath)
{
    struct Case {
        const char* path;
        const char* currentName;
        const char* name;
        const char* type;
    };
    // The name is what follows the last slash or backslash, up to the last dot. A file name
    // starting with its only dot gives it all as type and an empty name. A current name that is
    // blank after trimming is replaced; any other is kept.
    const Case cases[] = {
        {"/home/anna/Tax 2013.final.pdf", "", "Tax 2013.final", ".pdf"},
        {"/home/anna/README", "", "README", ""},
        {"/home/anna/.profile", "", "", ".profile"},
        {"C:\\Users\\anna\\scan.tiff", "", "scan", ".tiff"},
        {"/mixed\\dir/notes.v2.txt", " \t", "notes.v2", ".txt"},
        {"/home/anna/second.odt", "First name", "First name", ".odt"},  // the name stays, the type follows
        {"/home/anna.d/plain", "", "plain", ""},                       // a dot in a directory is no extension
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const DocumentFileData data = FileDataFromPath(c.path, c.currentName);
        EXPECT_EQ(data.Name, c.name) << c.path;
        EXPECT_EQ(data.Type, c.type) << c.path;
    }
    // The directory part keeps its trailing slash and is empty when the path has no slash.
    EXPECT_EQ(SplitSourcePath("/home/anna/a.txt"), std::make_pair(std::string("/home/anna/"), std::string("a.txt")));
    EXPECT_EQ(SplitSourcePath("a.txt"), std::make_pair(std::string(""), std::string("a.txt")));
}

TEST(DialogEntries, TrimEntry)
{
    // Spaces, tabs, CR and LF are removed at both ends only; runs inside stay.
    EXPECT_EQ(TrimEntry("  Reports 2024 \r\n\t"), "Reports 2024");
    EXPECT_EQ(TrimEntry(" \r\n "), "");
    EXPECT_EQ(TrimEntry("a  b"), "a  b");
    EXPECT_EQ(TrimEntry("\xC3\xA9t\xC3\xA9 "), "\xC3\xA9t\xC3\xA9");  // letters beyond ASCII stay whole
}
