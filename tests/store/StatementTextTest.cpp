// The statements the document operations send, word for word, as the engine
// sees them.

#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/NewIds.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// Records every statement the connection runs while the object lives.
class StatementLog {
public:
    // Registers a statement trace on the raw handle with this object as its context, so the handle
    // must outlive the log.
    explicit StatementLog(SqliteConnection& conn) : db_(conn.Handle())
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::Record, this);
    }
    // Unregisters with an empty mask so no callback reaches a destroyed log; the tests scope each
    // log in a block so recording stops where the block ends.
    ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    // Copying is refused because the trace holds this object's address; a copy's destructor would
    // unregister the original's trace.
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // The statements that change something, and the ones that read.
    std::vector<std::string> Changes() const { return Filter(false); }
    std::vector<std::string> All() const { return statements_; }

private:
    // The trace passes the prepared statement, and sqlite3_sql gives its text as prepared, with
    // bound parameters not expanded; a null text is skipped.
    static int Record(unsigned, void* self, void* statement, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql)
            static_cast<StatementLog*>(self)->statements_.push_back(sql);
        return 0;
    }
    // A statement counts as a read only when it begins with "select" or "SELECT"; any other
    // beginning, leading spaces or mixed case included, lands among the changes.
    std::vector<std::string> Filter(bool reads) const
    {
        std::vector<std::string> out;
        for (const std::string& s : statements_) {
            const bool read = s.rfind("select", 0) == 0 || s.rfind("SELECT", 0) == 0;
            if (read == reads)
                out.push_back(s);
        }
        return out;
    }

    sqlite3* db_;
    std::vector<std::string> statements_;
};

}  // namespace

TEST(StatementText, AddCheckInRemoveAndCleanUp)
{
    DocumentCabinet cab;
    const std::string path = cab.Outside("Bob's report.pdf");
    WriteBytes(path, ToBytes("body"));
    std::vector<std::string> changes;
    {
        StatementLog log(cab.Cabinet().Conn());
        // In the expected insert the four flag columns read 1, 0, 1, 0, the order of the four
        // booleans passed, and the apostrophe in the path appears doubled through SafeString.
        ASSERT_EQ(AddDocument(3, "Report", path, 0, true, false, true, false), 1);
        // The id query runs before anything else, so the insert can carry id 1.
        EXPECT_EQ(log.All().front(), kNextDocumentIdSQL);
        changes = log.Changes();
    }
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0],
              "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ORIGINAL_NAME, TYPE, DATE_ADDED, DATE_CHANGED, CATEGORY, "
              "ENCRYPTED, COMPRESSED, HISTORY, LINK) VALUES ( 1, 3, 'Report', '" +
                  SafeString(path) + "', '.pdf', '20240305143000', '20240305143000', 0, 1, 0, 1, 0)");

    // A quoted description and a known change date, so the expected history row shows both copied
    // from the document row.
    cab.Exec("update document set description='it''s', date_changed='20240101120000' where id=1");
    const std::string copy = GetBorvikTempDir() + "BORVIK-1-x.pdf";
    WriteBytes(copy, ToBytes("body 2"));
    // The new DATE_CHANGED expected below is FormatTime14 of this modification time, not the test
    // clock.
    ASSERT_TRUE(SetFileModificationTime(copy, 1710000000));
    {
        StatementLog log(cab.Cabinet().Conn());
        ASSERT_TRUE(UpdateDocument(3, 1, copy));
        const auto all = log.All();
        // Three reads checked by position, then the two changes compared below.
        ASSERT_GE(all.size(), 5u);
        EXPECT_EQ(all[0], "select name, description, type, encrypted, compressed, history, date_changed, category, "
                          "link from document where id = 1");
        EXPECT_EQ(all[1], NextVersionNumberSQL(1));
        EXPECT_EQ(all[2], kNextHistoryIdSQL);
        changes = log.Changes();
    }
    // The version row once its file is written, the date once the new body is in place.
    EXPECT_EQ(changes,
              (std::vector<std::string> {
                  "INSERT INTO DOCUMENT_HISTORY (ID, DOC_ID, VERSION_ID, NAME, DESCRIPTION, TYPE, DATE_CHANGED, "
                  "CATEGORY, ENCRYPTED, COMPRESSED)  VALUES (1, 1, 1, 'Report', 'it''s', '.pdf', '20240101120000', 0, "
                  "1, 0)",
                  "UPDATE DOCUMENT SET DATE_CHANGED='" + FormatTime14(1710000000) + "' WHERE ID=1"}));

    {
        StatementLog log(cab.Cabinet().Conn());
        // Removing version 1 deletes its history row by id; removing with 0 deletes the document's
        // whole history and then its row, in the order expected below.
        EXPECT_TRUE(RemoveDocument(1, 1));
        EXPECT_TRUE(RemoveDocument(1, 0));
        RemoveFolder(3);
        RemoveFileFromWatchListTable(1);
        changes = log.Changes();
    }
    EXPECT_EQ(changes, (std::vector<std::string> {"delete from document_history where id=1",
                                                  "delete from document_history where doc_id=1",
                                                  "delete from document where id=1", "delete from folder where id=3",
                                                  "DELETE FROM WATCHLIST WHERE FILE_ID = 1"}));

    {
        // A move changes the row with the folder tree's statement, once the files are copied.
        ASSERT_EQ(AddDocument(3, "Report", path, 0, false, false, false, false), 1);
        StatementLog log(cab.Cabinet().Conn());
        ASSERT_TRUE(MoveDocument(1, 3, 5));
        EXPECT_EQ(log.Changes(), std::vector<std::string> {"update document set folder_id=5 where id=1"});
        // Frees id 1 again, which the add below asserts.
        EXPECT_TRUE(RemoveDocument(1, 0));
    }

    (void)DeleteFileIfExists(copy);
    // A working copy of a removed document of a type with a quote in it, as it was made.
    const std::string quoted = cab.Outside("Bob's notes.it's");
    WriteBytes(quoted, ToBytes("notes"));
    ASSERT_EQ(AddDocument(3, "Notes", quoted, 0, false, false, false, false), 1);
    const std::string stale = GetTempFile(1, 0);
    // The working copy's name keeps the type with its quote, so the cleanup statements must escape
    // it.
    ASSERT_EQ(stale, GetBorvikTempDir() + "BORVIK-1-20240305143000.it's");
    EXPECT_TRUE(RemoveDocument(1, 0));
    // The cleanup names files by their resolved path, so the expected statements use that form; a
    // path that cannot be resolved gives an empty string.
    const std::string real = RealPath(stale).value_or("");
    {
        StatementLog log(cab.Cabinet().Conn());
        CleanupTempFiles();
        // Expected order: the answered copies, this file's recorded state, every document's
        // original name, every watched path, all recorded copies, then the deletion of the removed
        // copy's record.
        EXPECT_EQ(log.All(), (std::vector<std::string> {"select file_name, file_id, file_state, run from answered_copy",
                                                        "select file_state from working_copy where file_name='" +
                                                            SafeString(real) + "'",
                                                        "select original_name from document",
                                                        "select file_name from watchlist",
                                                        "select file_name, file_state from working_copy",
                                                        "delete from working_copy where file_name='" +
                                                            SafeString(real) + "'"}));
    }
    EXPECT_FALSE(PathExists(stale));
}
