// The clean-up of working copies at start and at close: it deletes the
// program's own stale copies and nothing else, in the watch directory and in
// the system temporary directory.

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/WorkingCopyRecords.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// Document 2 (".txt") with its version 40 (".pdf"), document 5 without a
// type; no row has the id 9.
void AddRows(DocumentCabinet& cab)
{
    cab.Exec("insert into document (id, folder_id, name, type) values (2, 1, 'Notes', '.txt'), (5, 1, 'Plain', '')");
    cab.Exec("insert into document_history (id, doc_id, version_id, type) values (40, 2, 1, '.pdf')");
}

}  // namespace

// Only files of exactly a working copy's name form, whatever their id and
// type and whether a row has the id, that are exactly as the program wrote
// them are the program's own. Everything else in the two directories stays:
// the user's files whatever their names, and any file of that form that the
// program did not write as it is now.
TEST(StaleCopies, OnlyTheProgramsOwnWorkingCopiesAreDeleted)
{
    DocumentCabinet cab;
    AddRows(cab);
    struct Case {
        const char* name;
        bool nameForm;
    } cases[] = {
        {"BORVIK-2-20240305143000.txt", true},
        {"BORVIK-40-20240305143000.pdf", true},  // a version's copy
        {"BORVIK-5-20240305143000", true},
        {"BORVIK-9-20240305143000.txt", true},  // no row has the id
        {"BORVIK-9-20240305143000", true},
        {"BORVIK-2-20240305143000.TXT", true},
        {"BORVIK-2-20240305143000.docx", true},  // not the document's type
        {"BORVIK-2-20240305143000.txt~", true},
        {"BORVIK-2-20240305143000 (copy).txt", true},
        {"BORVIK-40-20240305143000.txt", true},
        {"BORVIK-9-20240305143000.tar.gz", true},
        {"borvik-notes.txt", false},
        {"BORVIK-notes.txt", false},
        {"borvik-2-20240305143000.txt", false},
        {"Borvik-2-20240305143000.txt", false},
        {"BORVIK-2-2024030514300.txt", false},
        {"BORVIK-02-20240305143000.txt", false},
        {"BORVIK--2-20240305143000.txt", false},
    };
    const std::string directories[] = {GetBorvikTempDir(), cab.TempDir()};
    for (const bool asMade : {false, true}) {
        SCOPED_TRACE(asMade ? "as the program wrote them" : "as someone else wrote them");
        for (const std::string& directory : directories)
            for (const Case& c : cases) {
                WriteBytes(directory + c.name, ToBytes(asMade ? "as made" : "someone else's"));
                if (asMade)
                    RecordWorkingCopy(directory + c.name);
            }
        CleanupTempFiles();
        for (const std::string& directory : directories)
            for (const Case& c : cases)
                EXPECT_EQ(PathExists(directory + c.name), !(asMade && c.nameForm)) << directory + c.name;
    }
}

// A file that a row names is never a stale copy, however the row writes its
// path: a linked document's only file, a document's source, a watched copy.
// Paths are compared as the system resolves them, so that doubled slashes,
// "." and "..", and links to the file or to a directory on its way name the
// file as well as its plain path does.
TEST(StaleCopies, AFileThatARowNamesIsNeverDeletedHoweverItsPathIsWritten)
{
    DocumentCabinet cab;
    AddRows(cab);
    const std::string temp = cab.TempDir();
    const std::string watch = GetBorvikTempDir();
    const std::string outside = cab.Outside("");
    ASSERT_TRUE(ForceDirectories(outside));
    ASSERT_TRUE(ForceDirectories(temp + "sub"));
    ASSERT_EQ(::symlink(temp.c_str(), (outside + "temp-link").c_str()), 0);
    ASSERT_EQ(::symlink(watch.c_str(), (outside + "watch-link").c_str()), 0);
    ASSERT_EQ(::symlink((temp + "BORVIK-2-20240101000004.txt").c_str(), (outside + "alias.txt").c_str()), 0);

    struct Case {
        const char* what;
        std::string file;
        std::string named;  // as the row writes it
        const char* table;  // "link", "source" or "watch"
    } cases[] = {
        {"a linked document's file", temp + "BORVIK-2-20240101000001.txt", temp + "BORVIK-2-20240101000001.txt",
         "link"},
        {"doubled slashes", temp + "BORVIK-2-20240101000002.txt",
         temp.substr(0, temp.size() - 1) + "//BORVIK-2-20240101000002.txt", "link"},
        {"a way through ..", temp + "BORVIK-2-20240101000003.txt", temp + "sub/../BORVIK-2-20240101000003.txt",
         "link"},
        {"a link to the file", temp + "BORVIK-2-20240101000004.txt", outside + "alias.txt", "link"},
        {"a link to its directory", temp + "BORVIK-2-20240101000005.txt",
         outside + "temp-link/BORVIK-2-20240101000005.txt", "link"},
        {"a linked copy in the watch directory", watch + "BORVIK-2-20240101000006.txt",
         watch + "./BORVIK-2-20240101000006.txt", "link"},
        {"a document's source", temp + "BORVIK-5-20240101000007", temp + "./BORVIK-5-20240101000007", "source"},
        {"a watched copy through ..", temp + "BORVIK-40-20240101000008.pdf",
         temp + "sub/../BORVIK-40-20240101000008.pdf", "watch"},
        {"a watched copy through a link", watch + "BORVIK-2-20240101000009.txt",
         outside + "watch-link/BORVIK-2-20240101000009.txt", "watch"},
    };
    std::int32_t id = 100;
    for (const Case& c : cases) {
        WriteBytes(c.file, ToBytes(c.what));
        RecordWorkingCopy(c.file);  // as made: only the row keeps it
        const std::string table = c.table;
        if (table == "watch")
            cab.Exec("insert into watchlist (file_id, file_name) values (2, '" + SafeString(c.named) + "')");
        else
            cab.Exec("insert into document (id, folder_id, name, original_name, type, link) values (" +
                     std::to_string(++id) + ", 1, 'Mine', '" + SafeString(c.named) + "', '.txt', " +
                     (table == "link" ? "1" : "0") + ")");
    }
    const std::string stale = temp + "BORVIK-2-20240101000010.txt";
    WriteBytes(stale, ToBytes("stale"));
    RecordWorkingCopy(stale);

    CleanupTempFiles();
    for (const Case& c : cases) {
        ASSERT_TRUE(FileExists(c.file)) << c.what;
        EXPECT_EQ(ReadBytes(c.file), ToBytes(c.what)) << c.what;
    }
    EXPECT_FALSE(PathExists(stale));
    EXPECT_TRUE(cab.Ui().Log().empty());
}

namespace {

// Stores `content` as a new document of type `type` in folder 1 and answers its id.
std::int32_t AddStored(DocumentCabinet& cab, const std::string& type, const std::string& content)
{
    const std::string source = cab.Outside("source" + type);
    WriteBytes(source, ToBytes(content));
    return AddDocument(1, "Report", source, 0, false, false, true, false);
}

// The working copy's name with its type swapped for `type`, as an office
// program names a save in another format beside it.
std::string InAnotherFormat(const std::string& copy, const std::string& type)
{
    return copy.substr(0, copy.find_last_of('.')) + type;
}

}  // namespace

// Once a document or version is removed, a file of a working copy's name is
// the program's own only when it is exactly a copy the program made: such a
// copy, left as it was made, goes. The user's saves beside it in another
// format, a copy the user changed or saved over, and a name the program never
// made all stay, however much they look like its copies.
TEST(StaleCopies, AfterARemovalOnlyCopiesExactlyAsTheProgramMadeThemGo)
{
    DocumentCabinet cab;
    const std::int32_t doc = AddStored(cab, ".docx", "the report");
    ASSERT_EQ(doc, 1);
    const std::string body = cab.Outside("edited.docx");
    WriteBytes(body, ToBytes("the report, second draft"));
    ASSERT_TRUE(UpdateDocument(1, doc, body));  // version 1, history row 1
    ASSERT_EQ(Number(cab, "select count(*) from document_history where id=1"), 1);

    const std::string untouched = GetTempFile(doc, 0);
    const std::string editedInPlace = GetTempFile(doc, 0);
    const std::string savedOver = GetTempFile(doc, 0);
    const std::string versionCopy = GetTempFile(1, 1);
    const std::string watched = GetTempFile(doc, 0);
    ASSERT_EQ(std::set<std::string>({untouched, editedInPlace, savedOver, versionCopy, watched}).size(), 5u);
    cab.Exec("insert into watchlist (file_id, file_name) values (1, '" + SafeString(watched) + "')");

    const std::string otherFormat = InAnotherFormat(watched, ".odt");
    WriteBytes(otherFormat, ToBytes("the user's save in another format"));
    WriteBytes(editedInPlace, ToBytes("edits saved in place"));
    WriteBytes(savedOver + ".tmp", ToBytes("edits saved by renaming a new file over it"));
    ASSERT_TRUE(RenameFile(savedOver + ".tmp", savedOver));
    const std::string neverMade = GetBorvikTempDir() + "BORVIK-9-20240305143000.txt";
    WriteBytes(neverMade, ToBytes("a file the program never made"));

    ASSERT_TRUE(RemoveDocument(doc, 0));
    ASSERT_EQ(Number(cab, "select count(*) from document_history"), 0);
    CleanupTempFiles();

    struct Case {
        const char* what;
        std::string path;
        bool gone;
    } cases[] = {
        {"the program's copy, as made", untouched, true},
        {"the version's copy, as made", versionCopy, true},
        {"a watched copy", watched, false},
        {"a save in another format beside the watched copy", otherFormat, false},
        {"a copy edited in place", editedInPlace, false},
        {"a copy saved over by rename", savedOver, false},
        {"a name the program never made", neverMade, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!PathExists(c.path), c.gone) << c.what << ": " << c.path;
    EXPECT_EQ(PathExists(otherFormat) ? ReadBytes(otherFormat) : ToBytes("(gone)"),
              ToBytes("the user's save in another format"));
}

// A cabinet from before copies were recorded gets the table at its next start
// and works on: its copies, which nothing shows to be exactly as the program
// made them, stay, whether or not their document is there; copies made from
// then on are recorded and go.
TEST(StaleCopies, ACabinetFromBeforeTheRecordsKeepsWorking)
{
    DocumentCabinet cab;
    ASSERT_EQ(AddStored(cab, ".txt", "kept"), 1);
    ASSERT_EQ(AddStored(cab, ".txt", "removed"), 2);
    cab.Exec("drop table working_copy");
    const std::string ofKept = GetBorvikTempDir() + "BORVIK-1-20240101120000.txt";
    const std::string ofRemoved = GetBorvikTempDir() + "BORVIK-2-20240101120000.txt";
    WriteBytes(ofKept, ToBytes("kept"));
    WriteBytes(ofRemoved, ToBytes("removed"));
    ASSERT_TRUE(RemoveDocument(2, 0));

    ASSERT_TRUE(CheckDataTables(cab.Cabinet().Conn(), false));
    CleanupTempFiles();
    EXPECT_TRUE(PathExists(ofKept));
    EXPECT_TRUE(PathExists(ofRemoved));
    EXPECT_EQ(Number(cab, "select count(*) from document"), 1);

    const std::string copy = GetTempFile(1, 0);
    ASSERT_TRUE(RemoveDocument(1, 0));
    CleanupTempFiles();
    EXPECT_FALSE(PathExists(copy));
    EXPECT_TRUE(PathExists(ofRemoved));
    EXPECT_TRUE(cab.Ui().Log().empty());
}

// Copies the user edited stay, whatever row has their id: an edited copy of
// a history version (which is never watched) while its document is there,
// and a save in another format beside a removed document's copy once a new
// document of that format has taken the freed id. The copies as made go.
TEST(StaleCopies, EditedCopiesStayWhateverRowHasTheirId)
{
    DocumentCabinet cab;
    const std::int32_t versioned = AddStored(cab, ".txt", "the first draft");
    const std::string edit = cab.Outside("second.txt");
    WriteBytes(edit, ToBytes("the second draft"));
    ASSERT_TRUE(UpdateDocument(1, versioned, edit));  // version 1, history row 1
    const std::string versionCopy = GetTempFile(1, 1);
    WriteBytes(versionCopy, ToBytes("the first draft, edited by hand"));

    const std::int32_t removed = AddStored(cab, ".docx", "the report");
    const std::string copy = GetTempFile(removed, 0);
    const std::string otherFormat = InAnotherFormat(copy, ".odt");
    WriteBytes(otherFormat, ToBytes("the user's save in another format"));
    ASSERT_TRUE(RemoveDocument(removed, 0));
    ASSERT_EQ(AddStored(cab, ".odt", "a new document"), removed);  // the freed id taken again

    CleanupTempFiles();
    EXPECT_EQ(PathExists(versionCopy) ? ReadBytes(versionCopy) : ToBytes("(gone)"),
              ToBytes("the first draft, edited by hand"));
    EXPECT_EQ(PathExists(otherFormat) ? ReadBytes(otherFormat) : ToBytes("(gone)"),
              ToBytes("the user's save in another format"));
    EXPECT_FALSE(PathExists(copy));
    EXPECT_TRUE(cab.Ui().Log().empty());
}
