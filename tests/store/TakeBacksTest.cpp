// A failed add or check-in takes back its own work and nothing else: a body or
// a version file that a row names stays, byte for byte, whoever put the row
// there meanwhile (another save, another copy of the program).

#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "store/StepHook.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// Runs `act` when the operation announces `step`, once.
class AtStep {
public:
    AtStep(std::string step, std::function<void()> act)
    {
        SetStepHookForTesting([step = std::move(step), act = std::move(act),
                               done = false](const std::string& reached) mutable {
            if (reached == step && !done) {
                done = true;
                act();
            }
        });
    }
    ~AtStep() { SetStepHookForTesting({}); }
    AtStep(const AtStep&) = delete;
    AtStep& operator=(const AtStep&) = delete;
};

std::string InsertStatement(std::int32_t id, bool encrypted, bool compressed)
{
    return "insert into document (id, folder_id, name, type, encrypted, compressed, history, link) values (" +
           std::to_string(id) + ", 3, 'New', '.txt', " + (encrypted ? "1" : "0") + ", " + (compressed ? "1" : "0") +
           ", 0, 0)";
}

// Another save that took the same id stores its body and row.
void AnotherSaveStores(DocumentCabinet& cab, const Bytes& body)
{
    WriteBytes(cab.InFolder(3, "1"), body);
    cab.Exec("insert into document (id, folder_id, name, type, encrypted, compressed, link) values "
             "(1, 3, 'Other', '.txt', 0, 0, 0)");
}

}  // namespace

TEST(TakeBacks, AnAddUnderAnIdThatARowHoldsStoresNothing)
{
    for (const bool packed : {false, true}) {
        DocumentCabinet cab;
        WriteBytes(cab.Outside("first.txt"), ToBytes("the first document"));
        ASSERT_EQ(AddDocument(3, "First", cab.Outside("first.txt"), 0, packed, packed, false, false), 1);
        const Bytes body = ReadBytes(cab.InFolder(3, "1"));
        WriteBytes(cab.Outside("second.txt"), ToBytes("the second document"));
        cab.Ui().ClearLog();

        const NewDocumentOutcome outcome = AddDocumentWithRow(3, 1, cab.Outside("second.txt"), packed, packed, false,
                                                              true, InsertStatement(1, packed, packed));
        EXPECT_EQ(outcome.Step, NewDocumentStep::InsertFailed);
        EXPECT_EQ(outcome.Error, "Another document already has the id 1; nothing was stored. Please try again.");
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), body) << packed;
        EXPECT_EQ(ReadBytes(cab.Outside("second.txt")), ToBytes("the second document")) << packed;
        EXPECT_TRUE(cab.Ui().Calls("ShowProgress").empty()) << "refused before storing began";
    }
}

// The other save comes in while this one's body is being written (its
// progress window lets events run): this body must not replace the other's.
TEST(TakeBacks, AnAddWhoseIdIsTakenWhileItsBodyIsWrittenLeavesTheOtherBody)
{
    for (const bool packed : {false, true}) {
        DocumentCabinet cab;
        WriteBytes(cab.Outside("mine.txt"), ToBytes("this save's document"));
        const Bytes theirs = ToBytes("the other save's body");
        NewDocumentOutcome outcome {NewDocumentStep::Done, ""};
        {
            AtStep other("storing: new body ready", [&] { AnotherSaveStores(cab, theirs); });
            outcome = AddDocumentWithRow(3, 1, cab.Outside("mine.txt"), packed, packed, false, true,
                                         InsertStatement(1, packed, packed));
        }
        EXPECT_EQ(outcome.Step, NewDocumentStep::StoringFailed) << packed;
        EXPECT_EQ(outcome.Error, "Another document already has the id 1; nothing was stored. Please try again.");
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), theirs) << packed;
        EXPECT_EQ(Text(cab, "select name from document where id=1"), "Other");
        EXPECT_EQ(ReadBytes(cab.Outside("mine.txt")), ToBytes("this save's document")) << packed;
        EXPECT_EQ(ListFilesByMask(Shared().FilesDir + "3", "*"), std::vector<std::string> {"1"}) << packed;
    }
}

// A row naming the body turns up between the body and this add's own row: the
// failed insert leaves the body to that row.
TEST(TakeBacks, AFailedInsertLeavesABodyThatARowNames)
{
    DocumentCabinet cab;
    WriteBytes(cab.Outside("mine.txt"), ToBytes("this save's document"));
    Bytes stored;
    NewDocumentOutcome outcome {NewDocumentStep::Done, ""};
    {
        AtStep other("add: body stored", [&] {
            stored = ReadBytes(cab.InFolder(3, "1"));
            cab.Exec("insert into document (id, folder_id, name, type, encrypted, compressed, link) values "
                     "(1, 3, 'Other', '.txt', 1, 1, 0)");
        });
        outcome = AddDocumentWithRow(3, 1, cab.Outside("mine.txt"), true, true, false, true,
                                     InsertStatement(1, true, true));
    }
    EXPECT_EQ(outcome.Step, NewDocumentStep::InsertFailed);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), stored);
    EXPECT_EQ(ReadBytes(cab.Outside("mine.txt")), ToBytes("this save's document"));
}

// A check-in whose version row cannot go in because a row for that version
// arrived meanwhile: the version file that row names stays.
TEST(TakeBacks, AFailedVersionRowLeavesAVersionFileThatARowNames)
{
    DocumentCabinet cab;
    WriteBytes(cab.Outside("first.txt"), ToBytes("first"));
    ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("first.txt"), 0, false, false, true, false), 1);
    const Bytes body = ReadBytes(cab.InFolder(3, "1"));
    WriteBytes(cab.Outside("second.txt"), ToBytes("second"));
    bool answer = true;
    {
        AtStep other("check-in: version file written", [&] {
            cab.Exec("insert into document_history (id, doc_id, version_id, name, encrypted, compressed) values "
                     "(1, 1, 1, 'Doc', 0, 0)");
        });
        answer = UpdateDocument(3, 1, cab.Outside("second.txt"));
    }
    EXPECT_FALSE(answer);
    EXPECT_EQ(ReadBytes(cab.InFolder(3, "1.1")), body);
    EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), body);
    EXPECT_EQ(cab.Ui().Calls("ShowError"),
              std::vector<std::string> {"ShowError(Error adding history|Cannot add history for Doc)"});
}

// A check-in whose new body is refused forgets its version; the file goes
// only when no other row names it.
TEST(TakeBacks, AForgottenVersionLeavesItsFileToAnotherRowThatNamesIt)
{
    for (const bool otherRow : {false, true}) {
        DocumentCabinet cab;
        WriteBytes(cab.Outside("first.txt"), ToBytes("first"));
        ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("first.txt"), 0, true, true, true, false), 1);
        const Bytes body = ReadBytes(cab.InFolder(3, "1"));
        // Refused once the version is recorded: a named pipe is no document.
        ASSERT_EQ(::mkfifo(cab.Outside("edited").c_str(), 0600), 0);
        bool answer = true;
        {
            AtStep other("check-in: version row inserted", [&] {
                if (otherRow)
                    cab.Exec("insert into document_history (id, doc_id, version_id, name, encrypted, compressed) "
                             "values (99, 1, 1, 'Doc', 1, 1)");
            });
            answer = UpdateDocument(3, 1, cab.Outside("edited"));
        }
        EXPECT_FALSE(answer) << otherRow;
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), body) << otherRow;
        EXPECT_EQ(Number(cab, "select count(*) from document_history"), otherRow ? 1 : 0) << otherRow;
        if (otherRow)
            EXPECT_EQ(ReadBytes(cab.InFolder(3, "1.1")), body);
        else
            EXPECT_FALSE(PathExists(cab.InFolder(3, "1.1")));
    }
}
