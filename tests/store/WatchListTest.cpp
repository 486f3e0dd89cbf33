#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "platform/MonotonicClock.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DialogStatements.h"
#include "store/NewIds.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/FileTransforms.h"
#include "store/WatchList.h"
#include "store/WatchPoll.h"
#include "store/WatchReview.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HoldAtStep.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/SecondConnection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace borvik;
using namespace borvik::test;
using Answer = UserInterface::Answer;

namespace {

constexpr UnixSeconds kEdited = 1710000000;  // a working copy's time after the user saved it

std::string Text(const std::string& sql)
{
    return GetStringField(Shared().Connection, sql);
}

std::int32_t Number(const std::string& sql)
{
    return GetIntegerField(Shared().Connection, sql);
}

// The rows of WATCHLIST as "id|path", in table order.
std::vector<std::string> WatchRows()
{
    TKXSQLQuery query(Shared().Connection, "select file_id, file_name from watchlist", "rows");
    query.Open();
    std::vector<std::string> rows;
    for (; !query.Eof(); query.Next())
        rows.push_back(query.Field(0).AsString() + "|" + query.Field(1).AsString());
    return rows;
}

std::string Row(std::int32_t id, const std::string& path)
{
    return std::to_string(id) + "|" + path;
}

// The paths of the entries that await a decision, in list order: not those
// whose question was answered, which stay only to catch a new save.
std::vector<std::string> Awaiting(const TWatchList& list)
{
    std::vector<std::string> paths;
    for (const TWatchedFile& entry : list.WatchedFiles)
        if (!entry.Answered)
            paths.push_back(entry.FFileName);
    return paths;
}

// The index of the entry of `path`.
std::size_t IndexOf(const TWatchList& list, const std::string& path)
{
    for (std::size_t i = 0; i < list.WatchedFiles.size(); ++i)
        if (list.WatchedFiles[i].FFileName == path)
            return i;
    ADD_FAILURE() << "not watched: " << path;
    return 0;
}

// A cabinet whose clock the test moves on, so that two openings of one
// document get working copies of their own.
class WatchCabinet {
public:
    WatchCabinet()
    {
        SetClockForTesting([this] { return now_; });
        SetMonotonicClockForTesting([this] { return monotonic_; });
    }
    ~WatchCabinet() { SetMonotonicClockForTesting({}); }
    WatchCabinet(const WatchCabinet&) = delete;
    WatchCabinet& operator=(const WatchCabinet&) = delete;

    // A compressed, encrypted document with history in folder 1, body "first content".
    std::int32_t AddKept(const std::string& name = "Tax 'draft'")
    {
        const std::string source = cab_.Outside(name + ".txt");
        (void)ForceDirectories(cab_.Outside(""));
        WriteBytes(source, ToBytes("first content"));
        const std::int32_t id = AddDocument(1, name, source, 0, true, true, true, false);
        EXPECT_GT(id, 0);
        return id;
    }

    // A linked document whose file lies at `path`.
    std::int32_t AddLink(const std::string& path)
    {
        WriteBytes(path, ToBytes("linked content"));
        const std::int32_t id = AddDocument(1, "Linked", path, 0, false, false, false, true);
        EXPECT_GT(id, 0);
        return id;
    }

    // Opens the document as the open action does; answers the watched path.
    std::string Open(TWatchList& list, std::int32_t id)
    {
        now_ += 1;
        const std::string path = FileIsLink(id) ? Text("select original_name from document where id=" +
                                                       std::to_string(id))
                                                : GetTempFile(id, 0);
        list.WatchFile(id, path);
        EXPECT_EQ(list.AddFile(id, path), "");
        return path;
    }

    // Opens the document as the open action does, its working copy written at
    // `copyTime`; answers the copy now watched.
    std::string OpenCopyWrittenAt(TWatchList& list, std::int32_t id, UnixSeconds copyTime)
    {
        now_ = copyTime;
        const std::string path = GetTempFile(id, 0);
        EXPECT_TRUE(SetFileModificationTime(path, copyTime));
        list.WatchFile(id, path);
        EXPECT_EQ(list.AddFile(id, path), "");
        return path;
    }

    // Time passes: what happens next happens a minute later.
    void Later()
    {
        now_ += 60;
        monotonic_ += std::chrono::seconds(60);
    }
    // The system clock is set back by a day; time itself goes on.
    void ClockSetBack() { now_ -= 86400; }
    // What happens next happens at `time`.
    void SetTime(UnixSeconds time) { now_ = time; }

    DocumentCabinet& Cab() { return cab_; }
    ScriptedUserInterface& Ui() { return cab_.Ui(); }

private:
    DocumentCabinet cab_;
    UnixSeconds now_ = DocumentCabinet::kClock;
    MonotonicTime monotonic_ {};
};

// The user edits a working copy: new content and a new modification time.
void Edit(const std::string& path, const std::string& content)
{
    WriteBytes(path, ToBytes(content));
    ASSERT_TRUE(SetFileModificationTime(path, kEdited));
}

// The editor saves the copy again, written beside it and renamed over it as
// editors save, the first time storing shows its progress window. Answers
// whether that happened.
std::shared_ptr<bool> SaveAgainWhileStored(WatchCabinet& wc, const std::string& copy, const std::string& content)
{
    auto saved = std::make_shared<bool>(false);
    wc.Ui().ObserveCalls([saved, copy, content](const std::string& line) {
        if (*saved || line.rfind("ShowProgress(", 0) != 0)
            return;
        *saved = true;
        WriteBytes(copy + ".saving", ToBytes(content));
        ASSERT_TRUE(RenameFile(copy + ".saving", copy));
        ASSERT_TRUE(SetFileModificationTime(copy, kEdited + 60));
    });
    return saved;
}

// What the encrypted, compressed document holds now, decoded beside the
// cabinet (a working copy made now could take the name of a watched one).
std::string Content(std::int32_t id)
{
    const std::string path = Shared().FilesDir + "content-check";
    ExtractFileFromCabinet(GetCabinetFileName(id, 0), path);
    EXPECT_TRUE(DecompressFile(path));
    EXPECT_TRUE(DecryptFile(ENCRYPTION_KEY, path));
    const Bytes bytes = ReadBytes(path);
    (void)DeleteFileIfExists(path);
    return std::string(bytes.begin(), bytes.end());
}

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

// A path of more than 255 characters below `base`, its directories made.
std::string LongPath(const std::string& base, const std::string& name)
{
    std::string dir = base;
    for (int i = 0; i < 5; ++i)
        dir += std::string(60, static_cast<char>('a' + i)) + "/";
    EXPECT_TRUE(ForceDirectories(dir));
    return dir + name;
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

TEST(WatchReview, InitialDecisionsAndRemarks)
{
    WatchCabinet wc;
    TWatchList list;
    const std::int32_t id = wc.AddKept();
    const std::string unchanged = wc.Open(list, id);
    const std::string changed = wc.Open(list, id);
    const std::string missing = wc.Open(list, id);
    const std::string linkedPath = LongPath(wc.Cab().Outside(""), "linked.txt");
    const std::int32_t linked = wc.AddLink(linkedPath);
    wc.Open(list, linked);
    Edit(changed, "x");
    Edit(linkedPath, "y");
    ASSERT_TRUE(DeleteFileIfExists(missing));
    wc.Cab().Exec("insert into watchlist (file_id, file_name, orig_ts, open_ts, link) values (77, '" +
                  SafeString(unchanged) + "', 'not a time', NULL, 0)");

    const std::vector<TWatchedRow> rows = ReadWatchedRows();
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
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].FileName, expected[i].path) << i;
        EXPECT_EQ(rows[i].Save, expected[i].save) << i;
        EXPECT_EQ(rows[i].Discard, expected[i].discard) << i;
        EXPECT_EQ(rows[i].Remarks, expected[i].remarks) << i;
    }
    EXPECT_EQ(rows[0].DocumentName, "Tax 'draft'");
    EXPECT_EQ(rows[0].DateOriginal, DateTimeFromString(list.WatchedFiles[0].FOriginalTimestamp));
    EXPECT_EQ(rows[0].DateChanged, rows[0].DateOriginal);
    EXPECT_EQ(rows[0].DateOpened, DateTimeFromString(FormatTime14(DocumentCabinet::kClock + 1)));
    EXPECT_EQ(rows[1].DateChanged, DateTimeFromString(FormatTime14(kEdited)));
    EXPECT_FALSE(rows[2].DateChanged.has_value());
    EXPECT_EQ(rows[3].FileName.size() > 255, true);
    EXPECT_EQ(rows[4].DocumentName, FileNameOf(unchanged));
    EXPECT_TRUE(rows[4].DocumentGone);
    EXPECT_FALSE(rows[0].DocumentGone);
    EXPECT_FALSE(rows[4].DateOriginal.has_value());
    EXPECT_FALSE(rows[4].DateOpened.has_value());
}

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
    ToggleAllRows(rows, 3);
    EXPECT_TRUE(rows[0].Save && rows[1].Discard && !rows[2].Save && !rows[2].Discard);
    ToggleAllRows(rows, 2);
    for (const TWatchedRow& row : rows)
        EXPECT_TRUE(!row.Save && row.Discard);
    ToggleAllRows(rows, 1);
    for (const TWatchedRow& row : rows)
        EXPECT_TRUE(row.Save && !row.Discard);
}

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
    list.WatchFile(other, "left from before");
    const RefusedUpdates refused = ApplyWatchedRows(rows, list);

    EXPECT_EQ(refused.Failed, std::vector<std::string> {failing});
    EXPECT_TRUE(refused.DocumentGone.empty());
    EXPECT_FALSE(FailedReviewMessage(refused).empty());
    EXPECT_TRUE(FailedReviewMessage({}).empty());
    EXPECT_EQ(Content(id), "reviewed content");
    EXPECT_EQ(Number("select count(*) from document_history where doc_id=" + std::to_string(id)), 1);
    EXPECT_FALSE(PathExists(update));
    EXPECT_FALSE(PathExists(discard));
    EXPECT_EQ(ReadBytes(undecided), ToBytes("still thinking"));
    EXPECT_EQ(ReadBytes(linkedPath), ToBytes("linked edit"));
    EXPECT_EQ(Text("select date_changed from document where id=" + std::to_string(linked)), FormatTime14(kEdited));
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(id, undecided), Row(other, failing)}));
    ASSERT_EQ(Awaiting(list), std::vector<std::string> {undecided});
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
    const std::shared_ptr<bool> savedAgain = SaveAgainWhileStored(wc, copy, "the second save");
    TWatchList list;
    const RefusedUpdates refused = ApplyWatchedRows(rows, list);
    wc.Ui().ObserveCalls({});
    ASSERT_TRUE(*savedAgain);

    EXPECT_EQ(refused.Changed, std::vector<std::string> {copy});
    EXPECT_TRUE(refused.Failed.empty());
    EXPECT_NE(FailedReviewMessage(refused).find(copy), std::string::npos);
    EXPECT_EQ(Content(id), "first content");
    EXPECT_EQ(ReadBytes(copy), ToBytes("the second save"));
    EXPECT_EQ(WatchRows(), std::vector<std::string> {Row(id, copy)});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.HasChanged(0));
    wc.Ui().AnswerQuestion(Answer::Yes);
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_EQ(Content(id), "the second save");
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

namespace {

// The decisions of the rows, one letter each: U update, D discard, - none.
std::string Decisions(const std::vector<TWatchedRow>& rows)
{
    std::string marks;
    for (const TWatchedRow& row : rows)
        marks += row.Save ? 'U' : row.Discard ? 'D' : '-';
    return marks;
}

}  // namespace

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
    ASSERT_EQ(Decisions(rows), "UDU-D");

    TWatchList list;
    RefusedUpdates refused;
    {
        HoldAtStep hold("check-in: date changed", [&] { other.HoldExclusive(); });
        EXPECT_NO_THROW(refused = ApplyWatchedRows(rows, list));
        EXPECT_TRUE(hold.Held());
    }
    other.Release();

    EXPECT_EQ(refused.Error, "SqliteConnection : database is locked");
    EXPECT_EQ(refused.Unfinished, (std::vector<std::string> {discarded, toStore, undecided, missing}));
    EXPECT_TRUE(refused.Failed.empty());
    const std::string message = FailedReviewMessage(refused);
    for (const std::string& part : {refused.Error, discarded, toStore, undecided, missing})
        EXPECT_NE(message.find(part), std::string::npos) << part;
    EXPECT_EQ(Content(a), "stored by the review");
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(a, stored), Row(b, discarded), Row(c, toStore),
                                                      Row(c, undecided), Row(b, missing)}));
    EXPECT_EQ(ReadBytes(stored), ToBytes("stored by the review"));
    EXPECT_EQ(ReadBytes(discarded), ToBytes("thrown away"));
    std::vector<std::string> watched;
    for (const TWatchedFile& entry : list.WatchedFiles)
        watched.push_back(entry.FFileName);
    EXPECT_EQ(watched, (std::vector<std::string> {stored, discarded, toStore, undecided}));

    // The next poll asks about the edits; the stored copy waits for its row to go.
    wc.Ui().AnswerQuestion(Answer::No);
    wc.Ui().AnswerQuestion(Answer::Yes);
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_EQ(wc.Ui().Calls("AskYesNoIgnore").size(), 2u);
    EXPECT_FALSE(PathExists(discarded));
    EXPECT_EQ(Content(c), "stored at the next poll");
    EXPECT_TRUE(PathExists(stored));
    wc.Later();
    EXPECT_TRUE(PollWatchList(list, {}));
    EXPECT_FALSE(PathExists(stored));
    EXPECT_EQ(WatchRows(), (std::vector<std::string> {Row(c, undecided), Row(b, missing)}));
    EXPECT_EQ(Awaiting(list), std::vector<std::string> {undecided});
    EXPECT_EQ(Content(a), "stored by the review");
    EXPECT_EQ(Number("select count(*) from document_history"), 2);
    EXPECT_TRUE(wc.Ui().ScriptUsedUp());
}

namespace {

// How an editor saves a copy: a new file renamed over the name, or the file
// written over where it is.
struct SavePattern {
    const char* what;
    void (*save)(const std::string& path, const std::string& content);
};

const SavePattern kSavePatterns[] = {
    {"an editor's save (a new file renamed over the name)",
     [](const std::string& path, const std::string& content) {
         WriteBytes(path + ".saving", ToBytes(content));
         ASSERT_TRUE(RenameFile(path + ".saving", path));
     }},
    {"a save in place", [](const std::string& path, const std::string& content) { WriteBytes(path, ToBytes(content)); }},
};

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
