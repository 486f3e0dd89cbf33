/*
 * Tests storing a source file as a document body and reading it back as a working copy, across the
 * four combinations of the encrypt and compress flags. Most tests build a fresh DocumentCabinet
 * and store with CopyDocumentToFolder. ExpectStoredForm then checks the body against a form built
 * from the source alone, and GetTempFile makes working copies whose names, contents and logged
 * user-interface calls are checked. The fault tests cap file sizes, remove the source, block the
 * folder directory, clear ENCRYPTION_KEY or damage a body. Each checks that the error reaches the
 * caller, the previous body stays, and no temporary or partial copy is left behind.
 */
#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "platform/Stream.h"
#include "cipher/storedforms.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/PlainContent.h"
#include "store/FileTransforms.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// The body a document's row says it must have, built from the source alone.
void ExpectStoredForm(const Bytes& body, const Bytes& source, const Flags& f, const std::string& entryName = "")
{
    // Encryption comes first and the container wraps its output, so the expected inner bytes are
    // the reference encryption of the source when the flag is set, and the source itself
    // otherwise.
    const Bytes inner = f.encrypt ? ReferenceEncrypt(DocumentCabinet::kPassPhrase, source) : source;
    if (!f.compress) {
        EXPECT_EQ(body, inner) << Describe(f);
        return;
    }
    // A compressed body must be a container with exactly one entry, at the root folder. The entry
    // name is checked only when the caller passes one, because it follows the temporary file the
    // store used.
    const auto entries = ParseContainer(body);
    ASSERT_EQ(entries.size(), 1u) << Describe(f);
    EXPECT_EQ(entries[0].Content, inner) << Describe(f);
    EXPECT_EQ(entries[0].Folder, "/");
    if (!entryName.empty()) {
        EXPECT_EQ(entries[0].Name, entryName);
    }
}

// Writes the row directly so that GetTempFile has flags and a type to read. The type is pasted
// into the SQL without escaping, so it must hold no quote.
void AddRow(DocumentCabinet& cab, int id, int folder, const Flags& f, const std::string& type = ".txt")
{
    cab.Exec("insert into document (id, folder_id, name, type, encrypted, compressed) values (" + std::to_string(id) +
             ", " + std::to_string(folder) + ", 'doc', '" + type + "', " + (f.encrypt ? "1" : "0") + ", " +
             (f.compress ? "1" : "0") + ")");
}

}  // namespace

TEST(Storing, EachFlagCombinationStoresTheFormOfItsRowAndReadsBackByteForByte)
{
    std::mt19937 rng(10);
    // Covers an empty file, a single byte, a size just past 8192, and larger inputs of uneven
    // length. Text-like bytes compress and random bytes do not, so both container shapes occur.
    const std::vector<Bytes> contents = {Bytes {}, Bytes {0x41}, RandomBytes(rng, 8192 + 5), TextLikeBytes(rng, 150000),
                                         RandomBytes(rng, 100003)};
    for (const Flags& f : kAllFlags) {
        // One cabinet per flag combination, with the row's flags matching the flags passed to each
        // store.
        DocumentCabinet cab;
        AddRow(cab, 5, 3, f);
        for (const Bytes& source : contents) {
            const std::string path = cab.Outside("source.txt");
            WriteBytes(path, source);
            // The last argument keeps the source, so it must read back unchanged after the store.
            ASSERT_EQ(CopyDocumentToFolder(3, 5, path, f.encrypt, f.compress, false), "") << Describe(f);
            // The entry name stays borvik_ziptmp_1.tmp on every pass: the previous store left no
            // temporary, so index 1 is free again.
            ExpectStoredForm(ReadBytes(cab.InFolder(3, "5")), source, f, "borvik_ziptmp_1.tmp");
            EXPECT_EQ(ReadBytes(path), source);
            EXPECT_TRUE(cab.TempFiles().empty()) << Describe(f);

            const std::string copy = GetTempFile(5, 0);
            // The name is BORVIK-, the document id, a timestamp and the row's type. Deleting the
            // copy below matters, because otherwise the next pass would find this name taken and
            // move on to the next second.
            EXPECT_EQ(copy, GetBorvikTempDir() + "BORVIK-5-20240305143000.txt");
            EXPECT_EQ(ReadBytes(copy), source) << Describe(f) << " " << source.size();
            (void)DeleteFileIfExists(copy);
        }
    }
}

// A working copy already under the name a new one would get may hold edits
// not yet saved back: one made in the same second, or an hour before on the
// night the clocks go back. The new copy takes the next free second instead.
TEST(Storing, ANewWorkingCopyNeverTakesTheNameOfOneThatIsThere)
{
    // In this time zone, at the chosen instant, local time repeats an hour later, so two clock
    // readings an hour apart give the same local name.
    ScopedTimeZone berlin("Europe/Berlin");
    DocumentCabinet cab;
    AddRow(cab, 5, 3, {true, true});
    const std::string path = cab.Outside("source.txt");
    WriteBytes(path, Bytes {'v', '1'});
    ASSERT_EQ(CopyDocumentToFolder(3, 5, path, true, true, false), "");
    // 2024-10-27 02:30:00, first in summer time, then an hour later in winter time.
    const std::int64_t firstPass = 1729989000;
    // Trace: the first pass takes second 00. The second, at the same instant, finds 00 taken and
    // takes 01. The third, an hour later but at the same local time, finds 00 and 01 taken and
    // takes 02.
    for (const std::int64_t at : {firstPass, firstPass, firstPass + 3600}) {
        SetClockForTesting([at] { return UnixSeconds {at}; });
        const std::string copy = GetTempFile(5, 0);
        EXPECT_EQ(ReadBytes(copy), (Bytes {'v', '1'}));
        // Overwriting each copy proves that no later copy replaced an earlier one, since all three
        // must still hold the edits at the end.
        WriteBytes(copy, Bytes {'e', 'd', 'i', 't'});  // the user's edits, not yet saved back
    }
    EXPECT_EQ(ListFilesByMask(GetBorvikTempDir(), "BORVIK-5-*"),
              (std::vector<std::string> {"BORVIK-5-20241027023000.txt", "BORVIK-5-20241027023001.txt",
                                         "BORVIK-5-20241027023002.txt"}));
    for (const std::string& name : ListFilesByMask(GetBorvikTempDir(), "BORVIK-5-*"))
        EXPECT_EQ(ReadBytes(GetBorvikTempDir() + name), (Bytes {'e', 'd', 'i', 't'})) << name;
}

TEST(Storing, ProgressWindowAndCursorFollowEachStep)
{
    // Each transform opens a progress window, lets events run, shows the busy cursor, hides the
    // window and restores the arrow. Compressing lets events run once more than the others.
    const std::vector<std::string> encrypt = {"ShowProgress(Please wait, encrypting file...)", "ProcessEvents()",
                                              "SetBusyCursor(busy)", "HideProgress()", "SetBusyCursor(arrow)"};
    const std::vector<std::string> compress = {"ShowProgress(Please wait, compressing file...)", "ProcessEvents()",
                                               "SetBusyCursor(busy)", "ProcessEvents()", "HideProgress()",
                                               "SetBusyCursor(arrow)"};
    const std::vector<std::string> decompress = {"ShowProgress(Please wait, decompressing file...)",
                                                 "ProcessEvents()", "SetBusyCursor(busy)", "HideProgress()",
                                                 "SetBusyCursor(arrow)"};
    const std::vector<std::string> decrypt = {"ShowProgress(Please wait, decrypting file...)", "ProcessEvents()",
                                              "SetBusyCursor(busy)", "HideProgress()", "SetBusyCursor(arrow)"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // storing is the log of the store and reading is the log of making a working copy. With both
    // flags, storing encrypts then compresses and reading undoes them in reverse; with neither
    // flag, nothing is logged.
    struct Case {
        Flags flags;
        std::vector<std::string> storing;
        std::vector<std::string> reading;
    } cases[] = {
        {{false, false}, {}, {}},
        {{true, false}, encrypt, decrypt},
        {{false, true}, compress, decompress},
        {{true, true}, join({encrypt, compress}), join({decompress, decrypt})},
    };
    for (const Case& c : cases) {
        DocumentCabinet cab;
        AddRow(cab, 1, 1, c.flags);
        WriteBytes(cab.Outside("a.txt"), ToBytes("some content"));
        ASSERT_EQ(CopyDocumentToFolder(1, 1, cab.Outside("a.txt"), c.flags.encrypt, c.flags.compress, false), "");
        EXPECT_EQ(cab.Ui().Log(), c.storing) << Describe(c.flags);
        // Clearing the log between the two steps keeps the storing calls out of the reading list.
        cab.Ui().ClearLog();
        (void)GetTempFile(1, 0);
        EXPECT_EQ(cab.Ui().Log(), c.reading) << Describe(c.flags);
    }
}

TEST(Storing, DeleteSourceRemovesTheSourceAndNoTemporaryRemains)
{
    DocumentCabinet cab;
    const std::string path = cab.Outside("report.pdf");
    WriteBytes(path, ToBytes("report body"));
    // Encrypted, not compressed, and the source is to be deleted. No row is inserted, so the store
    // works from its arguments alone.
    EXPECT_EQ(CopyDocumentToFolder(2, 9, path, true, false, true), "");
    EXPECT_FALSE(PathExists(path));
    EXPECT_TRUE(cab.TempFiles().empty());
    // Without compression the body is exactly the reference encryption, with no container around
    // it.
    EXPECT_EQ(ReadBytes(cab.InFolder(2, "9")), ReferenceEncrypt(DocumentCabinet::kPassPhrase, ToBytes("report body")));
}

TEST(Storing, AnExistingBodyIsReplaced)
{
    DocumentCabinet cab;
    // One cabinet and document serve all combinations, so each store replaces a body that the
    // previous one left, possibly in another form.
    for (const Flags& f : kAllFlags) {
        // The first content is longer than the second, so a body overwritten in place without
        // being cut would still show its tail.
        WriteBytes(cab.Outside("v1"), ToBytes("first content, rather longer than the second"));
        WriteBytes(cab.Outside("v2"), ToBytes("second"));
        ASSERT_EQ(CopyDocumentToFolder(4, 7, cab.Outside("v1"), f.encrypt, f.compress, false), "");
        ASSERT_EQ(CopyDocumentToFolder(4, 7, cab.Outside("v2"), f.encrypt, f.compress, false), "");
        ExpectStoredForm(ReadBytes(cab.InFolder(4, "7")), ToBytes("second"), f);
    }
}

TEST(Storing, StaleTemporariesAreLeftAloneAndSkipped)
{
    DocumentCabinet cab;
    AddRow(cab, 3, 1, {true, true});
    // A stale file, a directory, and a dangling link to a file that must never be created.
    WriteBytes(cab.TempDir() + "borvik_enctmp_1.tmp", ToBytes("stale"));
    // Index 1 of the encrypt temporary is a stale file and index 1 of the container temporary is a
    // directory. Index 2 of both is a dangling link.
    ASSERT_TRUE(ForceDirectories(cab.TempDir() + "borvik_ziptmp_1.tmp"));
    const std::string victim = cab.Outside("victim");
    ASSERT_EQ(::symlink(victim.c_str(), (cab.TempDir() + "borvik_ziptmp_2.tmp").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (cab.TempDir() + "borvik_enctmp_2.tmp").c_str()), 0);

    WriteBytes(cab.Outside("s.txt"), ToBytes("content"));
    ASSERT_EQ(CopyDocumentToFolder(1, 3, cab.Outside("s.txt"), true, true, false), "");
    // The entry name borvik_ziptmp_3.tmp shows that the store skipped both taken names rather than
    // reusing or following them.
    ExpectStoredForm(ReadBytes(cab.InFolder(1, "3")), ToBytes("content"), {true, true}, "borvik_ziptmp_3.tmp");
    EXPECT_EQ(ReadBytes(cab.TempDir() + "borvik_enctmp_1.tmp"), ToBytes("stale"));
    EXPECT_TRUE(DirectoryExists(cab.TempDir() + "borvik_ziptmp_1.tmp"));
    // Following either link would have created this file outside the temporary directory.
    EXPECT_FALSE(PathExists(victim));
    // Only the stale file is listed afterward; nothing the store used remains beside it.
    EXPECT_EQ(cab.TempFiles(), (std::vector<std::string> {"borvik_enctmp_1.tmp"}));
}

TEST(Storing, FaultsAnswerTheErrorKeepThePreviousBodyAndLeaveNoTemporary)
{
    std::mt19937 rng(11);
    // Random content does not compress, so its container is larger than the source, which the last
    // fault relies on.
    const Bytes previous = RandomBytes(rng, 300000);
    const Bytes next = RandomBytes(rng, 600000);
    struct Fault {
        const char* name;
        std::function<void(DocumentCabinet&)> arrange;  // before the store
        std::uint64_t fileSizeLimit;                     // 0: none
        std::string expectedStart;
        bool compressedOnly;  // the case needs a container larger than the source
    };
    // The size limit stands in for a full disk. At 450000, below the 600000-byte source, writing a
    // source-sized temporary already fails.
    const Fault faults[] = {
        {"missing source", [](DocumentCabinet& cab) { (void)DeleteFileIfExists(cab.Outside("next")); }, 0,
         "Unable to open file \"", false},
        {"full disk", [](DocumentCabinet&) {}, 450000, "Unable to ", false},
        // Room for the source-sized temporaries, not for the container.
        {"full disk at the body", [](DocumentCabinet&) {}, 600000 + 16, "Unable to write to file \"", true},
    };
    for (const Fault& fault : faults) {
        for (const Flags& f : kAllFlags) {
            // The last fault's limit leaves room for source-sized temporaries plus 16 bytes but
            // not for the larger container, so only the body write fails, and only when
            // compressing.
            if (fault.compressedOnly && !f.compress)
                continue;
            DocumentCabinet cab;
            WriteBytes(cab.Outside("prev"), previous);
            // The first store gives a previous body to compare against. The second store asks for
            // the source to be deleted, so a failure must also keep the source.
            ASSERT_EQ(CopyDocumentToFolder(3, 8, cab.Outside("prev"), f.encrypt, f.compress, false), "");
            const Bytes body = ReadBytes(cab.InFolder(3, "8"));
            WriteBytes(cab.Outside("next"), next);
            fault.arrange(cab);
            std::string answer;
            {
                // The limit lives only in this block, so the checks below read files without it.
                std::unique_ptr<FileSizeLimit> limit;
                if (fault.fileSizeLimit)
                    limit = std::make_unique<FileSizeLimit>(fault.fileSizeLimit);
                answer = CopyDocumentToFolder(3, 8, cab.Outside("next"), f.encrypt, f.compress, true);
            }
            const std::string what = std::string(fault.name) + " " + Describe(f);
            // rfind at position 0 tests that the answer starts with the expected text; the rest
            // names the file and varies with the fault.
            EXPECT_EQ(answer.rfind(fault.expectedStart, 0), 0u) << what << ": " << answer;
            EXPECT_EQ(ReadBytes(cab.InFolder(3, "8")), body) << what;
            // The folder must hold only the body, with no fresh file left from the failed attempt.
            EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*"), std::vector<std::string> {"8"}) << what;
            EXPECT_TRUE(cab.TempFiles().empty()) << what;
            // Only the size-limit faults still have a source to check, since the missing-source
            // fault removed it on purpose.
            if (fault.fileSizeLimit) {
                EXPECT_TRUE(PathExists(cab.Outside("next"))) << "a failed store must not delete its source";
            }
        }
    }
}

TEST(Storing, AMissingSourceLeavesNoBodyAndAFileInPlaceOfTheFolderDirectoryFailsCleanly)
{
    DocumentCabinet cab;
    const std::string missing = cab.Outside("gone.txt");
    // A missing source answers the open error and creates no body, not even an empty one.
    EXPECT_EQ(CopyDocumentToFolder(3, 4, missing, true, true, false), "Unable to open file \"" + missing + "\"");
    EXPECT_FALSE(PathExists(cab.InFolder(3, "4")));
    EXPECT_TRUE(cab.TempFiles().empty());

    // The folder directory cannot be made (running as root, permissions would not stop us).
    WriteBytes(Shared().FilesDir + "6", ToBytes("not a directory"));
    WriteBytes(cab.Outside("s.txt"), ToBytes("content"));
    for (const Flags& f : kAllFlags) {
        // Folder 6 is a plain file, so its directory cannot be made even by root. Every
        // combination fails at creating the body path and keeps the source, although deletion was
        // asked for.
        const std::string answer = CopyDocumentToFolder(6, 1, cab.Outside("s.txt"), f.encrypt, f.compress, true);
        EXPECT_EQ(answer, "Unable to create file \"" + Shared().FilesDir + "6/1\"") << Describe(f);
        EXPECT_TRUE(PathExists(cab.Outside("s.txt")));
        EXPECT_TRUE(cab.TempFiles().empty());
    }
}

TEST(WorkingCopies, AVersionUsesItsOwnFlagsAndType)
{
    DocumentCabinet cab;
    AddRow(cab, 12, 3, {true, true}, ".pdf");
    // The version row has its own type and flags: a plain compressed .txt, while the document is
    // an encrypted compressed .pdf.
    cab.Exec("insert into document_history (id, doc_id, version_id, type, encrypted, compressed) "
             "values (40, 12, 2, '.txt', 0, 1)");
    WriteBytes(cab.Outside("old"), ToBytes("old version text"));
    // The body is stored with the version's flags, then renamed to the document id, a dot and the
    // version number, which is where the version's body is read from.
    ASSERT_EQ(CopyDocumentToFolder(3, 12, cab.Outside("old"), false, true, false), "");
    ASSERT_TRUE(RenameFile(cab.InFolder(3, "12"), cab.InFolder(3, "12.2")));

    // With 1 as the second argument the id is a history id. The copy is named after 40, takes the
    // version's type and is only decompressed.
    const std::string copy = GetTempFile(40, 1);
    EXPECT_EQ(copy, GetBorvikTempDir() + "BORVIK-40-20240305143000.txt");
    EXPECT_EQ(ReadBytes(copy), ToBytes("old version text"));

    // A history id with no row is not mistaken for a document id.
    EXPECT_THROW((void)GetTempFile(12, 1), std::runtime_error);
}

TEST(WorkingCopies, ABodyThatIsNoContainerIsHandedOverAsItIsWithoutAMessage)
{
    DocumentCabinet cab;
    // The row says compressed and has an empty type, so the working copy's name has no extension.
    AddRow(cab, 2, 1, {false, true}, "");
    ASSERT_TRUE(ForceDirectories(cab.InFolder(1, "")));
    // The body is raw bytes, not a container; it is handed over unchanged and no error window is
    // shown.
    WriteBytes(cab.InFolder(1, "2"), ToBytes("damaged, not a container"));
    const std::string copy = GetTempFile(2, 0);
    EXPECT_EQ(copy, GetBorvikTempDir() + "BORVIK-2-20240305143000");
    EXPECT_EQ(ReadBytes(copy), ToBytes("damaged, not a container"));
    EXPECT_TRUE(cab.Ui().Calls("ShowError").empty());
}

TEST(WorkingCopies, FailuresReachTheCallerAndLeaveNoWorkingCopy)
{
    DocumentCabinet cab;
    // The row exists but no body was ever stored, so opening the body fails with a StreamError
    // naming the body path.
    AddRow(cab, 2, 1, {true, false});
    try {
        (void)GetTempFile(2, 0);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + cab.InFolder(1, "2") + "\"");
    }
    // Nothing is left in the temporary directory, not even an empty file.
    EXPECT_TRUE(ListFilesByMask(GetBorvikTempDir(), "*").empty());
}

TEST(WorkingCopies, ExtractCopiesAndReportsTheThreeErrors)
{
    DocumentCabinet cab;
    WriteBytes(cab.Outside("a"), ToBytes("abc"));
    // Bytes are copied as they are. A missing source raises the open error and a destination in a
    // missing directory raises the create error, both as StreamError.
    ExtractFileFromCabinet(cab.Outside("a"), cab.Outside("b"));
    EXPECT_EQ(ReadBytes(cab.Outside("b")), ToBytes("abc"));
    try {
        ExtractFileFromCabinet(cab.Outside("none"), cab.Outside("c"));
        FAIL();
    } catch (const StreamError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + cab.Outside("none") + "\"");
    }
    try {
        ExtractFileFromCabinet(cab.Outside("a"), cab.Outside("nodir/c"));
        FAIL();
    } catch (const StreamError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + cab.Outside("nodir/c") + "\"");
    }
}

namespace {

// Looks into the temporary directory whenever storing lets events run.
class PeekingUserInterface : public ScriptedUserInterface {
public:
    // Runs after each ProcessEvents, which is while a transform's progress window is up and its
    // output is mid-write.
    std::function<void()> peek;
    void ProcessEvents() override
    {
        ScriptedUserInterface::ProcessEvents();
        if (peek)
            peek();
    }
};

}  // namespace

TEST(Storing, NothingOfTheDocumentIsEverPutInTheTemporaryDirectory)
{
    DocumentCabinet cab;
    std::mt19937 rng(12);
    const Bytes source = TextLikeBytes(rng, 50000);
    // The source is readable by others, so the 0600 check below shows that the fresh file's mode
    // is not copied from the source.
    WriteBytes(cab.Outside("secret.txt"), source);
    ::chmod(cab.Outside("secret.txt").c_str(), 0644);
    ASSERT_TRUE(ForceDirectories(cab.InFolder(1, "")));
    // The combination with neither flag is left out: it shows no progress window, so events never
    // run and the peek would see nothing.
    for (const Flags& f : {Flags {true, false}, Flags {false, true}, Flags {true, true}}) {
        PeekingUserInterface ui;
        std::vector<std::string> temporaries;
        int fresh = 0;
        ui.peek = [&] {
            // Every temporary-directory file seen during storing is recorded. The document, plain
            // or transformed, must never appear there.
            const std::vector<std::string> now = cab.TempFiles();
            temporaries.insert(temporaries.end(), now.begin(), now.end());
            // The transforms write straight into the body's fresh file, private to the user.
            for (const std::string& name : ListFilesByMask(cab.InFolder(1, ""), ".borvik-new-*")) {
                struct stat info {};
                ASSERT_EQ(::lstat(cab.InFolder(1, name).c_str(), &info), 0);
                EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
                EXPECT_EQ(info.st_mode & 0777u, 0600u) << name;
                ++fresh;
            }
        };
        ASSERT_EQ(CopyDocumentToFolder(1, 1, cab.Outside("secret.txt"), f.encrypt, f.compress, false), "");
        EXPECT_TRUE(temporaries.empty()) << Describe(f);
        // fresh counts the fresh files seen, so a peek that never ran, or never saw one, fails the
        // test instead of passing with no checks.
        EXPECT_GT(fresh, 0) << Describe(f);
        EXPECT_TRUE(cab.TempFiles().empty());
    }
}

TEST(Storing, WithNoDocumentPassPhraseNothingIsEncryptedOrDecrypted)
{
    DocumentCabinet cab;
    AddRow(cab, 4, 1, {true, true});
    WriteBytes(cab.Outside("s.txt"), ToBytes("secret"));
    ASSERT_EQ(CopyDocumentToFolder(1, 4, cab.Outside("s.txt"), true, true, false), "");
    const Bytes stored = ReadBytes(cab.InFolder(1, "4"));

    // ENCRYPTION_KEY is global state. It is saved here and restored at the end, which stays
    // reachable because only non-fatal checks come in between.
    const std::string kept = ENCRYPTION_KEY;
    ENCRYPTION_KEY.clear();
    const std::string expected = "No document pass phrase is set; documents cannot be encrypted or decrypted";
    for (const Flags& f : {Flags {true, false}, Flags {true, true}}) {
        // Both encrypted forms refuse with this message. The earlier body, the source (despite
        // deletion being asked for) and the empty temporary directory all stay.
        EXPECT_EQ(CopyDocumentToFolder(1, 4, cab.Outside("s.txt"), f.encrypt, f.compress, true), expected)
            << Describe(f);
        EXPECT_EQ(ReadBytes(cab.InFolder(1, "4")), stored) << Describe(f);
        EXPECT_TRUE(PathExists(cab.Outside("s.txt")));
        EXPECT_TRUE(cab.TempFiles().empty());
    }
    try {
        (void)GetTempFile(4, 0);
        ADD_FAILURE() << "a working copy was made";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_TRUE(ListFilesByMask(GetBorvikTempDir(), "*").empty());
    for (bool encrypt : {true, false}) {
        // With no pass phrase set, EncryptFile and DecryptFile throw and leave the file's bytes
        // unchanged.
        EXPECT_THROW(encrypt ? EncryptFile(ENCRYPTION_KEY, cab.Outside("s.txt"))
                             : DecryptFile(ENCRYPTION_KEY, cab.Outside("s.txt")),
                     std::runtime_error);
        EXPECT_EQ(ReadBytes(cab.Outside("s.txt")), ToBytes("secret"));
    }
    ENCRYPTION_KEY = kept;
}

TEST(WorkingCopies, AFullDiskWhileTheCopyIsWrittenRaisesAndLeavesNoCopy)
{
    std::mt19937 rng(13);
    const Bytes source = RandomBytes(rng, 300000);
    for (const Flags& f : kAllFlags) {
        DocumentCabinet cab;
        AddRow(cab, 3, 1, f);
        WriteBytes(cab.Outside("s.bin"), source);
        ASSERT_EQ(CopyDocumentToFolder(1, 3, cab.Outside("s.bin"), f.encrypt, f.compress, false), "");
        try {
            // A 100000-byte limit is below the 300000-byte content, so the copy fails partway
            // through writing. The limit ends as the exception leaves the try block.
            FileSizeLimit limit(100000);
            (void)GetTempFile(3, 0);
            ADD_FAILURE() << "no error for " << Describe(f);
        } catch (const StreamError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Unable to write to file \"" + GetBorvikTempDir(), 0), 0u)
                << Describe(f) << ": " << e.what();
        }
        // The partly written copy is removed, leaving the temporary directory empty.
        EXPECT_TRUE(ListFilesByMask(GetBorvikTempDir(), "*").empty()) << Describe(f);
    }
}

TEST(WorkingCopies, AContainerWhoseEntryFailsItsDigestGivesNoCopyAndAnErrorNamingTheDocument)
{
    std::mt19937 rng(14);
    const Bytes source = RandomBytes(rng, 200000);  // random bytes: deflate stores them, so a changed byte shows
    for (const Flags& f : {Flags {false, true}, Flags {true, true}}) {
        DocumentCabinet cab;
        AddRow(cab, 5, 2, f);
        WriteBytes(cab.Outside("s.bin"), source);
        ASSERT_EQ(CopyDocumentToFolder(2, 5, cab.Outside("s.bin"), f.encrypt, f.compress, false), "");
        Bytes body = ReadBytes(cab.InFolder(2, "5"));
        // Flipping one bit in the middle lands in the stored entry's data. With encryption the
        // container holds encrypted bytes, so the flip still hits the entry.
        body[body.size() / 2] ^= 0x10;
        WriteBytes(cab.InFolder(2, "5"), body);

        // A damaged entry raises DamagedContainerError instead of being handed over, unlike a body
        // that is no container at all.
        EXPECT_THROW((void)GetTempFile(5, 0), DamagedContainerError) << Describe(f);
        EXPECT_TRUE(ListFilesByMask(GetBorvikTempDir(), "*").empty()) << Describe(f);
        // Reading leaves the damaged body as it was; nothing repairs or removes it.
        EXPECT_EQ(ReadBytes(cab.InFolder(2, "5")), body) << Describe(f);
    }
}

// A type so long that the working copy's name passes what the file system
// allows: the message says so, and nothing is made.
TEST(WorkingCopies, ATypeTooLongForAFileNameGivesAMessageThatSaysSo)
{
    for (const Flags& f : {Flags {false, false}, Flags {true, true}}) {
        DocumentCabinet cab;
        // The type is a dot and 240 letters. With BORVIK-5- (9 characters) and a 14-digit
        // timestamp, the name reaches 264 characters, past the usual 255-byte limit on a file
        // name.
        AddRow(cab, 5, 2, f, "." + std::string(240, 'x'));
        WriteBytes(cab.Outside("s.txt"), ToBytes("content"));
        ASSERT_EQ(CopyDocumentToFolder(2, 5, cab.Outside("s.txt"), f.encrypt, f.compress, false), "");
        std::string error;
        try {
            (void)GetTempFile(5, 0);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // The message starts with the create error for the copy's path and ends with the reason.
        EXPECT_EQ(error.rfind("Unable to create file \"" + GetBorvikTempDir() + "BORVIK-5-", 0), 0u) << error;
        EXPECT_NE(error.find("\": the name is too long for the file system"), std::string::npos) << error;
        EXPECT_TRUE(ListFilesByMask(GetBorvikTempDir(), "*").empty()) << Describe(f);
    }
}
