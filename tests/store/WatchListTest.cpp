#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/NewIds.h"
#include "store/WatchList.h"
#include "store/WatchPoll.h"
#include "store/WatchReview.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/store/WatchListFixture.h"
#include "tests/support/HoldAtStep.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/SecondConnection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace borvik;
using namespace borvik::test;
using Answer = UserInterface::Answer;

namespace {

// The file's modification time to the nanosecond, and setting it so.
timespec ModifiedAt(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

void SetModifiedAt(const std::string& path, const timespec& time)
{
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Waits on a thread of its own until the thread `tid` sleeps in a system
// sleep (as the database does while another program holds it), then runs
// `act`. Bounded: after ten seconds it acts all the same.
std::thread WhenAsleep(pid_t tid, std::function<void()> act)
{
    return std::thread([tid, act = std::move(act)] {
        const std::string syscall = "/proc/self/task/" + std::to_string(tid) + "/syscall";
        for (int tries = 0; tries < 100000; ++tries) {
            std::ifstream in(syscall);
            long number = -1;
            in >> number;
            if (number == SYS_nanosleep || number == SYS_clock_nanosleep)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        act();
    });
}

}  // namespace

TEST(WatchList, RowRecordsPathTimesAndLinkFlagAndCopiesArePrivate)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t kept = wc.AddKept();
    const std::string linkedPath = LongPath(wc.Cab().Outside(""), "it's linked.txt");
    const std::int32_t linked = wc.AddLink(linkedPath);

    const std::string copy = wc.Open(list, kept);
    EXPECT_EQ(wc.Open(list, linked), linkedPath);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.WatchedFiles[0].FOriginalTimestamp, FormatTime14(FileModificationTime(copy)));
    EXPECT_EQ(list.WatchedFiles[1].FFileName, linkedPath);
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(kept, copy), Row(linked, linkedPath)}));
    const std::string where = " from watchlist where file_id=" + std::to_string(linked);
    EXPECT_EQ(Text("select orig_ts" + where), FormatTime14(FileModificationTime(linkedPath)));
    EXPECT_EQ(Text("select open_ts" + where), FormatTime14(DocumentCabinet::kClock + 2));
    EXPECT_EQ(Number("select link" + where), 1);
    EXPECT_EQ(Number("select link from watchlist where file_id=" + std::to_string(kept)), 0);

    struct stat info {};
    ASSERT_EQ(::stat(GetBorvikTempDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(WatchList, ChangeIsAnyOtherTimeAMissingFileOrADirectory)
{
    WatchCabinet wc;
    const std::int32_t id = wc.AddKept();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> act;
        bool changed;
    } cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"saved", [](const std::string& p) { Edit(p, "new"); }, true},
        {"touched only", [](const std::string& p) { ASSERT_TRUE(SetFileModificationTime(p, kEdited)); }, true},
        {"deleted", [](const std::string& p) { ASSERT_TRUE(DeleteFileIfExists(p)); }, true},
        {"a directory now", [](const std::string& p) { ASSERT_TRUE(DeleteFileIfExists(p)); ASSERT_TRUE(ForceDirectories(p)); },
         true},
    };
    for (const Case& c : cases) {
        TWatchList list;
        const std::string path = wc.Open(list, id);
        c.act(path);
        EXPECT_EQ(list.HasChanged(0), c.changed) << c.what;
        EXPECT_EQ(list.HasChanged(0), c.changed) << c.what << ", asked again";
        EXPECT_EQ(list.NextChanged(0).has_value(), c.changed) << c.what;
    }
    // Put back to the recorded instant, the file reads as unchanged again.
    TWatchList list;
    const std::string path = wc.Open(list, id);
    const timespec original = ModifiedAt(path);
    ASSERT_TRUE(SetFileModificationTime(path, kEdited));
    EXPECT_TRUE(list.HasChanged(0));
    SetModifiedAt(path, original);
    EXPECT_FALSE(list.HasChanged(0));
}

TEST(WatchList, RemovingOneCopyKeepsTheOtherCopysRowAndEntry)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t a = wc.AddKept("A");
    const std::int32_t b = wc.AddKept("B");
    const std::string a1 = wc.Open(list, a);
    const std::string a2 = wc.Open(list, a);
    const std::string b1 = wc.Open(list, b);
    ASSERT_NE(a1, a2);

    EXPECT_EQ(list.RemoveFile(a, a1), "");
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(a, a2), Row(b, b1)}));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.WatchedFiles[0].FFileName, a2);

    list.UnwatchFile(b, a2);  // no entry has both: nothing happens
    list.UnwatchFile(a, b1);
    EXPECT_EQ(list.Count(), 2);
    list.UnwatchFile(b, b1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(WatchRows().size(), 2u);  // the table is not touched
    EXPECT_EQ(list.FolderID(a), 1);
    EXPECT_EQ(list.FolderID(999), 0);
}

TEST(DocumentIds, AnIdThatAWatchRowNamesIsNotGivenAgain)
{
    WatchCabinet wc;
    TWatchList list;
    (void)wc.AddKept("A");
    const std::int32_t removed = wc.AddKept("B");
    (void)wc.Open(list, removed);
    ASSERT_TRUE(RemoveDocument(removed, 0));

    // Both ways of adding: the document dialog's id and AddDocument's.
    EXPECT_EQ(GetIntegerField(Shared().Connection, kNextDocumentIdSQL), removed + 1);
    EXPECT_EQ(wc.AddKept("C"), removed + 1);
    // A row naming an id beyond every document keeps the ids up to it.
    wc.Cab().Exec("insert into watchlist (file_id, file_name, orig_ts, open_ts, link) values (10, 'x', '', '', 0)");
    EXPECT_EQ(wc.AddKept("D"), 11);
    // Once no row names them, new ids follow the documents again.
    wc.Cab().Exec("delete from watchlist");
    ASSERT_TRUE(RemoveDocument(11, 0));
    EXPECT_EQ(wc.AddKept("E"), removed + 2);
}

// A removal cut short (an older program's, whose statement for the versions
// failed) leaves version rows whose document row is gone: the next document
// must not get that id, or those versions would show and restore as its own.
TEST(DocumentIds, AnIdThatAVersionRowNamesIsNotGivenAgain)
{
    WatchCabinet wc;
    (void)wc.AddKept("A");
    const std::int32_t removed = wc.AddKept("B");
    const std::string edit = wc.Cab().Outside("edit.txt");
    WriteBytes(edit, ToBytes("second content"));
    ASSERT_TRUE(UpdateDocument(1, removed, edit));
    const std::string id = std::to_string(removed);
    ASSERT_EQ(Number("select count(*) from document_history where doc_id=" + id), 1);
    wc.Cab().Exec("delete from document where id=" + id);

    // Both ways of adding: the document dialog's id and AddDocument's.
    EXPECT_EQ(GetIntegerField(Shared().Connection, kNextDocumentIdSQL), removed + 1);
    const std::int32_t added = wc.AddKept("C");
    EXPECT_EQ(added, removed + 1);
    EXPECT_EQ(Number("select count(*) from document_history where doc_id=" + std::to_string(added)), 0);
    // Once the version rows are gone, new ids follow the documents again.
    wc.Cab().Exec("delete from document_history");
    ASSERT_TRUE(RemoveDocument(added, 0));
    EXPECT_EQ(wc.AddKept("D"), removed);
}

// Local times move back: a document added under Tokyo time and opened after a
// restart under Los Angeles time, or added at 02:30 summer time in Berlin and
// opened 40 minutes later at 02:10 winter time, has an opening time before its
// time of adding. Its copy goes back into it all the same, through the poll
// and through the review.
TEST(WatchList, ACopyGoesBackIntoItsDocumentWhateverTheClocksDid)
{
    struct Case {
        const char* what;
        const char* addZone;
        UnixSeconds addAt;
        const char* dateAdded;
        const char* openZone;
        UnixSeconds openAt;
        const char* opened;
    } cases[] = {
        {"Tokyo, then Los Angeles", "Asia/Tokyo", 1709640000, "20240305210000", "America/Los_Angeles", 1709643600,
         "20240305050001"},
        {"Berlin, the night the clocks go back", "Europe/Berlin", 1729989000, "20241027023000", "Europe/Berlin",
         1729991400, "20241027021001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTimeZone zone(c.addZone);
        WatchCabinet wc;
        wc.SetTime(c.addAt);
        const std::int32_t id = wc.AddKept("Contract");
        ASSERT_EQ(Text("select date_added from document where id=" + std::to_string(id)), c.dateAdded);

        zone.Switch(c.openZone);  // the next start
        wc.SetTime(c.openAt);
        TWatchList list;
        const std::string polled = wc.Open(list, id);
        const std::string reviewed = wc.Open(list, id);
        ASSERT_EQ(Text("select min(open_ts) from watchlist"), c.opened);
        EXPECT_TRUE(OpenedDocumentExists(id));

        Edit(polled, "saved through the poll");
        wc.Ui().AnswerQuestion(Answer::Yes);
        EXPECT_TRUE(PollWatchList(list, {}));
        EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").at(0),
                  "AskYesNoIgnore(File Changed!|The file \"Contract\" (in folder \"Documents\") has been changed "
                  "from outside. Do you want to update the archive?)");
        EXPECT_TRUE(wc.Ui().Calls("ShowError").empty());
        EXPECT_EQ(Content(id), "saved through the poll");
        EXPECT_FALSE(PathExists(polled));

        Edit(reviewed, "saved before the review");
        const std::vector<TWatchedRow> rows = ReadWatchedRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].DocumentName, "Contract");
        EXPECT_EQ(rows[0].Remarks, "");
        EXPECT_TRUE(rows[0].Save);
        TWatchList next;
        EXPECT_TRUE(ApplyWatchedRows(rows, next).Empty());
        EXPECT_EQ(Content(id), "saved before the review");
        EXPECT_EQ(Number("select count(*) from document_history where doc_id=" + std::to_string(id)), 2);
        EXPECT_TRUE(WatchRows().empty());
        EXPECT_TRUE(wc.Ui().ScriptUsedUp());
    }
}

// A copy is judged by the instant its file was last written and by its size,
// against those recorded when it was opened. A restart under another time
// zone does not make an untouched copy changed; a save whose local time
// prints as the recorded one (one offset later after such a restart, an hour
// later in the hour the clocks go back, or within the same second) is not
// hidden. So said the poll of the run, the review, and the poll after it.
TEST(WatchList, AChangeIsJudgedByTheInstantAndTheSizeWhateverTheClocksDid)
{
    struct Case {
        const char* what;
        const char* openZone;
        UnixSeconds openedAt;  // the working copy's time when it was opened
        const char* laterZone;
        std::optional<UnixSeconds> savedAt;  // when the user saved it, if they did
        const char* content;                 // what the copy holds then
        bool changed;
    } cases[] = {
        {"untouched, Berlin then UTC", "Europe/Berlin", 1709649000, "UTC", std::nullopt, "first content", false},
        {"untouched, Tokyo then Los Angeles", "Asia/Tokyo", 1709649000, "America/Los_Angeles", std::nullopt,
         "first content", false},
        {"saved one offset later, Berlin then UTC", "Europe/Berlin", 1709649000, "UTC", 1709649000 + 3600,
         "FIRST CONTENT", true},
        {"saved an hour later, in the hour the clocks go back in Berlin", "Europe/Berlin", 1729989000,
         "Europe/Berlin", 1729989000 + 3600, "FIRST CONTENT", true},
        {"saved within the second it was opened", "UTC", 1709649000, "UTC", 1709649000, "first content, and more",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTimeZone zone(c.openZone);
        WatchCabinet wc;
        wc.SetTime(c.openedAt);
        const std::int32_t id = wc.AddKept("Contract");
        TWatchList list;
        const std::string copy = wc.OpenCopyWrittenAt(list, id, c.openedAt);
        const std::string recorded = Text("select orig_ts from watchlist");
        ASSERT_EQ(recorded, FormatTime14(c.openedAt));

        zone.Switch(c.laterZone);
        if (c.savedAt) {
            WriteBytes(copy, ToBytes(c.content));
            ASSERT_TRUE(SetFileModificationTime(copy, *c.savedAt));
        }
        // What the local-time texts would say is the opposite of the truth.
        ASSERT_EQ(FormatTime14(WatchedFileTime(copy)) != recorded, !c.changed);

        EXPECT_EQ(list.HasChanged(0), c.changed) << "the poll of the run";
        EXPECT_EQ(list.NextChanged(0).has_value(), c.changed) << "the poll of the run";
        std::vector<TWatchedRow> rows = ReadWatchedRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Decisions(rows), c.changed ? "U" : "-") << "the review";
        EXPECT_EQ(rows[0].Remarks, "");

        // Left undecided, it is watched on, and the next poll judges it the same way.
        std::vector<TWatchedRow> undecided = rows;
        undecided[0].Save = false;
        TWatchList next;
        EXPECT_TRUE(ApplyWatchedRows(undecided, next).Empty());
        ASSERT_EQ(next.Count(), 1);
        EXPECT_EQ(next.HasChanged(0), c.changed) << "the poll after the review";

        // Applied as the review starts it, an untouched copy stores no needless version.
        TWatchList applied;
        EXPECT_TRUE(ApplyWatchedRows(rows, applied).Empty());
        EXPECT_EQ(Number("select count(*) from document_history"), c.changed ? 1 : 0);
        EXPECT_EQ(Content(id), c.changed ? c.content : "first content");
        EXPECT_EQ(WatchRows().size(), c.changed ? 0u : 1u);
    }
}

// Rows written by an earlier build hold the local-time text alone. The schema
// check gives the table its new columns and keeps those rows, and they are
// judged by that text as before; a file opened now gets the new columns too.
TEST(WatchList, RowsOfAnEarlierBuildKeepWorking)
{
    WatchCabinet wc;
    const std::int32_t id = wc.AddKept();
    wc.Cab().Exec("drop table watchlist");
    wc.Cab().Exec(kSchemaStatements[5]);  // the table as an earlier build made it
    std::vector<std::string> copies;
    for (int i = 0; i < 2; ++i) {
        wc.Later();
        const std::string copy = GetTempFile(id, 0);
        ASSERT_TRUE(SetFileModificationTime(copy, DocumentCabinet::kClock + i));
        wc.Cab().Exec("INSERT INTO WATCHLIST (FILE_ID, FILE_NAME, ORIG_TS, OPEN_TS, LINK) VALUES (" +
                      std::to_string(id) + ", '" + SafeString(copy) + "', '" +
                      FormatTime14(DocumentCabinet::kClock + i) + "', '" + Now14() + "', 0)");
        copies.push_back(copy);
    }
    Edit(copies[1], "second content");

    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(CheckDataTables(Shared().Connection, false));
        EXPECT_EQ(Number("select count(*) from pragma_table_info('WATCHLIST') where name in ('ORIG_MTIME', "
                         "'ORIG_SIZE')"),
                  2);
    }
    EXPECT_TRUE(wc.Ui().Calls("ShowError").empty());
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(id, copies[0]), Row(id, copies[1])}));
    EXPECT_EQ(Number("select count(*) from watchlist where orig_mtime is null and orig_size is null"), 2);

    std::vector<TWatchedRow> rows = ReadWatchedRows();
    EXPECT_EQ(Decisions(rows), "-U");
    rows[1].Save = false;
    TWatchList list;
    EXPECT_TRUE(ApplyWatchedRows(rows, list).Empty());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.HasChanged(0));
    EXPECT_TRUE(list.HasChanged(1));

    const std::string opened = wc.Open(list, id);
    EXPECT_EQ(Number("select orig_mtime from watchlist where file_name='" + SafeString(opened) + "'"),
              FileModificationTime(opened));
    EXPECT_EQ(Number("select orig_size from watchlist where file_name='" + SafeString(opened) + "'"),
              static_cast<std::int32_t>(FileSize(opened)));
}

// Another program holds the database past the wait just as the poll removes
// the row of a copy it has stored (Yes) or discarded (No). The copy stays as
// long as its row names it; it is neither asked about again nor tried again at
// once (every try waits for the other program); a poll a minute later removes
// the row, then the copy. When the editor, which still has the copy open,
// saves it again meanwhile, that save is new work: it is not deleted with the
// copy, but asked about and stored.
TEST(PollWatchList, ACopyWhoseRowCannotBeRemovedStaysUntilALaterPollRemovesIt)
{
    for (const Answer answer : {Answer::Yes, Answer::No})
        for (const bool savedAgain : {false, true}) {
            SCOPED_TRACE(std::string(answer == Answer::Yes ? "Yes" : "No") + (savedAgain ? ", saved again" : ""));
            WatchCabinet wc;
            SecondConnection other(Shared().DBName);
            TWatchList list;
            const std::int32_t id = wc.AddKept();
            const std::string copy = wc.Open(list, id);
            Edit(copy, "second content");
            {
                // Taken once the check-in is complete, or once No is answered.
                HoldAtStep hold("check-in: date changed", [&] { other.HoldWrite(); });
                if (answer == Answer::No)
                    wc.Ui().ObserveCalls([&](const std::string& line) {
                        if (line.rfind("AskYesNoIgnore(", 0) == 0)
                            other.HoldWrite();
                    });
                wc.Ui().AnswerQuestion(answer);
                EXPECT_TRUE(PollWatchList(list, {}));
                wc.Ui().ObserveCalls({});
            }
            EXPECT_EQ(Content(id), answer == Answer::Yes ? "second content" : "first content");
            EXPECT_EQ(ReadBytes(copy), ToBytes("second content"));
            EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(id, copy)});
            ASSERT_EQ(list.Count(), 1);
            EXPECT_FALSE(list.NextChanged(0).has_value());
            EXPECT_TRUE(PollWatchList(list, {}));

            other.Release();
            if (savedAgain) {
                Edit(copy, "saved again afterwards");
                wc.Ui().AnswerQuestion(Answer::Yes);
            }
            wc.Later();
            EXPECT_TRUE(list.NextChanged(0).has_value());
            EXPECT_TRUE(PollWatchList(list, {}));
            if (savedAgain) {
                EXPECT_TRUE(PollWatchList(list, {}));
                EXPECT_EQ(Content(id), "saved again afterwards");
            }
            EXPECT_TRUE(WatchRows().empty());
            EXPECT_FALSE(PathExists(copy));
            EXPECT_TRUE(Awaiting(list).empty());
            EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), savedAgain ? 2u : 1u);
            EXPECT_TRUE(wc.Ui().Calls("ShowError").empty());
            EXPECT_EQ(Number("select count(*) from document_history"), (answer == Answer::Yes) + savedAgain);
            EXPECT_TRUE(wc.Ui().ScriptUsedUp());
        }
}

// After Yes or No another program holds the database (a real second
// connection), and the editor saves the copy while the program waits for it
// to remove the copy's row. The save is not deleted with the copy: it stays,
// and the next poll asks about it.
TEST(PollWatchList, ASaveThatLandsWhileTheRowIsBeingRemovedIsKeptAndAskedAbout)
{
    for (const Answer answer : {Answer::Yes, Answer::No})
        for (const SavePattern& pattern : kSavePatterns) {
            SCOPED_TRACE(std::string(answer == Answer::Yes ? "Yes, " : "No, ") + pattern.what);
            WatchCabinet wc;
            SecondConnection other(Shared().DBName);
            TWatchList list;
            const std::int32_t id = wc.AddKept();
            const std::string copy = wc.Open(list, id);
            Edit(copy, "the first save");
            std::thread editor;
            const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
            const auto hold = [&] {
                other.HoldWrite();
                editor = WhenAsleep(self, [&] {
                    pattern.save(copy, "saved while the row waits");
                    other.Release();
                });
            };
            {
                // Taken once the check-in is complete, or once No is answered.
                HoldAtStep holdAfterCheckIn("check-in: date changed", hold);
                if (answer == Answer::No)
                    wc.Ui().ObserveCalls([&](const std::string& line) {
                        if (line.rfind("AskYesNoIgnore(", 0) == 0)
                            hold();
                    });
                wc.Ui().AnswerQuestion(answer);
                EXPECT_TRUE(PollWatchList(list, {}));
                wc.Ui().ObserveCalls({});
            }
            ASSERT_TRUE(editor.joinable());
            editor.join();
            EXPECT_EQ(Content(id), answer == Answer::Yes ? "the first save" : "first content");
            ASSERT_TRUE(PathExists(copy));
            EXPECT_EQ(ReadBytes(copy), ToBytes("saved while the row waits"));

            wc.Ui().AnswerQuestion(Answer::Yes);
            EXPECT_TRUE(PollWatchList(list, {}));
            EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), 2u);
            EXPECT_EQ(Content(id), "saved while the row waits");
            EXPECT_FALSE(PathExists(copy));
            EXPECT_TRUE(wc.Ui().ScriptUsedUp());
        }
}

// An application that rewrites a copy right after it was opened, within the
// same second and at the same size, has changed it: the instant is kept to
// the nanosecond. A row written to the second by an earlier build is still
// judged to the second.
TEST(WatchList, AChangeWithinTheSecondAtTheSameSizeIsSeen)
{
    WatchCabinet wc;
    const std::int32_t id = wc.AddKept();
    TWatchList list;
    const std::string copy = wc.Open(list, id);
    timespec opened = ModifiedAt(copy);
    opened.tv_nsec = 100;
    SetModifiedAt(copy, opened);
    TWatchList reopened;  // watched from this instant on, as a new opening would
    reopened.WatchFile(id, copy);
    wc.Cab().Exec("update watchlist set orig_mtime_nsec=100");

    WriteBytes(copy, ToBytes("FIRST CONTENT"));  // the same size
    timespec rewritten = opened;
    rewritten.tv_nsec = 200;
    SetModifiedAt(copy, rewritten);
    EXPECT_TRUE(reopened.HasChanged(0));
    std::vector<TWatchedRow> rows = ReadWatchedRows();
    EXPECT_EQ(Decisions(rows), "U");

    // A row of the build that kept whole seconds: the same second is no change.
    wc.Cab().Exec("update watchlist set orig_mtime_nsec=null");
    rows = ReadWatchedRows();
    EXPECT_EQ(Decisions(rows), "-");
    rows[0].Save = false;
    TWatchList next;
    EXPECT_TRUE(ApplyWatchedRows(rows, next).Empty());
    ASSERT_EQ(next.Count(), 1);
    EXPECT_FALSE(next.HasChanged(0));
    ++rewritten.tv_sec;
    SetModifiedAt(copy, rewritten);
    EXPECT_TRUE(next.HasChanged(0));
}

// A row that could not be removed is tried again a minute later even when
// the system clock was set back meanwhile: the wait is measured on a clock
// that only moves forward.
TEST(PollWatchList, ARowRemovalIsRetriedAfterTheClockWasSetBack)
{
    WatchCabinet wc;
    SecondConnection other(Shared().DBName);
    TWatchList list;
    const std::int32_t id = wc.AddKept();
    const std::string copy = wc.Open(list, id);
    Edit(copy, "second content");
    {
        HoldAtStep hold("check-in: date changed", [&] { other.HoldWrite(); });
        wc.Ui().AnswerQuestion(Answer::Yes);
        EXPECT_TRUE(PollWatchList(list, {}));
    }
    other.Release();
    ASSERT_EQ(WatchRows(), std::vector<std::string> {Row(id, copy)});
    wc.ClockSetBack();
    wc.Later();
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_TRUE(WatchRows().empty());
    EXPECT_FALSE(PathExists(copy));
    EXPECT_EQ(Content(id), "second content");
}
