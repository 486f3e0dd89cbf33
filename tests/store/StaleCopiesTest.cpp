// The clean-up of working copies at start and at close: it deletes the
// program's own stale copies and nothing else, in the watch directory and in
// the system temporary directory.

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>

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

// Only names of exactly a working copy's form, with the type of the document
// or version their id names, are the program's own. Everything else in the
// two directories stays: the user's files whatever their names, files an
// editor wrote beside a copy in another format or as a backup.
TEST(StaleCopies, OnlyTheProgramsOwnWorkingCopiesAreDeleted)
{
    DocumentCabinet cab;
    AddRows(cab);
    struct Case {
        const char* name;
        bool deleted;
    } cases[] = {
        {"BORVIK-2-20240305143000.txt", true},
        {"BORVIK-40-20240305143000.pdf", true},  // a version's copy
        {"BORVIK-5-20240305143000", true},
        // A removed document's or version's: no row has the id, and the rest is a type as adding gives one.
        {"BORVIK-9-20240305143000.txt", true},
        {"BORVIK-9-20240305143000", true},
        {"borvik-notes.txt", false},
        {"BORVIK-notes.txt", false},
        {"borvik-2-20240305143000.txt", false},
        {"Borvik-2-20240305143000.txt", false},
        {"BORVIK-2-20240305143000.TXT", false},
        {"BORVIK-2-20240305143000.docx", false},  // the editor saved it in another format
        {"BORVIK-2-20240305143000.txt~", false},  // the editor's backup
        {"BORVIK-2-20240305143000.txt.bak", false},
        {"BORVIK-2-20240305143000 (copy).txt", false},
        {"BORVIK-2-20240305143000.pdf", false},  // the version's type, not the document's
        {"BORVIK-40-20240305143000.txt", false},
        {"BORVIK-2-20240305143000", false},
        {"BORVIK-2-2024030514300.txt", false},
        {"BORVIK-2-202403051430000.txt", false},
        {"BORVIK-02-20240305143000.txt", false},
        {"BORVIK--2-20240305143000.txt", false},
        {"BORVIK-9-20240305143000.tar.gz", false},
        {"BORVIK-9-20240305143000 notes", false},
    };
    const std::string directories[] = {GetBorvikTempDir(), cab.TempDir()};
    for (const std::string& directory : directories)
        for (const Case& c : cases)
            WriteBytes(directory + c.name, ToBytes("x"));

    CleanupTempFiles();
    for (const std::string& directory : directories)
        for (const Case& c : cases)
            EXPECT_EQ(PathExists(directory + c.name), !c.deleted) << directory + c.name;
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

    CleanupTempFiles();
    for (const Case& c : cases) {
        ASSERT_TRUE(FileExists(c.file)) << c.what;
        EXPECT_EQ(ReadBytes(c.file), ToBytes(c.what)) << c.what;
    }
    EXPECT_FALSE(PathExists(stale));
    EXPECT_TRUE(cab.Ui().Log().empty());
}
