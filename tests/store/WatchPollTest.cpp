#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/DocumentOperations.h"
#include "store/WatchList.h"
#include "store/WatchPoll.h"
#include "store/WatchReview.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/store/WatchListFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>

using namespace borvik;
using namespace borvik::test;
using Answer = UserInterface::Answer;

TEST(PollWatchList, YesStoresNoDiscardsIgnoreSetsAside)
{
    for (Answer answer : {Answer::Yes, Answer::No, Answer::Ignore}) {
        WatchCabinet wc;
        TWatchList list;
        const std::int32_t id = wc.AddKept();
        const std::string body = GetCabinetFileName(id, 0);
        const Bytes previousBody = ReadBytes(body);
        const std::string copy = wc.Open(list, id);
        EXPECT_EQ(ReadBytes(copy), ToBytes("first content"));
        Edit(copy, "second content");

        int reloads = 0;
        wc.Ui().ClearLog();
        wc.Ui().AnswerQuestion(answer);
        EXPECT_TRUE(PollWatchList(list, [&] { ++reloads; }));
        EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore"),
                  (std::vector<std::string> {"AskYesNoIgnore(File Changed!|The file \"Tax 'draft'\" (in folder "
                                             "\"Documents\") has been changed from outside. Do you want to update "
                                             "the archive?)"}));
        EXPECT_TRUE(Awaiting(list).empty());
        EXPECT_TRUE(wc.Ui().Calls("ShowError").empty());

        const std::string versions = "select count(*) from document_history where doc_id=" + std::to_string(id);
        switch (answer) {
        case Answer::Yes:
            EXPECT_EQ(reloads, 1);
            EXPECT_FALSE(PathExists(copy));
            EXPECT_TRUE(WatchRows().empty());
            EXPECT_EQ(Number(versions), 1);
            EXPECT_EQ(ReadBytes(GetCabinetFileName(id, 0) + ".1"), previousBody);
            EXPECT_EQ(Content(id), "second content");
            break;
        case Answer::No:
            EXPECT_EQ(reloads, 1);
            EXPECT_FALSE(PathExists(copy));
            EXPECT_TRUE(WatchRows().empty());
            EXPECT_EQ(Number(versions), 0);
            EXPECT_EQ(ReadBytes(body), previousBody);
            break;
        case Answer::Ignore:
            EXPECT_EQ(reloads, 0);
            EXPECT_EQ(ReadBytes(copy), ToBytes("second content"));
            EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(id, copy)});
            EXPECT_EQ(ReadBytes(body), previousBody);
            break;
        }
        EXPECT_TRUE(wc.Ui().ScriptUsedUp());
    }
}

TEST(PollWatchList, OnlyChangedCopiesAreAskedAndTheOtherCopyOfADocumentSurvives)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t id = wc.AddKept();
    const std::int32_t other = wc.AddKept("Other");
    const std::string first = wc.Open(list, id);
    const std::string quiet = wc.Open(list, other);
    const std::string second = wc.Open(list, id);

    EXPECT_TRUE(PollWatchList(list, {}));  // nothing changed: nothing asked
    EXPECT_TRUE(wc.Ui().Calls("AskYesNoIgnore").empty());

    Edit(first, "from the first copy");
    Edit(second, "from the second copy");
    wc.Ui().AnswerQuestion(Answer::No);
    wc.Ui().AnswerQuestion(Answer::Yes);
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), 2u);
    EXPECT_EQ(Content(id), "from the second copy");
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(other, quiet)});
    EXPECT_EQ(Awaiting(list), std::vector<std::string> {quiet});

    // A deleted working copy counts as changed; No then only forgets it.
    ASSERT_TRUE(DeleteFileIfExists(quiet));
    wc.Ui().AnswerQuestion(Answer::No);
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_TRUE(WatchRows().empty());
    EXPECT_TRUE(Awaiting(list).empty());
}

TEST(PollWatchList, AFailedCheckInKeepsTheCopyItsRowAndEntryAndStopsThePoll)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t id = wc.AddKept();
    const std::int32_t later = wc.AddKept("Later");
    const std::string copy = wc.Open(list, id);
    const std::string laterCopy = wc.Open(list, later);
    const Bytes previousBody = ReadBytes(GetCabinetFileName(id, 0));
    std::mt19937 rng(7);
    const Bytes big = TextLikeBytes(rng, 256 * 1024);
    WriteBytes(copy, big);
    ASSERT_TRUE(SetFileModificationTime(copy, kEdited));
    Edit(laterCopy, "changed too");

    wc.Ui().AnswerQuestion(Answer::Yes);
    {
        FileSizeLimit full(16 * 1024);  // the disk fills up while storing
        EXPECT_FALSE(PollWatchList(list, {}));
    }
    const auto errors = wc.Ui().Calls("ShowError");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "ShowError(Aaargh!|Error copying changed document back to the cabinet. Is the file locked?)");
    EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), 1u);  // the poll stopped at once
    EXPECT_EQ(ReadBytes(copy), big);
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(id, copy), Row(later, laterCopy)}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(ReadBytes(GetCabinetFileName(id, 0)), previousBody);
    EXPECT_EQ(Content(id), "first content");

    // With room again the same change is asked about and stored.
    wc.Ui().AnswerQuestion(Answer::Yes);
    wc.Ui().AnswerQuestion(Answer::Ignore);
    EXPECT_TRUE(PollWatchList(list, {}));
    const std::string stored = Content(id);
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), big);
}

// The editor saves again while the poll stores its previous save: what was
// read is neither save for sure, so nothing is stored, the user is told why,
// polling goes on, and the copy with the latest save is asked about again.
TEST(PollWatchList, ACopySavedAgainWhileItIsStoredIsKeptAndAskedAboutAgain)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t id = wc.AddKept();
    const std::string copy = wc.Open(list, id);
    Edit(copy, "the first save");
    const std::shared_ptr<bool> savedAgain = SaveAgainWhileStored(wc, copy, "the second save, a little longer");
    wc.Ui().AnswerQuestion(Answer::Yes);
    EXPECT_TRUE(PollWatchList(list, {}));
    wc.Ui().ObserveCalls({});
    ASSERT_TRUE(*savedAgain);
    EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), 1u);  // asked once in this poll, not again at once
    EXPECT_EQ(wc.Ui().Calls("ShowError").back(), "ShowError(Aaargh!|" + SourceChangedMessage(copy) + ")");
    EXPECT_EQ(ReadBytes(copy), ToBytes("the second save, a little longer"));
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(id, copy)});
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(Content(id), "first content");
    EXPECT_EQ(Number("select count(*) from document_history"), 0);

    wc.Ui().AnswerQuestion(Answer::Yes);
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_EQ(Content(id), "the second save, a little longer");
    EXPECT_TRUE(Awaiting(list).empty());
}

TEST(PollWatchList, ALinkedFileIsNeverDeletedEvenOnceItsDocumentIsGone)
{
    WatchCabinet wc;
    const std::string path = LongPath(wc.Cab().Outside(""), "mine.txt");
    for (bool removed : {false, true}) {
        TWatchList list;
        const std::int32_t id = wc.AddLink(path);
        EXPECT_EQ(wc.Open(list, id), path);
        if (removed)
            wc.Cab().Exec("delete from document where id=" + std::to_string(id));
        Edit(path, "my own edits");
        if (!removed)
            wc.Ui().AnswerQuestion(Answer::No);
        EXPECT_TRUE(PollWatchList(list, {}));
        EXPECT_EQ(ReadBytes(path), ToBytes("my own edits")) << removed;
        // A gone document's file is set aside for the review, not asked about.
        EXPECT_EQ(WatchRows().size(), removed ? 1u : 0u);
        // And the review's discard deletes only its row.
        std::vector<TWatchedRow> rows = ReadWatchedRows();
        ToggleAllRows(rows, 2);
        EXPECT_TRUE(ApplyWatchedRows(rows, list).Empty());
        EXPECT_EQ(ReadBytes(path), ToBytes("my own edits")) << removed;
        EXPECT_TRUE(WatchRows().empty());
        EXPECT_TRUE(wc.Ui().ScriptUsedUp());
    }
}

// A working copy whose document was removed is not asked about: neither Yes
// (there is no document to store it in) nor No (which would delete the edits)
// could do it good. The user is told where it is kept, and it waits for the
// review, which shows it under its file name and stores it into no document,
// not even a new one added since.
TEST(PollWatchList, ACopyOfARemovedDocumentIsNotAskedAboutAndGoesIntoNoDocument)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t old = wc.AddKept("Old");
    const std::string copy = wc.Open(list, old);
    Edit(copy, "edits of the old document");
    ASSERT_TRUE(RemoveDocument(old, 0));
    wc.Later();
    const std::int32_t added = wc.AddKept("New");
    ASSERT_NE(added, old);
    const std::string body = GetCabinetFileName(added, 0);
    const Bytes newBody = ReadBytes(body);
    auto newDocumentUntouched = [&] {
        EXPECT_EQ(ReadBytes(body), newBody);
        EXPECT_EQ(Text("select date_changed from document where id=" + std::to_string(added)),
                  Text("select date_added from document where id=" + std::to_string(added)));
        EXPECT_EQ(Number("select count(*) from document_history"), 0);
    };

    EXPECT_TRUE(PollWatchList(list, {}));  // goes on with the other files
    EXPECT_TRUE(wc.Ui().Calls("AskYesNoIgnore").empty());
    EXPECT_EQ(wc.Ui().Calls("ShowError"),
              (std::vector<std::string> {"ShowError(Aaargh!|This file has been changed, but the document it was "
                                         "opened from is no longer in the cabinet, so the changes cannot be saved "
                                         "back into it:\n" +
                                         copy +
                                         "\n\nThe file was kept there; the review of watched files offers it "
                                         "again at the next start.)"}));
    EXPECT_EQ(ReadBytes(copy), ToBytes("edits of the old document"));
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(old, copy)});
    EXPECT_EQ(list.Count(), 0);  // set aside for the review
    newDocumentUntouched();

    // The review shows it under its file name, kept: there is no document to
    // update. Ticked for update all the same, it is refused.
    std::vector<TWatchedRow> rows = ReadWatchedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DocumentName, FileNameOf(copy));
    EXPECT_EQ(rows[0].Remarks, kDocumentGoneRemark);
    EXPECT_FALSE(rows[0].Save);
    EXPECT_FALSE(rows[0].Discard);
    rows[0].Save = true;
    TWatchList next;
    const RefusedUpdates refused = ApplyWatchedRows(rows, next);
    EXPECT_EQ(refused.DocumentGone, std::vector<std::string> {copy});
    EXPECT_TRUE(refused.Failed.empty());
    EXPECT_EQ(FailedReviewMessage(refused),
              "The documents these files were opened from are no longer in the cabinet, so their changes cannot "
              "be saved back. The files were kept and will be offered again at the next review:\n" + copy);
    EXPECT_EQ(ReadBytes(copy), ToBytes("edits of the old document"));
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(old, copy)});
    EXPECT_EQ(next.Count(), 0);
    newDocumentUntouched();

    // Left undecided, as the review starts it, Apply goes through. The review
    // has said why: no poll says it again, and the row waits for the next review.
    rows[0].Save = false;
    EXPECT_TRUE(ApplyWatchedRows(rows, next).Empty());
    EXPECT_EQ(next.Count(), 0);
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(old, copy)});
    EXPECT_EQ(ReadBytes(copy), ToBytes("edits of the old document"));

    // Discarding it is still possible.
    rows[0].Discard = true;
    EXPECT_TRUE(ApplyWatchedRows(rows, next).Empty());
    EXPECT_FALSE(PathExists(copy));
    EXPECT_TRUE(WatchRows().empty());
    newDocumentUntouched();
    EXPECT_TRUE(wc.Ui().ScriptUsedUp());
}

// A copy that is gone itself, of a document that is gone too: the user is told
// both, and the row waits for the review, which offers to discard it.
TEST(PollWatchList, AMissingCopyOfARemovedDocumentIsReportedAsMissing)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t old = wc.AddKept("Old");
    const std::string copy = wc.Open(list, old);
    ASSERT_TRUE(DeleteFileIfExists(copy));
    ASSERT_TRUE(RemoveDocument(old, 0));

    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_TRUE(wc.Ui().Calls("AskYesNoIgnore").empty());
    EXPECT_EQ(wc.Ui().Calls("ShowError"),
              (std::vector<std::string> {"ShowError(Aaargh!|The document this file was opened from is no longer in "
                                         "the cabinet, and the file itself no longer exists:\n" +
                                         copy + "\n\nThe review of watched files shows it again at the next start.)"}));
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(old, copy)});
    const std::vector<TWatchedRow> rows = ReadWatchedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DocumentName, FileNameOf(copy));
    EXPECT_EQ(rows[0].Remarks, "File does not exist");
    EXPECT_TRUE(rows[0].Discard);
}

// The user answers the question and the copy is deleted, but the editor still
// has it open and saves it again under the same name: that save is new work.
// It is asked about at the next poll, or, when the run ends first, offered by
// the next review. Yes stores it.
TEST(PollWatchList, ACopySavedAgainAfterItsQuestionWasAnsweredIsAskedAboutAgain)
{
    for (const Answer answer : {Answer::Yes, Answer::No})
        for (const SavePattern& pattern : kSavePatterns)
            for (const bool runEndsFirst : {false, true}) {
                SCOPED_TRACE(std::string(answer == Answer::Yes ? "Yes, " : "No, ") + pattern.what +
                             (runEndsFirst ? ", the run ends first" : ", the next poll"));
                WatchCabinet wc;
                TWatchList list;
                const std::int32_t id = wc.AddKept();
                const std::string copy = wc.Open(list, id);
                Edit(copy, "the first save");
                wc.Ui().AnswerQuestion(answer);
                ASSERT_TRUE(PollWatchList(list, {}));
                ASSERT_FALSE(PathExists(copy));

                pattern.save(copy, "saved again under the same name");
                if (runEndsFirst) {
                    CleanupTempFiles();  // the close
                    list.Clear();
                    Shared().RunStarted += std::chrono::hours(1);  // the next start
                    CleanupTempFiles();
                    EXPECT_EQ(ReadBytes(copy), ToBytes("saved again under the same name"));
                    std::vector<TWatchedRow> rows = ReadWatchedRows();
                    ASSERT_EQ(rows.size(), 1u);
                    EXPECT_EQ(rows[0].FileName, copy);
                    EXPECT_EQ(Decisions(rows), "U");
                    EXPECT_TRUE(ApplyWatchedRows(rows, list).Empty());
                } else {
                    wc.Ui().AnswerQuestion(Answer::Yes);
                    EXPECT_TRUE(PollWatchList(list, {}));
                    EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), 2u);
                }
                EXPECT_EQ(Content(id), "saved again under the same name");
                EXPECT_FALSE(PathExists(copy));
                EXPECT_TRUE(WatchRows().empty());
                EXPECT_TRUE(wc.Ui().Calls("ShowError").empty());
                EXPECT_TRUE(wc.Ui().ScriptUsedUp());

                // Nothing saved since: a later start forgets the copy, and nothing is left to review.
                CleanupTempFiles();
                Shared().RunStarted += std::chrono::hours(1);
                CleanupTempFiles();
                EXPECT_EQ(Number("select count(*) from answered_copy"), 0);
                EXPECT_TRUE(ReadWatchedRows().empty());
            }
}
