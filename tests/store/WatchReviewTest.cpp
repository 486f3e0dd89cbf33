/*
 * Checks how watched copies are reviewed. Rows are read from the watchlist with their first
 * Update/Discard decisions and remarks, the decisions are toggled, and ApplyWatchedRows carries
 * them out. ApplyWatchedRows returns a RefusedUpdates that lists copies whose check-in failed,
 * that changed during the apply, or that were left unfinished. Each test builds a cabinet with
 * WatchCabinet, opens copies into a TWatchList, then edits or deletes some files. It reads rows
 * with ReadWatchedRows, sets decisions and applies them. Then it checks stored content, history,
 * files on disk, watchlist rows and what the returned list still watches. The last two tests step
 * in mid-apply and then run PollWatchList with scripted answers.
 */
#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/Database.h"
#include "store/WatchList.h"
#include "store/WatchPoll.h"
#include "store/WatchReview.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/store/WatchListFixture.h"
#include "tests/support/HoldAtStep.h"
#include "tests/support/SecondConnection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace borvik;
using namespace borvik::test;
using Answer = UserInterface::Answer;

namespace {

// The index of the entry of `path`.
std::size_t IndexOf(const TWatchList& list, const std::string& path)
{
    // A linear scan by exact file name; the first match wins when a path is watched twice.
    for (std::size_t i = 0; i < list.WatchedFiles.size(); ++i)
        if (list.WatchedFiles[i].FFileName == path)
            return i;
    // The failure is recorded but does not stop the test, and 0 is returned so the caller still
    // gets an index to use.
    ADD_FAILURE() << "not watched: " << path;
    return 0;
}

}  // namespace

TEST(WatchReview, InitialDecisionsAndRemarks)
{
    WatchCabinet wc;
    TWatchList list;
    // Opening the same document three times gives three separate copies, each with its own watch
    // entry.
    const std::int32_t id = wc.AddKept();
    const std::string unchanged = wc.Open(list, id);
    const std::string changed = wc.Open(list, id);
    const std::string missing = wc.Open(list, id);
    // The path is built long enough that row 3's file name exceeds 255 characters, as checked
    // below.
    const std::string linkedPath = LongPath(wc.Cab().Outside(""), "linked.txt");
    const std::int32_t linked = wc.AddLink(linkedPath);
    wc.Open(list, linked);
    Edit(changed, "x");
    Edit(linkedPath, "y");
    ASSERT_TRUE(DeleteFileIfExists(missing));
    // This extra row points at document 77, which no document has, and reuses the unchanged copy's
    // path with an unparsable original time and no open time.
    wc.Cab().Exec("insert into watchlist (file_id, file_name, orig_ts, open_ts, link) values (77, '" +
                  SafeString(unchanged) + "', 'not a time', NULL, 0)");

    const std::vector<TWatchedRow> rows = ReadWatchedRows();
    // Four opened copies plus the inserted row, read back in the order they were added.
    ASSERT_EQ(rows.size(), 5u);
    struct Expected {
        std::string path;
        bool save, discard;
        std::string remarks;
    } expected[] = {
        {unchanged, false, false, ""},
        {changed, true, false, ""},
        {missing, false, true, "File does not exist"},
        {linkedPath, true, false, "File is linked - only change time will be updated."},
        // No document has its id: kept, whatever its times say, since there is nothing to update.
        {unchanged, false, false, kDocumentGoneRemark},
    };
    // Rows are compared by position, so this depends on ReadWatchedRows keeping the watchlist
    // order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].FileName, expected[i].path) << i;
        EXPECT_EQ(rows[i].Save, expected[i].save) << i;
        EXPECT_EQ(rows[i].Discard, expected[i].discard) << i;
        EXPECT_EQ(rows[i].Remarks, expected[i].remarks) << i;
    }
    EXPECT_EQ(rows[0].DocumentName, "Tax 'draft'");
    EXPECT_EQ(rows[0].DateOriginal, DateTimeFromString(list.WatchedFiles[0].FOriginalTimestamp));
    EXPECT_EQ(rows[0].DateChanged, rows[0].DateOriginal);
    // The open date is read from the stored open time, DocumentCabinet::kClock + 1, which is
    // formatted and then parsed back.
    EXPECT_EQ(rows[0].DateOpened, DateTimeFromString(FormatTime14(DocumentCabinet::kClock + 1)));
    // An edited copy reports kEdited as its change date, while the unchanged copy's change date
    // equals its original one.
    EXPECT_EQ(rows[1].DateChanged, DateTimeFromString(FormatTime14(kEdited)));
    // A deleted file has no change date at all.
    EXPECT_FALSE(rows[2].DateChanged.has_value());
    EXPECT_EQ(rows[3].FileName.size() > 255, true);
    // With no document behind the row, the name falls back to the copy's file name.
    EXPECT_EQ(rows[4].DocumentName, FileNameOf(unchanged));
    EXPECT_TRUE(rows[4].DocumentGone);
    EXPECT_FALSE(rows[0].DocumentGone);
    // 'not a time' and NULL both yield no date rather than an error.
    EXPECT_FALSE(rows[4].DateOriginal.has_value());
    EXPECT_FALSE(rows[4].DateOpened.has_value());
}

// Clicking a box that is clear sets it and clears the other; clicking a box already set clears
// both. For example, {Save=true} followed by Update leaves both clear.
TEST(WatchReview, TogglesNeverSetBothBoxes)
{
    struct Case {
        bool save, discard;
        bool clickUpdate;
        bool expectSave, expectDiscard;
    } cases[] = {
        {false, false, true, true, false},  {true, false, true, false, false},  {false, true, true, true, false},
        {false, false, false, false, true}, {false, true, false, false, false}, {true, false, false, false, true},
    };
    for (const Case& c : cases) {
        TWatchedRow row;
        row.Save = c.save;
        row.Discard = c.discard;
        if (c.clickUpdate)
            ToggleSave(row);
        else
            ToggleDiscard(row);
        EXPECT_EQ(row.Save, c.expectSave);
        EXPECT_EQ(row.Discard, c.expectDiscard);
    }
    std::vector<TWatchedRow> rows(3);
    rows[0].Save = true;
    rows[1].Discard = true;
    // Mode 3 leaves every row as it was.
    ToggleAllRows(rows, 3);
    EXPECT_TRUE(rows[0].Save && rows[1].Discard && !rows[2].Save && !rows[2].Discard);
    // Mode 2 puts every row on Discard, and mode 1 afterwards puts every row on Update.
    ToggleAllRows(rows, 2);
    for (const TWatchedRow& row : rows)
        EXPECT_TRUE(!row.Save && row.Discard);
    ToggleAllRows(rows, 1);
    for (const TWatchedRow& row : rows)
        EXPECT_TRUE(row.Save && !row.Discard);
}

// Rows as read: update (edited, so Update), discard, undecided, a failing row (the file of "Other"
// is deleted) and a linked row (edited, so Update). Three decisions are then changed by hand.
TEST(WatchReview, ApplyActsOnEachDecisionAndOnlyOnThatCopy)
{
    WatchCabinet wc;
    TWatchList opened;
    const std::int32_t id = wc.AddKept();
    const std::int32_t other = wc.AddKept("Other");
    const std::string update = wc.Open(opened, id);
    const std::string discard = wc.Open(opened, id);
    const std::string undecided = wc.Open(opened, id);
    const std::string failing = wc.Open(opened, other);
    const std::string linkedPath = LongPath(wc.Cab().Outside(""), "linked.txt");
    const std::int32_t linked = wc.AddLink(linkedPath);
    wc.Open(opened, linked);
    Edit(update, "reviewed content");
    Edit(discard, "thrown away");
    Edit(undecided, "still thinking");
    Edit(linkedPath, "linked edit");
    ASSERT_TRUE(DeleteFileIfExists(failing));
    const std::string undecidedOriginal = opened.WatchedFiles[2].FOriginalTimestamp;

    std::vector<TWatchedRow> rows = ReadWatchedRows();
    ASSERT_EQ(rows.size(), 5u);
    rows[1].Save = false;
    rows[1].Discard = true;
    rows[2].Save = false;
    rows[3].Save = true;  // a missing file: the check-in cannot work
    rows[3].Discard = false;

    TWatchList list;
    // The list passed in already watches a copy of "other"; only the undecided copy is expected to
    // await a decision afterwards.
    list.WatchFile(other, "left from before");
    const RefusedUpdates refused = ApplyWatchedRows(rows, list);

    // Only the missing file's check-in fails; none of the documents is gone.
    EXPECT_EQ(refused.Failed, std::vector<std::string> {failing});
    EXPECT_TRUE(refused.DocumentGone.empty());
    EXPECT_FALSE(FailedReviewMessage(refused).empty());
    EXPECT_TRUE(FailedReviewMessage({}).empty());
    EXPECT_EQ(Content(id), "reviewed content");
    // One history entry shows the update was stored exactly once.
    EXPECT_EQ(Number("select count(*) from document_history where doc_id=" + std::to_string(id)), 1);
    // Stored and discarded copies lose their files.
    EXPECT_FALSE(PathExists(update));
    EXPECT_FALSE(PathExists(discard));
    EXPECT_EQ(ReadBytes(undecided), ToBytes("still thinking"));
    // The linked file stays where it is, and only its document's date_changed takes the edit time.
    EXPECT_EQ(ReadBytes(linkedPath), ToBytes("linked edit"));
    EXPECT_EQ(Text("select date_changed from document where id=" + std::to_string(linked)), FormatTime14(kEdited));
    // Only the undecided row and the failed row are left in the watchlist.
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(id, undecided), Row(other, failing)}));
    ASSERT_EQ(Awaiting(list), std::vector<std::string> {undecided});
    // The undecided copy keeps its original time, so HasChanged still sees its edit.
    EXPECT_EQ(list.WatchedFiles[IndexOf(list, undecided)].FOriginalTimestamp, undecidedOriginal);
    EXPECT_TRUE(list.HasChanged(IndexOf(list, undecided)));  // the next poll asks about it
}

// A copy saved again while the review's Apply stores it: nothing is stored, its
// row stays, and it is watched again with its original time, so that the first
// poll after the review asks about the latest save.
TEST(WatchReview, ACopySavedAgainDuringApplyIsWatchedAgainNotStored)
{
    WatchCabinet wc;
    TWatchList opened;
    const std::int32_t id = wc.AddKept();
    const std::string copy = wc.Open(opened, id);
    Edit(copy, "the first save");
    std::vector<TWatchedRow> rows = ReadWatchedRows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].Save);
    // The returned flag is checked after the apply to prove the second save happened while the
    // first was being stored.
    const std::shared_ptr<bool> savedAgain = SaveAgainWhileStored(wc, copy, "the second save");
    TWatchList list;
    const RefusedUpdates refused = ApplyWatchedRows(rows, list);
    wc.Ui().ObserveCalls({});
    ASSERT_TRUE(*savedAgain);

    // The copy is reported as changed rather than failed, and the document keeps its old content.
    EXPECT_EQ(refused.Changed, std::vector<std::string> {copy});
    EXPECT_TRUE(refused.Failed.empty());
    EXPECT_NE(FailedReviewMessage(refused).find(copy), std::string::npos);
    EXPECT_EQ(Content(id), "first content");
    EXPECT_EQ(ReadBytes(copy), ToBytes("the second save"));
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(id, copy)});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.HasChanged(0));
    // With a Yes scripted, the next poll stores the second save.
    wc.Ui().AnswerQuestion(Answer::Yes);
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_EQ(Content(id), "the second save");
}

// Another program takes the database for itself while the review's decisions
// are applied, just after the first copy was stored. That copy keeps its file
// as long as its row names it. The walk stops at the next row, about which
// nothing can even be read, and says so: that row and every later one keep
// their rows, and those whose file is there are watched on, so that the next
// poll asks about their edits. The first copy's row, then its file, go at a
// poll a minute later.
TEST(WatchReview, AnApplyStoppedByAnotherProgramWatchesOnEveryRowThatStillHasItsFile)
{
    WatchCabinet wc;
    // A second connection to the same database file, used to lock out the apply.
    SecondConnection other(Shared().DBName);
    TWatchList opened;
    const std::int32_t a = wc.AddKept("A");
    const std::int32_t b = wc.AddKept("B");
    const std::int32_t c = wc.AddKept("C");
    const std::string stored = wc.Open(opened, a);
    const std::string discarded = wc.Open(opened, b);
    const std::string toStore = wc.Open(opened, c);
    const std::string undecided = wc.Open(opened, c);
    const std::string missing = wc.Open(opened, b);
    Edit(stored, "stored by the review");
    Edit(discarded, "thrown away");
    Edit(toStore, "stored at the next poll");
    ASSERT_TRUE(DeleteFileIfExists(missing));
    std::vector<TWatchedRow> rows = ReadWatchedRows();
    rows.at(1).Save = false;
    rows.at(1).Discard = true;
    // U is Update, D is Discard and - is undecided; the missing file gets Discard, as its first
    // decision.
    ASSERT_EQ(Decisions(rows), "UDU-D");

    TWatchList list;
    RefusedUpdates refused;
    {
        // When the check-in reaches this step, the second connection takes the database
        // exclusively, so every later statement of the apply meets a lock.
        HoldAtStep hold("check-in: date changed", [&] { other.HoldExclusive(); });
        // The lock must come back as refused.Error, not as an exception.
        EXPECT_NO_THROW(refused = ApplyWatchedRows(rows, list));
        EXPECT_TRUE(hold.Held());
    }
    // The lock is released only after the hook is removed, so nothing else is held during the
    // release.
    other.Release();

    EXPECT_EQ(refused.Error, "SqliteConnection : database is locked");
    // Every row after the stored one is listed as unfinished, in row order.
    EXPECT_EQ(refused.Unfinished, (std::vector<std::string> {discarded, toStore, undecided, missing}));
    EXPECT_TRUE(refused.Failed.empty());
    const std::string message = FailedReviewMessage(refused);
    for (const std::string& part : {refused.Error, discarded, toStore, undecided, missing})
        EXPECT_NE(message.find(part), std::string::npos) << part;
    EXPECT_EQ(Content(a), "stored by the review");
    // No watchlist row is removed, not even the stored copy's.
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(a, stored), Row(b, discarded), Row(c, toStore),
                                                      Row(c, undecided), Row(b, missing)}));
    EXPECT_EQ(ReadBytes(stored), ToBytes("stored by the review"));
    EXPECT_EQ(ReadBytes(discarded), ToBytes("thrown away"));
    std::vector<std::string> watched;
    for (const TWatchedFile& entry : list.WatchedFiles)
        watched.push_back(entry.FFileName);
    // Every copy whose file still exists is watched; the missing one is not.
    EXPECT_EQ(watched, (std::vector<std::string> {stored, discarded, toStore, undecided}));

    // The next poll asks about the edits; the stored copy waits for its row to go.
    wc.Ui().AnswerQuestion(Answer::No);
    wc.Ui().AnswerQuestion(Answer::Yes);
    EXPECT_TRUE(PollWatchList(list, {}));
    // Only the discarded and toStore copies were edited, so exactly two questions are asked,
    // answered No and then Yes.
    EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), 2u);
    EXPECT_FALSE(PathExists(discarded));
    EXPECT_EQ(Content(c), "stored at the next poll");
    EXPECT_TRUE(PathExists(stored));
    // After Later(), the poll removes the stored copy's row and then its file.
    wc.Later();
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_FALSE(PathExists(stored));
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(c, undecided), Row(b, missing)}));
    EXPECT_EQ(Awaiting(list), std::vector<std::string> {undecided});
    EXPECT_EQ(Content(a), "stored by the review");
    // A and C have one stored version each.
    EXPECT_EQ(Number("select count(*) from document_history"), 2);
    EXPECT_TRUE(wc.Ui().ScriptUsedUp());
}
