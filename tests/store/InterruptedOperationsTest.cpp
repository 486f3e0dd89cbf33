// Adding, checking in, moving and removing documents cut off between any two
// of their steps, as a kill would, or failing at any of them: every row still
// names a complete file, and a source goes only once nothing needs it.

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/StepHook.h"
#include "tests/store/InterruptionSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

using namespace borvik;
using namespace borvik::test;

namespace {

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

// The document dialog's kind of statement for document `id` in folder 3.
std::string InsertStatement(std::int32_t id, const std::string& source, Flags flags)
{
    return "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ORIGINAL_NAME, ENCRYPTED, COMPRESSED, HISTORY, LINK) VALUES (" +
           std::to_string(id) + ", 3, 'New', '" + SafeString(source) + "', " + Flag(flags.encrypt) + ", " +
           Flag(flags.compress) + ", 1, 0)";
}

// A working copy of document 1 holding `content`, last changed at `time`.
std::string WorkingCopy(const std::string& content, UnixSeconds time)
{
    const std::string path = GetBorvikTempDir() + "BORVIK-1-edit.txt";
    WriteBytes(path, ToBytes(content));
    EXPECT_TRUE(SetFileModificationTime(path, time));
    return path;
}

constexpr UnixSeconds kSecondSaved = 1710000000;
constexpr UnixSeconds kThirdSaved = 1710003600;

// Document 1 in folder 3 keeping history: version 1 "first", version 2
// "second", body "third", DATE_CHANGED the time "third" was saved.
void ThreeGenerations(DocumentCabinet& cab, Flags flags)
{
    WriteBytes(cab.Outside("first.txt"), ToBytes("first"));
    ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("first.txt"), 0, flags.encrypt, flags.compress, true, false), 1);
    cab.Exec("update document set date_changed='20240101120000' where id=1");
    ASSERT_TRUE(UpdateDocument(3, 1, WorkingCopy("second", kSecondSaved)));
    ASSERT_TRUE(UpdateDocument(3, 1, WorkingCopy("third", kThirdSaved)));
}

const std::vector<std::string> kGenerations = {"first", "second", "third", "fourth"};

// The next start after a stop: it removes what the cut-off writes left, and
// every row names a whole file. Answers whether the stop left anything.
bool StartAfterStop(DocumentCabinet& cab, const std::string& what)
{
    const bool leftSome = !Temporaries(cab).empty();
    NextStart();
    EXPECT_TRUE(Temporaries(cab).empty()) << what;
    ExpectEveryRowNamesACompleteFile(cab, kGenerations, what);
    return leftSome;
}

// A step hook that throws "cut off" at step number `failAt` (from 1) and
// names that step in `failedAt`; copies count the steps together.
std::function<void(const std::string&)> FailingAt(int failAt, std::string& failedAt)
{
    auto reached = std::make_shared<int>(0);
    return [failAt, &failedAt, reached](const std::string& name) {
        if (++*reached == failAt) {
            failedAt = name;
            throw std::runtime_error("cut off");
        }
    };
}

}  // namespace

TEST(InterruptedAdd, TheNewDocumentIsWholeOrAbsentAndItsSourceStaysUntilItIsStored)
{
    for (const Flags& flags : kAllFlags) {
        int stops = 0;
        int leftovers = 0;
        for (int stop = 1;; ++stop) {
            DocumentCabinet cab;
            WriteBytes(cab.Outside("old.txt"), ToBytes("first"));
            ASSERT_EQ(AddDocument(3, "Old", cab.Outside("old.txt"), 0, flags.encrypt, flags.compress, false, false), 1);
            const std::string source = cab.Outside("new.txt");
            WriteBytes(source, ToBytes("second"));
            const auto point = RunUntilStopPoint(cab, stop, [&] {
                (void)AddDocumentWithRow(3, 2, source, flags.encrypt, flags.compress, false, true,
                                         InsertStatement(2, source, flags));
            });
            if (!point)
                break;
            ++stops;
            const std::string what = Describe(flags) + ", stopped " + *point;
            leftovers += StartAfterStop(cab, what);
            if (Number(cab, "select count(*) from document where id=2") == 1)
                continue;
            EXPECT_EQ(ReadBytes(source), ToBytes("second")) << what;
            // Adding again writes over whatever the cut-off add left under the id.
            EXPECT_EQ(AddDocument(3, "New", source, 0, flags.encrypt, flags.compress, false, false), 2) << what;
            EXPECT_EQ(StoredContent(cab.InFolder(3, "2"), flags.encrypt, flags.compress, kGenerations), "second")
                << what;
        }
        // Inside storing, the body stored, the row inserted, the source deleted.
        EXPECT_GE(stops, 3) << Describe(flags);
        // Stops inside storing (for a plain copy, once the new body is ready
        // beside the old) leave temporaries for the next start to remove.
        EXPECT_GT(leftovers, 0) << Describe(flags);
    }
}

TEST(InterruptedAdd, AFailureAtAnyStepLeavesNeitherRowNorBodyAndKeepsTheSource)
{
    for (const Flags& flags : kAllFlags) {
        for (int failAt = 1;; ++failAt) {
            DocumentCabinet cab;
            const std::string source = cab.Outside("new.txt");
            WriteBytes(source, ToBytes("second"));
            std::string failedAt;
            const auto point = FailingAt(failAt, failedAt);
            SetStepHookForTesting(point);
            cab.Ui().ObserveCalls([&](const std::string& line) { point("at " + line); });
            const NewDocumentOutcome outcome = AddDocumentWithRow(3, 1, source, flags.encrypt, flags.compress,
                                                                  false, true, InsertStatement(1, source, flags));
            SetStepHookForTesting({});
            cab.Ui().ObserveCalls({});
            if (failedAt.empty())
                break;
            const std::string what = Describe(flags) + ", failed " + failedAt;
            if (outcome.Step == NewDocumentStep::Done) {
                // Past the row, or a failure the progress window swallows: the document is stored.
                ExpectEveryRowNamesACompleteFile(cab, kGenerations, what);
                EXPECT_EQ(Number(cab, "select count(*) from document"), 1) << what;
                continue;
            }
            EXPECT_EQ(outcome.Step, NewDocumentStep::StoringFailed) << what;
            EXPECT_NE(outcome.Error.find("cut off"), std::string::npos) << what << ": " << outcome.Error;
            EXPECT_EQ(Number(cab, "select count(*) from document"), 0) << what;
            EXPECT_FALSE(PathExists(cab.InFolder(3, "1"))) << what;
            EXPECT_EQ(ReadBytes(source), ToBytes("second")) << what;
            EXPECT_TRUE(cab.TempFiles().empty()) << what;
        }
    }
}

TEST(InterruptedAdd, AFailedInsertRemovesTheBodyAndKeepsTheSource)
{
    DocumentCabinet cab;
    const std::string source = cab.Outside("new.txt");
    WriteBytes(source, ToBytes("second"));
    cab.Exec("create trigger refuse before insert on document begin select raise(abort, 'refused'); end");
    const NewDocumentOutcome outcome =
        AddDocumentWithRow(3, 1, source, true, true, false, true, InsertStatement(1, source, {true, true}));
    EXPECT_EQ(outcome.Step, NewDocumentStep::InsertFailed);
    EXPECT_NE(outcome.Error.find("refused"), std::string::npos) << outcome.Error;
    EXPECT_FALSE(PathExists(cab.InFolder(3, "1")));
    EXPECT_EQ(ReadBytes(source), ToBytes("second"));
    EXPECT_TRUE(cab.TempFiles().empty());

    // A link stores nothing and never deletes its file, whatever is asked.
    cab.Exec("drop trigger refuse");
    const std::string linked =
        "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ORIGINAL_NAME, LINK) VALUES (1, 3, 'L', '" + SafeString(source) +
        "', 1)";
    EXPECT_EQ(AddDocumentWithRow(3, 1, source, true, true, true, true, linked).Step, NewDocumentStep::Done);
    EXPECT_EQ(ReadBytes(source), ToBytes("second"));
    EXPECT_FALSE(PathExists(cab.InFolder(3, "1")));
}

TEST(InterruptedCheckIn, EveryVersionIsWholeAndTheDateIsNeverAheadOfTheBody)
{
    for (const Flags& flags : kAllFlags) {
        int stops = 0;
        int leftovers = 0;
        for (int stop = 1;; ++stop) {
            DocumentCabinet cab;
            ThreeGenerations(cab, flags);
            const std::string copy = WorkingCopy("fourth", kThirdSaved + 60);
            cab.Exec("insert into watchlist (file_id, file_name) values (1, '" + SafeString(copy) + "')");
            const auto point = RunUntilStopPoint(cab, stop, [&] { (void)UpdateDocument(3, 1, copy); });
            if (!point)
                break;
            ++stops;
            const std::string what = Describe(flags) + ", stopped " + *point;
            leftovers += StartAfterStop(cab, what);
            const auto body = StoredContent(cab.InFolder(3, "1"), flags.encrypt, flags.compress, kGenerations);
            const std::string date = Text(cab, "select date_changed from document where id=1");
            if (body == "third") {
                EXPECT_EQ(date, FormatTime14(kThirdSaved)) << what;
            } else {
                EXPECT_EQ(body, "fourth") << what;
                EXPECT_TRUE(date == FormatTime14(kThirdSaved) || date == FormatTime14(kThirdSaved + 60)) << what;
            }
            // Each version row holds the time at which its content became current.
            EXPECT_EQ(Text(cab, "select group_concat(version_id || '=' || date_changed, ' ') from (select * from "
                                "document_history order by version_id)"),
                      "1=20240101120000 2=" + FormatTime14(kSecondSaved) +
                          (Number(cab, "select count(*) from document_history") == 3
                               ? " 3=" + FormatTime14(kThirdSaved)
                               : ""))
                << what;

            // The working copy is still there, and checking it in again completes the change.
            ASSERT_TRUE(FileExists(copy)) << what;
            EXPECT_TRUE(UpdateDocument(3, 1, copy)) << what;
            ExpectEveryRowNamesACompleteFile(cab, kGenerations, what + ", checked in again");
            EXPECT_EQ(StoredContent(cab.InFolder(3, "1"), flags.encrypt, flags.compress, kGenerations), "fourth")
                << what;
            EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), FormatTime14(kThirdSaved + 60))
                << what;
        }
        // The version file, its row, inside storing, the body stored, the date changed.
        EXPECT_GE(stops, 4) << Describe(flags);
        EXPECT_GT(leftovers, 0) << Describe(flags);
    }
}

TEST(InterruptedMove, TheSourcesGoOnlyOnceTheRowNamesTheDestination)
{
    for (const Flags& flags : {Flags {false, false}, Flags {true, true}}) {
        int stops = 0;
        for (int stop = 1;; ++stop) {
            DocumentCabinet cab;
            ThreeGenerations(cab, flags);
            const auto point = RunUntilStopPoint(cab, stop, [&] { (void)MoveDocument(1, 3, 5); });
            if (!point)
                break;
            ++stops;
            const std::string what = Describe(flags) + ", stopped " + *point;
            NextStart();
            ExpectEveryRowNamesACompleteFile(cab, kGenerations, what);
            const std::int32_t folder = Number(cab, "select folder_id from document where id=1");
            if (folder == 3) {
                EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*"), (std::vector<std::string> {"1", "1.1", "1.2"}))
                    << what;
                // Moving again goes over whatever the cut-off move copied.
                EXPECT_TRUE(MoveDocument(1, 3, 5)) << what;
            } else {
                EXPECT_EQ(folder, 5) << what;
            }
            ExpectEveryRowNamesACompleteFile(cab, kGenerations, what + ", moved again");
            EXPECT_EQ(ListFilesByMask(cab.InFolder(5, ""), "*"), (std::vector<std::string> {"1", "1.1", "1.2"}))
                << what;
        }
        // Three copies, the row, three deletions.
        EXPECT_EQ(stops, 7) << Describe(flags);
    }
}

TEST(InterruptedMove, AFailureAtAnyStepBeforeTheRowLeavesEverythingWhereItWas)
{
    for (int failAt = 1;; ++failAt) {
        DocumentCabinet cab;
        ThreeGenerations(cab, {true, true});
        std::map<std::string, Bytes> before;
        for (const std::string& name : ListFilesByMask(cab.InFolder(3, ""), "*"))
            before[name] = ReadBytes(cab.InFolder(3, name));
        std::string failedAt;
        SetStepHookForTesting(FailingAt(failAt, failedAt));
        const bool moved = MoveDocument(1, 3, 5);
        SetStepHookForTesting({});
        if (failedAt.empty())
            break;
        const std::string what = "failed " + failedAt;
        ExpectEveryRowNamesACompleteFile(cab, kGenerations, what);
        if (Number(cab, "select folder_id from document where id=1") == 5) {
            // Past the row change the document has moved; a source may stay behind.
            EXPECT_TRUE(moved) << what;
            continue;
        }
        EXPECT_FALSE(moved) << what;
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(ReadBytes(cab.InFolder(3, name)), bytes) << what << " " << name;
        EXPECT_TRUE(ListFilesByMask(cab.InFolder(5, ""), "*").empty()) << what;
    }
}

TEST(InterruptedRemoval, NoRowIsLeftNamingADeletedFile)
{
    struct Case {
        const char* name;
        std::function<void(DocumentCabinet&)> remove;
    } cases[] = {
        {"the whole document", [](DocumentCabinet&) { (void)RemoveDocument(1, 0); }},
        {"one version",
         [](DocumentCabinet& cab) {
             (void)RemoveDocument(Number(cab, "select id from document_history where doc_id=1 and version_id=2"), 2);
         }},
    };
    for (const Case& c : cases) {
        int stops = 0;
        for (int stop = 1;; ++stop) {
            DocumentCabinet cab;
            ThreeGenerations(cab, {true, false});
            WriteBytes(cab.Outside("other.txt"), ToBytes("first"));
            ASSERT_EQ(AddDocument(3, "Other", cab.Outside("other.txt"), 0, false, false, true, false), 2);
            ASSERT_TRUE(UpdateDocument(3, 2, WorkingCopy("second", kSecondSaved)));
            const auto point = RunUntilStopPoint(cab, stop, [&] { c.remove(cab); });
            if (!point)
                break;
            ++stops;
            const std::string what = std::string(c.name) + ", stopped " + *point;
            NextStart();
            ExpectEveryRowNamesACompleteFile(cab, kGenerations, what);
            EXPECT_EQ(Number(cab, "select count(*) from document_history where doc_id=2"), 1) << what;
            EXPECT_EQ(StoredContent(cab.InFolder(3, "2.1"), false, false, kGenerations), "first") << what;
        }
        EXPECT_GE(stops, 2) << c.name;
    }
}
