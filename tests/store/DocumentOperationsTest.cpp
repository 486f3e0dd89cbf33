/*
 * Tests the cabinet's document operations end to end: adding documents and links, checking in
 * working copies with and without history, moving, removing documents, versions and folders, the
 * watch list, the clean-up of working copies and storing temporaries, and opening outside files.
 * Each test builds a fresh DocumentCabinet, whose user interface records every call in a log, and
 * calls the operations directly. Afterwards it checks the DOCUMENT, DOCUMENT_HISTORY and WATCHLIST
 * rows through Text and Number, the files under each folder's directory, and the error boxes in
 * the log. Most tests add a document first and then check in copies made by WorkingCopy, because a
 * version only exists once a check-in has kept the previous body. Failure cases also confirm that
 * no storing temporary is left in the cabinet's temp directory.
 */
#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/CabinetPaths.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/WorkingCopyRecords.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// A fixed time set on every working copy; a check-in copies it into DATE_CHANGED, so tests compare
// with FormatTime14(kEdited) and do not depend on when they run.
constexpr UnixSeconds kEdited = 1710000000;  // the working copy's modification time

// A document with history in folder 3, body "first content", DATE_CHANGED 20240101120000.
std::int32_t AddKeptDocument(DocumentCabinet& cab, bool encrypted, bool compressed, bool history = true)
{
    // The body text is checked later through GetTempFile and through the version file "1.1" that
    // the first check-in keeps.
    WriteBytes(cab.Outside("first.txt"), ToBytes("first content"));
    // The name holds a single quote, so every statement that copies it into a version row must
    // quote it properly; the flags chosen by the caller decide how the body is stored.
    const std::int32_t id = AddDocument(3, "Tax 'draft'", cab.Outside("first.txt"), 0, encrypted, compressed, history, false);
    // The doubled quote is SQL escaping, so the description reads "it's mine". Setting a known
    // date and category makes both visible in the version row, and lets a test tell whether a
    // check-in changed DATE_CHANGED.
    cab.Exec("update document set date_changed='20240101120000', description='it''s mine', category=4 where id=" +
             std::to_string(id));
    return id;
}

// Every call writes the same path in the program's temp directory, so a later copy replaces the
// earlier one; a test that checks in several times reuses this one file.
std::string WorkingCopy(DocumentCabinet& cab, const std::string& content)
{
    const std::string path = GetBorvikTempDir() + "BORVIK-edit.txt";
    // The content replaces what the previous call wrote.
    WriteBytes(path, ToBytes(content));
    // The modification time is what the check-in takes over as the new DATE_CHANGED.
    EXPECT_TRUE(SetFileModificationTime(path, kEdited));
    (void)cab;
    return path;
}

}  // namespace

// Each case shows how the stored TYPE follows from the source name: only the text from the last
// dot on counts ("notes.tar.gz" gives ".gz"), a name without a dot gives an empty type, and a dot
// in a directory ("dir.v2/plain") does not count.
TEST(AddDocument, RowsTypesQuotesAndBodies)
{
    // The flags vary per case so every body form is read back once.
    struct Case {
        std::string file;
        std::string docName;
        std::string type;
        bool encrypted, compressed, history;
    } cases[] = {
        {"report.pdf", "Report", ".pdf", true, false, true},
        {"notes.tar.gz", "Notes", ".gz", false, true, false},
        {"README", "Read me", "", true, true, false},
        {"it's.o'k", "Bob's \"file\"", ".o'k", false, false, true},
        {"dir.v2/plain", "No extension", "", false, false, false},
    };
    DocumentCabinet cab;
    // Needed because the last case puts its source file in this subdirectory.
    ASSERT_TRUE(ForceDirectories(cab.Outside("dir.v2")));
    // Each add takes the next id, so the five cases must get 1 to 5 in order.
    std::int32_t expectedId = 1;  // the first document of an empty cabinet gets 1
    for (const Case& c : cases) {
        const std::string path = cab.Outside(c.file);
        WriteBytes(path, ToBytes("content of " + c.file));
        // The fixed zero and the trailing false (not a link) are the same for every case; only the
        // three flags vary.
        const std::int32_t id = AddDocument(3, c.docName, path, 0, c.encrypted, c.compressed, c.history, false);
        ASSERT_EQ(id, expectedId++) << c.file;
        const std::string where = " from document where id=" + std::to_string(id);
        EXPECT_EQ(Text(cab, "select name" + where), c.docName);
        // ORIGINAL_NAME keeps the full source path, not just the file name.
        EXPECT_EQ(Text(cab, "select original_name" + where), path);
        EXPECT_EQ(Text(cab, "select type" + where), c.type);
        // DATE_ADDED and DATE_CHANGED both get the same fixed 14-digit stamp when a document is
        // added.
        EXPECT_EQ(Text(cab, "select date_added" + where), "20240305143000");
        EXPECT_EQ(Text(cab, "select date_changed" + where), "20240305143000");
        // One concatenated string checks six columns at once. For "report.pdf" (encrypted, not
        // compressed, history) it is "3", "0", "1", "0", "1", "0", which reads "301010".
        EXPECT_EQ(Text(cab, "select folder_id || category || encrypted || compressed || history || link" + where),
                  std::string("30") + (c.encrypted ? "1" : "0") + (c.compressed ? "1" : "0") + (c.history ? "1" : "0") +
                      "0");
        // A new document has an empty description.
        EXPECT_TRUE(Text(cab, "select description" + where).empty());
        // GetTempFile with version 0 gives a readable copy of the current body, so this checks
        // that each body form can be read back to the original bytes.
        EXPECT_EQ(ReadBytes(GetTempFile(id, 0)), ToBytes("content of " + c.file)) << c.file;
    }
    // No storing temporary may remain once all five adds have finished.
    EXPECT_TRUE(cab.TempFiles().empty());
    // A successful add shows no error box.
    EXPECT_TRUE(cab.Ui().Calls("ShowError").empty());
}

// A link needs only its row, because its content stays outside the cabinet; a missing file is an
// error only when it has to become a body.
TEST(AddDocument, ALinkGetsARowAndNoBodyAMissingFileGetsNeither)
{
    DocumentCabinet cab;
    const std::string missing = cab.Outside("not-there.odt");
    // The last argument makes this a link, so the missing file is no problem and the id is 1.
    EXPECT_EQ(AddDocument(1, "Linked", missing, 0, true, true, false, true), 1);
    EXPECT_EQ(Number(cab, "select link from document where id=1"), 1);
    // A link never gets a body file, even with the encrypted and compressed flags set.
    EXPECT_FALSE(PathExists(cab.InFolder(1, "1")));

    // The same missing file without the link flag makes the add answer -1.
    EXPECT_EQ(AddDocument(1, "Lost", missing, 0, true, false, false, false), -1);
    // Only the link's row remains, so the failed add left no row behind.
    EXPECT_EQ(Number(cab, "select count(*) from document"), 1);
    // Id 2 was not taken for good: no body file exists under it.
    EXPECT_FALSE(PathExists(cab.InFolder(1, "2")));

    // A refused insert stores nothing.
    cab.Exec("create trigger refuse before insert on document begin select raise(abort, 'refused'); end");
    // The source exists, so storing could work; only the database insert will fail.
    WriteBytes(cab.Outside("ok.txt"), ToBytes("x"));
    // The trigger aborts every insert into DOCUMENT, so the add answers -1 although the file is
    // fine.
    EXPECT_EQ(AddDocument(1, "Refused", cab.Outside("ok.txt"), 0, false, false, false, false), -1);
    // The body is not left behind when the row was refused.
    EXPECT_FALSE(PathExists(cab.InFolder(1, "2")));
    // The add itself reports nothing; its callers decide what to show.
    EXPECT_TRUE(cab.Ui().Calls("ShowError").empty());  // the callers tell the user
    // The refused add also leaves no storing temporary.
    EXPECT_TRUE(cab.TempFiles().empty());
}

// Whatever storing raises, even something that is no error object, the add
// answers -1 and leaves neither row nor body.
TEST(AddDocument, StoringThatRaisesLeavesNeitherRowNorBody)
{
    // The exception here is an int, not an error object, so the add must catch any exception and
    // not only std::exception.
    DocumentCabinet cab;
    WriteBytes(cab.Outside("doc.txt"), ToBytes("content"));
    // The observer sees each logged call and throws as soon as progress is shown, which happens
    // while storing.
    cab.Ui().ObserveCalls([](const std::string& line) {
        // rfind from position 0 returns 0 only when the line starts with the text, so this is a
        // prefix test.
        if (line.rfind("ShowProgress(", 0) == 0)
            throw 42;
    });
    // Both flags are set, so the body would go through the encrypted and compressed path when the
    // throw cuts it off.
    EXPECT_EQ(AddDocument(3, "Doc", cab.Outside("doc.txt"), 0, true, true, false, false), -1);
    // Removing the observer lets later UI calls, made by the test or by the fixture, pass without
    // throwing.
    cab.Ui().ObserveCalls({});
    EXPECT_EQ(Number(cab, "select count(*) from document"), 0);
    EXPECT_FALSE(PathExists(cab.InFolder(3, "1")));
    // A failed add must never touch the source file.
    EXPECT_EQ(ReadBytes(cab.Outside("doc.txt")), ToBytes("content"));
}

// The document dialog's road: the source goes only once the document is
// stored, and never when it is the very file that became the body.
TEST(AddDocumentWithRow, DeletesTheSourceOnlyOnceStoredAndNeverTheBody)
{
    // The source lies outside the cabinet, so deleting it after storing cannot touch the body.
    DocumentCabinet cab;
    const std::string source = cab.Outside("doc.txt");
    WriteBytes(source, ToBytes("content"));
    // Builds the row statement the caller gives to AddDocumentWithRow; the id is put into the SQL
    // text directly.
    const auto insert = [](std::int32_t id) {
        return "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ENCRYPTED, COMPRESSED, LINK) VALUES (" + std::to_string(id) +
               ", 3, 'Doc', 1, 1, 0)";
    };
    // Stored as document 1 in folder 3 from the outside source, with the outcome telling which
    // step was reached.
    const NewDocumentOutcome outcome = AddDocumentWithRow(3, 1, source, true, true, false, true, insert(1));
    EXPECT_EQ(outcome.Step, NewDocumentStep::Done);
    EXPECT_TRUE(outcome.Error.empty());
    // The source has gone only because the outcome is Done.
    EXPECT_FALSE(PathExists(source));
    // The body reads back as the former source's bytes.
    EXPECT_EQ(ReadBytes(GetTempFile(1, 0)), ToBytes("content"));

    // A stray file under the new body's name, picked as the source.
    const std::string stray = cab.InFolder(3, "2");
    // A stray file placed there is picked as the source below.
    WriteBytes(stray, ToBytes("stray"));
    // With both storing flags false the body is written as it is, so the source and the body are
    // one file.
    EXPECT_EQ(AddDocumentWithRow(3, 2, stray, false, false, false, true, insert(2)).Step, NewDocumentStep::Done);
    // The file is still there with its content: the source was not deleted because it became the
    // body.
    EXPECT_EQ(ReadBytes(stray), ToBytes("stray"));
    // Clearing the log keeps the next case's reports apart from the earlier ones.
    cab.Ui().ClearLog();

    // A source that was never written ends in StoringFailed, with the error naming the quoted
    // path.
    const NewDocumentOutcome missing =
        AddDocumentWithRow(3, 3, cab.Outside("gone.txt"), false, false, false, true, insert(3));
    EXPECT_EQ(missing.Step, NewDocumentStep::StoringFailed);
    EXPECT_EQ(missing.Error, "Unable to open file \"" + cab.Outside("gone.txt") + "\"");
    // The row statement was not left in effect when storing failed.
    EXPECT_EQ(Number(cab, "select count(*) from document where id=3"), 0);
    // No body file was left for id 3 either.
    EXPECT_FALSE(PathExists(cab.InFolder(3, "3")));
}

// Runs all four flag combinations, because the version file must be a byte copy of the body in
// whatever form it was stored.
TEST(UpdateDocument, WithHistoryTheFirstCheckInKeepsThePreviousBodyAsVersionOne)
{
    const bool flagSets[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& flags : flagSets) {
        DocumentCabinet cab;
        const std::int32_t id = AddKeptDocument(cab, flags[0], flags[1]);
        // A history row of another document with id 7 makes the new version's id come from the
        // table-wide maximum: 7 plus 1 gives 8, where a per-document count would give 1.
        cab.Exec("insert into document_history (id, doc_id, version_id) values (7, 99, 1)");  // another document's
        // The raw stored bytes, possibly encrypted or compressed, compared later with the version
        // file.
        const Bytes previousBody = ReadBytes(cab.InFolder(3, std::to_string(id)));
        const std::string copy = WorkingCopy(cab, "second content, longer than the first");

        // The version row and file are made from the state before this check-in.
        EXPECT_TRUE(UpdateDocument(3, id, copy));
        EXPECT_TRUE(PathExists(copy));  // the caller deletes it
        // The new date comes from the working copy's modification time, not from the clock.
        EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), FormatTime14(kEdited));
        // Version 1 under history id 8 (largest id of the whole table plus one).
        EXPECT_EQ(Text(cab, "select id || '|' || doc_id || '|' || version_id || '|' || name || '|' || description || "
                            "'|' || type || '|' || date_changed || '|' || category || '|' || encrypted || '|' || "
                            "compressed from document_history where doc_id=1"),
                  std::string("8|1|1|Tax 'draft'|it's mine|.txt|20240101120000|4|") + (flags[0] ? "1" : "0") + "|" +
                      (flags[1] ? "1" : "0"));
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1.1")), previousBody);
        // With version 1 the first argument is the history row's id, 8 here, and the copy is
        // decoded back to the first text.
        EXPECT_EQ(ReadBytes(GetTempFile(8, 1)), ToBytes("first content"));
        // The body now holds the working copy's content.
        EXPECT_EQ(ReadBytes(GetTempFile(1, 0)), ToBytes("second content, longer than the first"));
        // A successful check-in shows no error box.
        EXPECT_TRUE(cab.Ui().Calls("ShowError").empty());
        // Storing left no temporary behind.
        EXPECT_TRUE(cab.TempFiles().empty());
    }
}

// The document dialog stores the category as an empty text; the version row
// takes it over as it stands and the check-in goes through.
TEST(UpdateDocument, TheCategoryIsCopiedAsTheRowHoldsIt)
{
    // Each case puts one literal into CATEGORY and gives the type and value the version row must
    // show.
    const struct {
        const char* stored;    // SQL literal put into DOCUMENT.CATEGORY
        const char* expected;  // typeof || '|' || value of the version row's CATEGORY
    } cases[] = {
        {"''", "text|"},
        {"'it''s'", "text|it's"},
        {"NULL", "integer|0"},
        {"7", "integer|7"},
    };
    // A fresh cabinet per case, so one case's history row cannot affect the next.
    for (const auto& c : cases) {
        DocumentCabinet cab;
        const std::int32_t id = AddKeptDocument(cab, false, false);
        // Replaces the category that AddKeptDocument set, before the check-in copies the row.
        cab.Exec(std::string("update document set category=") + c.stored + " where id=" + std::to_string(id));
        // The check-in must succeed for text categories as well, not only for numbers.
        EXPECT_TRUE(UpdateDocument(3, id, WorkingCopy(cab, "second"))) << c.stored;
        // typeof shows the storage class. Text stays text, empty or with a quote, and a NULL
        // becomes the integer 0 in the version row.
        EXPECT_EQ(Text(cab, "select typeof(category) || '|' || category from document_history where doc_id=1"),
                  c.expected)
            << c.stored;
        // Unencrypted and uncompressed, so the version file holds the plain first text.
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1.1")), ToBytes("first content")) << c.stored;
        // No case reports an error.
        EXPECT_TRUE(cab.Ui().Calls("ShowError").empty()) << c.stored;
    }
}

// With history off, a check-in replaces the body in place and keeps no version.
TEST(UpdateDocument, WithoutHistoryOnlyTheBodyAndTheDateChange)
{
    DocumentCabinet cab;
    // The last argument turns history off; the body is encrypted but not compressed.
    const std::int32_t id = AddKeptDocument(cab, true, false, false);
    EXPECT_TRUE(UpdateDocument(3, id, WorkingCopy(cab, "new")));
    EXPECT_EQ(Number(cab, "select count(*) from document_history"), 0);
    // The folder still holds only the body file "1", with no version file beside it.
    EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*"), std::vector<std::string> {"1"});
    EXPECT_EQ(ReadBytes(GetTempFile(id, 0)), ToBytes("new"));
    // The date is still taken from the working copy.
    EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), FormatTime14(kEdited));
}

// A link has no body in the cabinet, so a check-in only takes over the outside file's time.
TEST(UpdateDocument, ALinkOnlyGetsTheExternalFilesTime)
{
    DocumentCabinet cab;
    const std::string external = cab.Outside("linked.txt");
    WriteBytes(external, ToBytes("outside"));
    // The outside file gets the fixed time so the new date can be compared.
    ASSERT_TRUE(SetFileModificationTime(external, kEdited));
    // History is on here, yet no version may be kept for a link.
    const std::int32_t id = AddDocument(3, "Linked", external, 0, false, false, true, true);
    EXPECT_TRUE(UpdateDocument(3, id, external));
    EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), FormatTime14(kEdited));
    EXPECT_EQ(Number(cab, "select count(*) from document_history"), 0);
    // The folder's directory is never even made for a link.
    EXPECT_FALSE(DirectoryExists(cab.InFolder(3, "")));
}

// The next version number is the largest one left plus one, so only a number freed at the top is
// given out again.
TEST(UpdateDocument, VersionNumbersFreedAtTheTopAreGivenOutAgain)
{
    // Removing version 3 frees the top; removing version 2 leaves a gap that is not filled.
    for (int removed : {3, 2}) {
        DocumentCabinet cab;
        const std::int32_t id = AddKeptDocument(cab, false, false);
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(UpdateDocument(3, id, WorkingCopy(cab, "content " + std::to_string(i))));
        // RemoveDocument takes a version's history id and its version number.
        const std::int32_t hist = Number(cab, "select id from document_history where version_id=" + std::to_string(removed));
        // Removes that version's row and its file.
        EXPECT_TRUE(RemoveDocument(hist, removed));
        ASSERT_TRUE(UpdateDocument(3, id, WorkingCopy(cab, "content 4")));
        // After removing 3 the largest number left is 2, so the next is 3; after removing 2 the
        // largest is 3, so the next is 4.
        const int expected = removed == 3 ? 3 : 4;
        EXPECT_EQ(Number(cab, "select max(version_id) from document_history"), expected);
        // The new version keeps the body that was current before this check-in, which is "content
        // 3".
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1." + std::to_string(expected))), ToBytes("content 3"));
    }
}

// Each case makes the check-in answer false; afterwards the body, the history, the date and the
// working copy must be as they were.
TEST(UpdateDocument, RefusedCheckInsChangeNothingAndKeepTheWorkingCopy)
{
    struct Case {
        const char* name;
        // Runs after the document is added and returns the path to check in.
        std::function<std::string(DocumentCabinet&, std::int32_t)> arrange;  // answers the file to check in
        // A trailing "*" means the box only has to start with the text before it.
        std::vector<std::string> errors;  // expected boxes, caption|text; "*" ends a prefix match
    } cases[] = {
        {"row removed meanwhile",
         [](DocumentCabinet& cab, std::int32_t id) {
             cab.Exec("delete from document where id=" + std::to_string(id));
             return WorkingCopy(cab, "orphan");
         },
         {}},
        {"version row refused",
         [](DocumentCabinet& cab, std::int32_t) {
             cab.Exec("create trigger refuse before insert on document_history begin select raise(abort, 'no'); end");
             return WorkingCopy(cab, "changed");
         },
         {"Error adding history|Cannot add history for Tax 'draft'"}},
        {"date refused",
         [](DocumentCabinet& cab, std::int32_t) {
             cab.Exec("create trigger refuse before update on document begin select raise(abort, 'no'); end");
             return WorkingCopy(cab, "changed");
         },
         {}},
        {"working copy missing",
         [](DocumentCabinet& cab, std::int32_t) { return cab.Outside("never-made.txt"); }, {}},
    };
    // A fresh encrypted and compressed document per case.
    for (const Case& c : cases) {
        DocumentCabinet cab;
        const std::int32_t id = AddKeptDocument(cab, true, true);
        const std::string body = cab.InFolder(3, std::to_string(id));
        // Read before arrange, which may delete the row.
        const Bytes before = PathExists(body) ? ReadBytes(body) : Bytes {};
        const std::string copy = c.arrange(cab, id);
        // Recorded after arrange, because the check below depends on whether the body existed
        // then.
        const bool hadBody = PathExists(body);
        // Only boxes shown by the check-in itself are compared.
        cab.Ui().ClearLog();

        // Every case answers false; only the version row case shows an error box.
        EXPECT_FALSE(UpdateDocument(3, id, copy)) << c.name;
        const auto boxes = cab.Ui().Calls("ShowError");
        // ASSERT stops the case before the loop can read past the expected list.
        ASSERT_EQ(boxes.size(), c.errors.size()) << c.name;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const std::string& want = c.errors[i];
            // A trailing star asks only for a prefix, tested with rfind from position 0.
            if (want.back() == '*') {
                EXPECT_EQ(boxes[i].rfind("ShowError(" + want.substr(0, want.size() - 1), 0), 0u) << boxes[i];
            } else {
                EXPECT_EQ(boxes[i], "ShowError(" + want + ")");
            }
        }
        // The body is either byte for byte as before or still absent.
        if (hadBody) {
            EXPECT_EQ(ReadBytes(body), before) << c.name;
        } else {
            EXPECT_FALSE(PathExists(body)) << c.name;
        }
        // A refused step must also take back a version row added earlier in the same check-in.
        EXPECT_EQ(Number(cab, "select count(*) from document_history"), 0) << c.name;
        EXPECT_FALSE(PathExists(cab.InFolder(3, "1.1"))) << c.name;
        // The date can only be checked while the row still exists.
        if (Number(cab, "select count(*) from document") == 1) {
            EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), "20240101120000") << c.name;
        }
        // Only a copy that was actually written can be checked; the missing-copy case never made
        // one.
        if (copy.find("BORVIK-edit") != std::string::npos) {
            EXPECT_TRUE(FileExists(copy)) << c.name;
        }
        // No storing temporary remains after any refusal.
        EXPECT_TRUE(cab.TempFiles().empty()) << c.name;
    }
}

// With the previous body gone there is nothing a version could keep: the user
// is told and the changes are stored rather than refused at every try.
TEST(UpdateDocument, AMissingPreviousBodyIsReportedAndTheChangesStored)
{
    // One plain and one fully processed document, because both paths must handle a missing body.
    const bool flagSets[][2] = {{false, false}, {true, true}};
    for (const auto& flags : flagSets) {
        DocumentCabinet cab;
        const std::int32_t id = AddKeptDocument(cab, flags[0], flags[1]);
        const std::string body = cab.InFolder(3, std::to_string(id));
        // Deleting the body makes keeping a version impossible before the check-in starts.
        ASSERT_TRUE(DeleteFileIfExists(body));
        const std::string copy = WorkingCopy(cab, "changed");
        cab.Ui().ClearLog();

        // The check-in still answers true.
        EXPECT_TRUE(UpdateDocument(3, id, copy));
        const auto boxes = cab.Ui().Calls("ShowError");
        // Exactly one box is shown, under the history caption.
        ASSERT_EQ(boxes.size(), 1u);
        // The message names the missing body's path; anything after it is not checked.
        EXPECT_EQ(boxes[0].rfind("ShowError(Error adding history|Unable to open file \"" + body + "\"", 0), 0u)
            << boxes[0];
        // The working copy became the new body anyway.
        EXPECT_EQ(ReadBytes(GetTempFile(id, 0)), ToBytes("changed"));
        // No version row or file is made, since there was nothing to keep.
        EXPECT_EQ(Number(cab, "select count(*) from document_history"), 0);
        EXPECT_FALSE(PathExists(cab.InFolder(3, "1.1")));
        // The date moves to the working copy's time as in a normal check-in.
        EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), FormatTime14(kEdited));
        // The partial failure left no storing temporary.
        EXPECT_TRUE(cab.TempFiles().empty());
    }
}

// When writing the new body fails after the version step, both the version and the new date must
// be taken back.
TEST(UpdateDocument, AFailedStoreTakesBackTheVersionAndTheDate)
{
    DocumentCabinet cab;
    // Compressed, so the stored body is a container and not the raw bytes.
    const std::int32_t id = AddKeptDocument(cab, false, true);
    // The stored body before the check-in, compared after the failure.
    const Bytes before = ReadBytes(cab.InFolder(3, "1"));
    std::mt19937 rng(20);
    const std::string copy = GetBorvikTempDir() + "BORVIK-big.bin";
    // Random bytes do not shrink under deflate, so the container is larger than the 400000 input.
    WriteBytes(copy, RandomBytes(rng, 400000));
    // Starts true so that only the call's own false answer passes the check.
    bool answer = true;
    {
        FileSizeLimit limit(400000 + 16);  // the copy fits, its container does not
        answer = UpdateDocument(3, id, copy);
    }
    EXPECT_FALSE(answer);
    // This failure is answered with false and no error box.
    EXPECT_TRUE(cab.Ui().Calls("ShowError").empty());
    // The old body is unchanged.
    EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), before);
    EXPECT_EQ(Number(cab, "select count(*) from document_history"), 0);
    // No version row or version file remains.
    EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*"), std::vector<std::string> {"1"});
    // The date is back to the one AddKeptDocument set.
    EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), "20240101120000");
    // The working copy stays for the caller.
    EXPECT_TRUE(FileExists(copy));
    // The failed store left no temporary behind.
    EXPECT_TRUE(cab.TempFiles().empty());
}

// A move takes the body and all version files to the new folder's directory and changes FOLDER_ID.
TEST(MoveDocument, BodyAndVersionsMoveAndNothingStaysBehind)
{
    DocumentCabinet cab;
    // Eleven rows without files push the next id to 12, so the files are named "12", "12.1" and
    // "12.2".
    for (int i = 1; i <= 11; ++i)
        cab.Exec("insert into document (id, folder_id, name) values (" + std::to_string(i) + ", 1, 'x')");
    WriteBytes(cab.Outside("d.txt"), ToBytes("v0"));
    const std::int32_t id = AddDocument(3, "Twelve", cab.Outside("d.txt"), 0, true, false, true, false);
    // The new document takes the largest id plus one.
    ASSERT_EQ(id, 12);
    ASSERT_TRUE(UpdateDocument(3, 12, WorkingCopy(cab, "v1")));
    ASSERT_TRUE(UpdateDocument(3, 12, WorkingCopy(cab, "v2")));
    // Raw stored bytes of the body and both versions, compared after the move.
    const Bytes body = ReadBytes(cab.InFolder(3, "12"));
    const Bytes one = ReadBytes(cab.InFolder(3, "12.1"));
    const Bytes two = ReadBytes(cab.InFolder(3, "12.2"));

    // Moves document 12 from folder 3 to folder 5.
    EXPECT_TRUE(MoveDocument(12, 3, 5));
    // Nothing is left in the old directory.
    EXPECT_TRUE(ListFilesByMask(cab.InFolder(3, ""), "*").empty());
    // The files arrive byte for byte unchanged.
    EXPECT_EQ(ReadBytes(cab.InFolder(5, "12")), body);
    EXPECT_EQ(ReadBytes(cab.InFolder(5, "12.1")), one);
    EXPECT_EQ(ReadBytes(cab.InFolder(5, "12.2")), two);
    EXPECT_EQ(Number(cab, "select folder_id from document where id=12"), 5);
    // The moved body still decodes, so the row and the files agree on folder 5.
    EXPECT_EQ(ReadBytes(GetTempFile(12, 0)), ToBytes("v2"));

    // The same folder on both sides changes nothing.
    EXPECT_TRUE(MoveDocument(12, 5, 5));
    // A move to the same folder changes no file.
    EXPECT_EQ(ReadBytes(cab.InFolder(5, "12")), body);
    // The folder still holds exactly the three files.
    EXPECT_EQ(ListFilesByMask(cab.InFolder(5, ""), "*").size(), 3u);
}

// A link has no files, so a move changes only its row, even when a file sits where a body would
// be.
TEST(MoveDocument, ALinkMovesNoFile)
{
    DocumentCabinet cab;
    // The link's outside file is never written.
    const std::int32_t id = AddDocument(3, "L", cab.Outside("x"), 0, false, false, false, true);
    WriteBytes(cab.Outside("stray"), ToBytes("x"));
    ASSERT_TRUE(ForceDirectories(cab.InFolder(3, "")));
    // A file is placed at the path a body with the link's id would have.
    ExtractFileFromCabinet(cab.Outside("stray"), cab.InFolder(3, std::to_string(id)));
    EXPECT_TRUE(MoveDocument(id, 3, 5));
    // That file is left in the old folder.
    EXPECT_TRUE(PathExists(cab.InFolder(3, std::to_string(id))));
    // The destination directory is not even made.
    EXPECT_FALSE(DirectoryExists(cab.InFolder(5, "")));
    // Only FOLDER_ID changes.
    EXPECT_EQ(Number(cab, "select folder_id from document where id=" + std::to_string(id)), 5);
}

// Only the folder that holds the document is a source: any other would have
// its stray files taken for the document's and the real ones deleted.
TEST(MoveDocument, ASourceFolderThatDoesNotHoldTheDocumentIsRefused)
{
    // Each case names a document and folders where the source is not the folder its row gives, or
    // the document does not exist.
    struct Case {
        const char* name;
        std::int32_t document, source, destination;
    } cases[] = {
        {"stray body in the source, destination the real folder", 1, 5, 3},
        {"neither folder holds it", 1, 5, 7},
        {"the same folder, not the document's", 1, 5, 5},
        {"no such document", 9, 3, 5},
    };
    // Every case starts from the same layout: document 1 in folder 3 with one version, and a stray
    // "1" in folder 5.
    for (const Case& c : cases) {
        DocumentCabinet cab;
        WriteBytes(cab.Outside("d.txt"), ToBytes("first"));
        // History is on, so the check-in below keeps "first" as version 1.
        ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("d.txt"), 0, false, false, true, false), 1);
        ASSERT_TRUE(UpdateDocument(3, 1, WorkingCopy(cab, "second")));
        ASSERT_TRUE(ForceDirectories(cab.InFolder(5, "")));
        // The stray file has the document's body name, so a source folder of 5 would find it.
        WriteBytes(cab.InFolder(5, "1"), ToBytes("stray copy"));

        // Every case is refused.
        EXPECT_FALSE(MoveDocument(c.document, c.source, c.destination)) << c.name;
        // The real body and its version are untouched in folder 3.
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), ToBytes("second")) << c.name;
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1.1")), ToBytes("first")) << c.name;
        // The stray file is neither moved nor deleted.
        EXPECT_EQ(ReadBytes(cab.InFolder(5, "1")), ToBytes("stray copy")) << c.name;
        EXPECT_EQ(ListFilesByMask(cab.InFolder(5, ""), "*").size(), 1u) << c.name;
        // A refused move creates no destination directory.
        EXPECT_FALSE(DirectoryExists(cab.InFolder(7, ""))) << c.name;
        // The row still names folder 3.
        EXPECT_EQ(Number(cab, "select folder_id from document where id=1"), 3) << c.name;
    }
}

// Two folder numbers whose directories are one (a link made by hand): the
// files are already where the row will say, and none is deleted as a source.
TEST(MoveDocument, AFileThatIsAlsoTheDestinationIsNeverDeleted)
{
    // Folder 5's directory becomes a symbolic link to folder 3's, so each source path and its
    // destination path name the same file.
    DocumentCabinet cab;
    WriteBytes(cab.Outside("d.txt"), ToBytes("first"));
    ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("d.txt"), 0, true, false, true, false), 1);
    ASSERT_TRUE(UpdateDocument(3, 1, WorkingCopy(cab, "second")));
    // The link must exist before the move; symlink returns 0 on success.
    ASSERT_EQ(::symlink(cab.InFolder(3, "").c_str(), (Shared().FilesDir + "5").c_str()), 0);

    // The move succeeds and the row names folder 5.
    EXPECT_TRUE(MoveDocument(1, 3, 5));
    EXPECT_EQ(Number(cab, "select folder_id from document where id=1"), 5);
    // The body can still be read through the new folder.
    EXPECT_EQ(ReadBytes(GetTempFile(1, 0)), ToBytes("second"));
    // The version is read by its history id, looked up because it is not fixed here.
    EXPECT_EQ(ReadBytes(GetTempFile(Number(cab, "select id from document_history where doc_id=1"), 1)),
              ToBytes("first"));
    // Both files are still present through folder 3's real directory: none was deleted as a
    // leftover source.
    EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*"), (std::vector<std::string> {"1", "1.1"}));
}

// Each case makes the move fail at a different step; afterwards every file is back in folder 3,
// folder 5 is empty and the row still names folder 3.
TEST(MoveDocument, AMoveThatFailsPartWayLeavesEveryFileWhereTheRowSays)
{
    struct Case {
        const char* name;
        // Runs after the files exist, to set up the fault.
        std::function<void(DocumentCabinet&)> arrange;
    } cases[] = {
        {"a version file is missing", [](DocumentCabinet& cab) { (void)DeleteFileIfExists(cab.InFolder(3, "1.1")); }},
        {"the destination cannot be made",
         [](DocumentCabinet&) { WriteBytes(Shared().FilesDir + "5", ToBytes("a file, not a directory")); }},
        {"the disk fills up", [](DocumentCabinet&) {}},
        {"the row cannot be changed",
         [](DocumentCabinet& cab) {
             cab.Exec("create trigger refuse before update on document begin select raise(abort, 'refused'); end");
         }},
    };
    // A fresh cabinet per case with the same seed, so all cases start from the same bytes.
    for (const Case& c : cases) {
        DocumentCabinet cab;
        std::mt19937 rng(30);
        const std::string source = cab.Outside("d.bin");
        // A 1000-byte random source becomes the first body.
        WriteBytes(source, RandomBytes(rng, 1000));
        ASSERT_EQ(AddDocument(3, "Doc", source, 0, false, false, true, false), 1);
        // Version 1 now keeps the 1000 bytes; the body becomes the five-byte "small".
        ASSERT_TRUE(UpdateDocument(3, 1, WorkingCopy(cab, "small")));
        const std::string big = GetBorvikTempDir() + "BORVIK-big";
        WriteBytes(big, RandomBytes(rng, 300000));
        // Version 2 now keeps "small", and the body is the 300000 random bytes.
        ASSERT_TRUE(UpdateDocument(3, 1, big));
        // The fault is set after all files exist, so every case starts from the same three files.
        c.arrange(cab);
        // Snapshot of every file in folder 3 by name, compared after the failed move.
        std::map<std::string, Bytes> before;
        for (const std::string& name : ListFilesByMask(cab.InFolder(3, ""), "*"))
            before[name] = ReadBytes(cab.InFolder(3, name));

        // Starts true so that only a false answer from the move passes.
        bool moved = true;
        {
            // Room for the body and the small version, not for the large one.
            std::unique_ptr<FileSizeLimit> limit;
            // Only this case sets the limit; the pointer stays empty otherwise, so no limit
            // applies.
            if (std::string(c.name) == "the disk fills up")
                limit = std::make_unique<FileSizeLimit>(100000);
            // The scope ends the limit as soon as the move returns.
            moved = MoveDocument(1, 3, 5);
        }
        EXPECT_FALSE(moved) << c.name;
        // Each file is back with its bytes unchanged.
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(ReadBytes(cab.InFolder(3, name)), bytes) << c.name << " " << name;
        // No file was added to or left missing from folder 3.
        EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*").size(), before.size()) << c.name;
        // Nothing stays in folder 5, whatever part of the move had already been done.
        EXPECT_TRUE(ListFilesByMask(cab.InFolder(5, ""), "*").empty()) << c.name;
        // The row still names the old folder.
        EXPECT_EQ(Number(cab, "select folder_id from document where id=1"), 3) << c.name;
    }
}

// Version 0 removes the whole document with its versions; a version number removes only that
// version.
TEST(RemoveDocument, TheWholeDocumentWithItsVersionsOrOneVersion)
{
    DocumentCabinet cab;
    // Document 1, encrypted and compressed, with history on.
    const std::int32_t id = AddKeptDocument(cab, true, true);
    ASSERT_TRUE(UpdateDocument(3, id, WorkingCopy(cab, "two")));
    // Two check-ins give document 1 the files "1", "1.1" and "1.2".
    ASSERT_TRUE(UpdateDocument(3, id, WorkingCopy(cab, "three")));
    WriteBytes(cab.Outside("other"), ToBytes("other"));
    // A second document, id 2, so the test can check that removal stays with one document's files.
    const std::int32_t other = AddDocument(3, "Other", cab.Outside("other"), 0, false, false, true, false);
    // Its check-in adds "2" and "2.1", which makes five files in all.
    ASSERT_TRUE(UpdateDocument(3, other, WorkingCopy(cab, "other 2")));
    ASSERT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*").size(), 5u);
    // Only calls made by the removals are checked below.
    cab.Ui().ClearLog();

    // One version: its row and its file.
    const std::int32_t hist = Number(cab, "select id from document_history where doc_id=2");
    // Takes the version's history id and version number 1.
    EXPECT_TRUE(RemoveDocument(hist, 1));
    EXPECT_FALSE(PathExists(cab.InFolder(3, "2.1")));
    EXPECT_EQ(Number(cab, "select count(*) from document_history where doc_id=2"), 0);

    // The whole document: three files, its history rows, then its row.
    EXPECT_TRUE(RemoveDocument(id, 0));
    // Only document 2's body remains in the folder.
    EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*"), std::vector<std::string> {"2"});
    EXPECT_EQ(Number(cab, "select count(*) from document_history"), 0);
    // The document's row is gone as well.
    EXPECT_EQ(Number(cab, "select count(*) from document where id=1"), 0);
    // Successful removals make no UI call at all.
    EXPECT_TRUE(cab.Ui().Log().empty());
}

// Removing a link deletes only its DOCUMENT row; DOCUMENT_HISTORY rows that name it are left.
TEST(RemoveDocument, ALinkIsOnlyItsRow)
{
    DocumentCabinet cab;
    const std::int32_t link = AddDocument(3, "Link", cab.Outside("x"), 0, false, false, true, true);
    // A history row written by hand, since a link never gets versions from a check-in.
    cab.Exec("insert into document_history (id, doc_id, version_id) values (5, " + std::to_string(link) + ", 1)");
    // A version of a link is left alone, yet the call still answers true.
    EXPECT_TRUE(RemoveDocument(5, 1));  // a version of a link: nothing happens
    EXPECT_EQ(Number(cab, "select count(*) from document_history"), 1);
    // The link's row goes with version 0.
    EXPECT_TRUE(RemoveDocument(link, 0));
    EXPECT_EQ(Number(cab, "select count(*) from document"), 0);
    EXPECT_EQ(Number(cab, "select count(*) from document_history"), 1);  // a link's rows are its only part
}

// A statement that fails is reported and ends the removal: every row that
// was not deleted still names its file, and the id is not given out again
// while versions of the document remain.
TEST(RemoveDocument, AFailedStatementIsReportedAndNoFileIsDeleted)
{
    // Each case lists the triggers to create, the version to remove, and the counts of rows left.
    struct Case {
        const char* name;
        std::vector<const char*> triggers;  // what the database refuses
        std::int32_t version;  // 0: the whole document, else version 1
        std::int32_t documentsLeft, versionsLeft;
    };
    // Refuses every delete from DOCUMENT_HISTORY with the message "locked".
    const char* const versionRows =
        "create trigger refuse before delete on document_history begin select raise(abort, 'locked'); end";
    // A second trigger on DOCUMENT, so both can be present at once.
    const char* const documentRow =
        "create trigger refuse2 before delete on document begin select raise(abort, 'locked'); end";
    // In the second case the history rows go but the document row is refused: the history rows are
    // deleted before the document's row.
    const Case cases[] = {
        {"the versions' rows refused", {versionRows}, 0, 1, 1},
        {"the document's row refused", {documentRow}, 0, 1, 0},
        {"both refused", {versionRows, documentRow}, 0, 1, 1},
        {"the version's row refused", {versionRows}, 1, 1, 1},
    };
    // A fresh cabinet per case, with the triggers created only after the check-in has made version
    // 1.
    for (const Case& c : cases) {
        DocumentCabinet cab;
        const std::int32_t id = AddKeptDocument(cab, false, false);
        ASSERT_TRUE(UpdateDocument(3, id, WorkingCopy(cab, "two")));
        for (const char* trigger : c.triggers)
            cab.Exec(trigger);
        cab.Ui().ClearLog();
        // The whole document is removed by its own id; a single version by its history row's id.
        const std::int32_t target =
            c.version == 0 ? id : Number(cab, "select id from document_history where doc_id=" + std::to_string(id));
        // RemoveDocument still answers true when a statement fails; the failure is only shown in a
        // box.
        EXPECT_TRUE(RemoveDocument(target, c.version)) << c.name;
        // Exactly one box, so the removal stops at the first failing statement.
        ASSERT_EQ(cab.Ui().Calls("ShowError").size(), 1u) << c.name;
        // The box has a fixed caption and message start.
        EXPECT_EQ(cab.Ui().Log()[0].rfind("ShowError(Ooops!|An error occurred while removing document: ", 0), 0u)
            << c.name;
        // The database's own message follows the fixed text.
        EXPECT_NE(cab.Ui().Log()[0].find("locked"), std::string::npos) << c.name;
        EXPECT_EQ(Number(cab, "select count(*) from document"), c.documentsLeft) << c.name;
        EXPECT_EQ(Number(cab, "select count(*) from document_history"), c.versionsLeft) << c.name;
        // No file goes while any row is left that could name it.
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), ToBytes("two")) << c.name;
        EXPECT_EQ(ReadBytes(cab.InFolder(3, "1.1")), ToBytes("first content")) << c.name;
    }
}

// A folder's row is always deleted; its directory only when empty, and a missing directory is no
// error.
TEST(RemoveFolder, TheRowGoesAndTheDirectoryWhenEmpty)
{
    DocumentCabinet cab;
    cab.Exec("insert into folder (id, name, parent_id) values (7, 'Seven', 1)");
    cab.Exec("insert into folder (id, name, parent_id) values (8, 'Eight', 1)");
    // Folder 7's directory is made empty.
    ASSERT_TRUE(ForceDirectories(cab.InFolder(7, "")));
    WriteBytes(cab.Outside("f"), ToBytes("x"));
    ASSERT_TRUE(ForceDirectories(cab.InFolder(8, "")));
    // Folder 8's directory holds a file, so it must stay.
    ExtractFileFromCabinet(cab.Outside("f"), cab.InFolder(8, "stray"));
    RemoveFolder(7);
    RemoveFolder(8);
    // Folder 9 has neither a row nor a directory.
    RemoveFolder(9);  // nothing there at all
    EXPECT_EQ(Number(cab, "select count(*) from folder where id in (7, 8)"), 0);
    // The empty directory has gone.
    EXPECT_FALSE(PathExists(GetFolderDirName(7)));
    // The directory with a file is kept, with the file.
    EXPECT_TRUE(PathExists(cab.InFolder(8, "stray")));
    // No call reports anything, not even for folder 9.
    EXPECT_TRUE(cab.Ui().Log().empty());
}

// Every row of the given file id goes, rows of other ids stay, and an unknown id changes nothing.
TEST(WatchList, RowsOfOneDocumentAreDeleted)
{
    DocumentCabinet cab;
    // Two rows for id 4 check that all of them are deleted, not just one.
    cab.Exec("insert into watchlist (file_id, file_name) values (4, 'a'), (4, 'b'), (5, 'c')");
    RemoveFileFromWatchListTable(4);
    RemoveFileFromWatchListTable(77);
    // Only the row of id 5 is left.
    EXPECT_EQ(Text(cab, "select group_concat(file_name) from watchlist"), "c");
}

// Only working copies recorded as written by the program and still unchanged are removed. Those a
// WATCHLIST row names, those changed since, and files of other names are kept.
TEST(CleanupTempFiles, KeepsCopiesAWatchListRowNamesAndDeletesTheRest)
{
    DocumentCabinet cab;
    // A cabinet directory whose path holds a single quote.
    Shared().FilesDir = cab.Cabinet().Dir() / "o'brien/";
    const std::string watch = GetBorvikTempDir();
    // Document 1's working copy, kept because a WATCHLIST row names it.
    const std::string kept = watch + "BORVIK-1-20240305143000.txt";
    // Document 2's copy, named by no row, so it goes.
    const std::string stale = watch + "BORVIK-2-20240305143000.txt";
    // Id 40 is a history row, so copies of versions are also removed.
    const std::string version = watch + "BORVIK-40-20240305143000.txt";
    // Written again after being recorded, so it counts as changed and stays.
    const std::string edited = watch + "BORVIK-2-20240305143001.txt";
    const std::string other = watch + "notes.txt";
    // A name of the user's, which only looks like a working copy's name.
    const std::string inTemp = cab.TempDir() + "borvik-notes.txt";
    // Kept only because a WATCHLIST row names it.
    const std::string keptInTemp = cab.TempDir() + "Borvik-kept";
    // A storing temporary in the temp directory, which this clean-up leaves alone.
    const std::string unrelated = cab.TempDir() + "borvik_enctmp_1.tmp";
    for (const std::string& path : {kept, stale, version, edited, other, inTemp, keptInTemp, unrelated}) {
        WriteBytes(path, ToBytes("x"));
        // Records the file in the state just written.
        RecordWorkingCopy(path);  // as if the program had written them
    }
    WriteBytes(edited, ToBytes("edited in place"));
    // A directory with the working copy prefix must not be taken for a file.
    ASSERT_TRUE(ForceDirectories(watch + "BORVIK-dir"));
    // File ids 1 and 3 keep their copies.
    cab.Exec("insert into watchlist (file_id, file_name) values (1, '" + SafeString(kept) + "'), (3, '" +
             SafeString(keptInTemp) + "')");
    // Documents 1 and 2 give the ids in the working copy names their type.
    cab.Exec("insert into document (id, folder_id, name, type) values (1, 1, 'One', '.txt'), (2, 1, 'Two', '.txt')");
    // Lets the copy named with id 40 be matched as a version.
    cab.Exec("insert into document_history (id, doc_id, version_id, type) values (40, 1, 1, '.txt')");

    // Runs with the file list fixed, then each file is checked.
    CleanupTempFiles();
    EXPECT_TRUE(PathExists(kept));
    EXPECT_FALSE(PathExists(stale));
    EXPECT_FALSE(PathExists(version));
    EXPECT_TRUE(PathExists(edited));  // no longer as the program made it
    EXPECT_TRUE(PathExists(other));
    EXPECT_TRUE(PathExists(inTemp));  // a name of the user's, not a working copy's
    EXPECT_TRUE(PathExists(keptInTemp));
    EXPECT_TRUE(PathExists(unrelated));
    EXPECT_TRUE(DirectoryExists(watch + "BORVIK-dir"));
}

// A run cut off by a kill leaves storing temporaries and the safe writer's
// fresh files; the next run's clean-up removes those older than its start and
// nothing else.
TEST(CleanupTempFiles, RemovesTheTemporariesOfWritesCutOffBeforeThisRun)
{
    // A kill can leave storing temporaries and the safe writer's new files; only those with
    // exactly the program's names and older than this run are removed.
    DocumentCabinet cab;
    const std::string settings = ConfigurationDirectory();
    // The settings directory must exist so a new file can be written into it.
    ASSERT_TRUE(ForceDirectories(settings));
    ASSERT_TRUE(ForceDirectories(cab.InFolder(3, "")));
    const std::string watch = GetBorvikTempDir();
    struct File {
        std::string path;
        // Old files get the fixture's fixed time; the rest keep the time of their writing.
        bool old;    // last changed before this run began
        bool stays;
    };
    // Storing temporaries must be named exactly borvik_enctmp_ or borvik_ziptmp_, then digits,
    // then ".tmp", in lower case. The safe writer's files must be named ".borvik-new-" followed by
    // six letters or digits, and sit in a folder, the watch, settings or files directory.
    const File files[] = {
        {cab.TempDir() + "borvik_enctmp_3.tmp", true, false},
        {cab.TempDir() + "borvik_ziptmp_1.tmp", true, false},
        {cab.TempDir() + "borvik_ziptmp_2.tmp", false, true},  // another copy of the program storing now
        {cab.TempDir() + "BORVIK_ZIPTMP_4.tmp", true, true},   // not a name this program gives
        {cab.TempDir() + "borvik_ziptmp_notes.tmp", true, true},
        {cab.TempDir() + "borvik_enctmp_5.tmp.txt", true, true},
        {cab.TempDir() + "borvik_enctmp_.tmp", true, true},
        {cab.TempDir() + "notes.borvik-new-abcdef", true, true},
        {cab.InFolder(3, ".borvik-new-Ab3dE9"), true, false},
        {cab.InFolder(3, "1.borvik-new-XyZ123"), true, true},  // not the safe writer's form: a name may end so
        {cab.InFolder(3, ".borvik-new-Ab3dE"), true, true},
        {cab.InFolder(3, ".borvik-new-Ab3dE9x"), true, true},
        {cab.InFolder(3, ".borvik-new-Ab3.E9"), true, true},
        {cab.InFolder(3, ".borvik-new-fresh1"), false, true},
        {cab.InFolder(3, "1.2"), true, true},  // a version no row names
        {cab.InFolder(3, "1"), true, true},
        {watch + ".borvik-new-q1w2e3", true, false},
        // The working copy of a document of type ".borvik-new-draft", and a
        // fresh file's name that a WATCHLIST row names: both wait for their review.
        {watch + "BORVIK-7-20240305143000.borvik-new-draft", true, true},
        {watch + ".borvik-new-watchd", true, true},
        {Shared().FilesDir + ".borvik-new-aaaaaa", true, false},
        {settings + ".borvik-new-settng", true, false},
        {settings + "config.ini", true, true},
        {cab.Cabinet().DataLocation() + ".borvik-new-beside", true, true},  // not a place the program writes this way
    };
    // Every file gets content; old ones are then dated back.
    for (const File& file : files) {
        WriteBytes(file.path, ToBytes("x"));
        if (file.old) {
            ASSERT_TRUE(SetFileModificationTime(file.path, DocumentCabinet::kClock));
        }
    }
    // A directory with a safe writer's name must stay.
    ASSERT_TRUE(ForceDirectories(cab.InFolder(3, ".borvik-new-dir")));
    // A symbolic link to the body with such a name must also stay; the body it points to must not
    // be harmed.
    ASSERT_EQ(::symlink(cab.InFolder(3, "1").c_str(), cab.InFolder(3, ".borvik-new-link").c_str()), 0);
    // Names fetched through these rows are kept although old, since they wait for the user.
    cab.Exec("insert into watchlist (file_id, file_name) values (7, '" + SafeString(watch) +
             "BORVIK-7-20240305143000.borvik-new-draft'), (8, '" + SafeString(watch) + ".borvik-new-watchd')");

    // Each file must then exist exactly when its stays field says.
    CleanupTempFiles();
    for (const File& file : files)
        EXPECT_EQ(FileExists(file.path), file.stays) << file.path;
    EXPECT_TRUE(DirectoryExists(cab.InFolder(3, ".borvik-new-dir")));
    EXPECT_TRUE(FileExists(cab.InFolder(3, ".borvik-new-link")));
}

// A failing WATCHLIST query must reach the caller as an exception, and must not count as "no row
// names the copy".
TEST(CleanupTempFiles, ADatabaseErrorReachesTheCaller)
{
    DocumentCabinet cab;
    // A recorded working copy of document 1, which would be removed if the query worked.
    WriteBytes(GetBorvikTempDir() + "BORVIK-1-20240305143000.txt", ToBytes("x"));
    RecordWorkingCopy(GetBorvikTempDir() + "BORVIK-1-20240305143000.txt");
    cab.Exec("insert into document (id, folder_id, name, type) values (1, 1, 'One', '.txt')");
    // Dropping the table makes the WATCHLIST query fail.
    cab.Exec("drop table watchlist");
    EXPECT_THROW(CleanupTempFiles(), std::exception);
    // The copy is kept because the query failed before anything was deleted.
    EXPECT_TRUE(PathExists(GetBorvikTempDir() + "BORVIK-1-20240305143000.txt"));
}

// Backslashes become slashes before the path is handed to the desktop, and a refusal from the
// desktop shows no box.
TEST(OpenExternalFile, BackslashesBecomeSlashesAndNothingIsReported)
{
    DocumentCabinet cab;
    // The desktop answers with failure, which must not lead to an error box.
    cab.Ui().AnswerOpenWithDesktop(false);
    OpenExternalFile("C:\\Users\\anna\\it's.txt");
    // The only call logged is the open, with slashes and the quote kept.
    EXPECT_EQ(cab.Ui().Log(), std::vector<std::string> {"OpenWithDesktop(C:/Users/anna/it's.txt)"});
}
