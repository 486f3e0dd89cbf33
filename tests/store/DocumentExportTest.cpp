#include "store/DocumentExport.h"

#include "archive/zarchive.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "cipher/storedforms.h"
#include "store/DocumentFiles.h"
#include "store/PlainContent.h"
#include "store/SharedState.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/DamagedContainers.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PeakMemoryInChild.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/ErrorOf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// Stores `plain` as the body of document `id` in folder 1 with the flags, and answers the body's path.
std::string StoreBody(DocumentCabinet& cab, int id, const Bytes& plain, const Flags& f)
{
    const std::string source = cab.Outside("source-" + std::to_string(id));
    WriteBytes(source, plain);
    const std::string error = CopyDocumentToFolder(1, id, source, f.encrypt, f.compress, false);
    if (!error.empty())
        throw std::runtime_error(error);
    return cab.InFolder(1, std::to_string(id));
}

std::vector<std::string> WatchDirectoryEntries()
{
    return ListFilesByMask(GetBorvikTempDir(), "*");
}

}  // namespace

TEST(DocumentExport, EveryStoredFormIsWrittenOutAsThePlainContentAndNoCopyStaysBehind)
{
    DocumentCabinet cab;
    std::mt19937 rng(7);
    int id = 1;
    for (const Flags& f : kAllFlags) {
        const Bytes plain = TextLikeBytes(rng, 70000 + static_cast<std::size_t>(id));
        const std::string body = StoreBody(cab, id, plain, f);
        const Bytes stored = ReadBytes(body);
        const std::string target = cab.Outside("restored-" + std::to_string(id));
        WriteBytes(target, ToBytes("what the user had there before"));

        WriteStoredFileOut(body, target, f.compress, f.encrypt, "doc");

        EXPECT_EQ(ReadBytes(target), plain) << "flags " << f.encrypt << f.compress;
        EXPECT_EQ(ReadBytes(body), stored) << "the cabinet keeps its copy unchanged";
        EXPECT_TRUE(WatchDirectoryEntries().empty());
        ++id;
    }
}

TEST(DocumentExport, ABodyThatIsNoContainerIsWrittenOutAsItIs)
{
    DocumentCabinet cab;
    const std::string body = StoreBody(cab, 1, ToBytes("never compressed"), {false, false});
    const std::string target = cab.Outside("out.txt");
    WriteStoredFileOut(body, target, true, false, "doc");
    EXPECT_EQ(ReadBytes(target), ToBytes("never compressed"));
}

TEST(DocumentExport, AFailureAtAnyStepLeavesTheTargetAsItWas)
{
    DocumentCabinet cab;
    const std::string target = cab.Outside("keep.txt");
    const Bytes before = ToBytes("the only copy of last year's letter");

    // The stored file is missing: the copy's own error names it.
    WriteBytes(target, before);
    const std::string missing = cab.InFolder(1, "99");
    EXPECT_EQ(ErrorOf([&] { WriteStoredFileOut(missing, target, false, false, "doc"); }),
              "Unable to open file \"" + missing + "\"");
    EXPECT_EQ(ReadBytes(target), before);

    // The decryption refuses (no document pass phrase): the target never sees
    // the stored bytes.
    const std::string body = StoreBody(cab, 2, ToBytes("secret"), {true, true});
    const std::string key = ENCRYPTION_KEY;
    ENCRYPTION_KEY.clear();
    EXPECT_NE(ErrorOf([&] { WriteStoredFileOut(body, target, true, true, "doc"); }), "");
    ENCRYPTION_KEY = key;
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_TRUE(WatchDirectoryEntries().empty());

    // The target's directory does not exist.
    const std::string nowhere = cab.Outside("no/such/dir/file.txt");
    EXPECT_EQ(ErrorOf([&] { WriteStoredFileOut(body, nowhere, true, true, "doc"); }),
              "Unable to create file \"" + nowhere + "\"");
    EXPECT_FALSE(PathExists(nowhere));
    EXPECT_TRUE(WatchDirectoryEntries().empty());
}

TEST(DocumentExport, ALinkAtTheTargetIsWrittenThroughAndANewFileGetsTheUsersMode)
{
    DocumentCabinet cab;
    const std::string body = StoreBody(cab, 1, ToBytes("content"), {true, false});

    const std::string real = cab.Outside("real.txt");
    const std::string link = cab.Outside("link.txt");
    WriteBytes(real, ToBytes("old"));
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    WriteStoredFileOut(body, link, false, true, "doc");
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(real), ToBytes("content"));

    ScopedUmask mask(022);
    const std::string fresh = cab.Outside("fresh.txt");
    WriteStoredFileOut(body, fresh, false, true, "doc");
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadBytes(fresh), ToBytes("content"));
}

// A link to a file that does not exist yet: the compressed, encrypted body
// comes out plain in the file the link names, made with the user's usual mode.
TEST(DocumentExport, ALinkToNoFileYetMakesThatFileWithTheUsersMode)
{
    DocumentCabinet cab;
    const std::string body = StoreBody(cab, 6, ToBytes("restored content"), {true, true});
    ScopedUmask mask(022);
    ASSERT_TRUE(ForceDirectories(cab.Outside("real")));
    ASSERT_EQ(::symlink("real/restored.txt", cab.Outside("link.txt").c_str()), 0);
    WriteStoredFileOut(body, cab.Outside("link.txt"), true, true, "doc");
    struct stat info {};
    ASSERT_EQ(::lstat(cab.Outside("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(cab.Outside("real/restored.txt")), ToBytes("restored content"));
    ASSERT_EQ(::stat(cab.Outside("real/restored.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0644u);
}

namespace {

// Every file beside `path`, which is what a failed write must leave: nothing new.
std::vector<std::string> Beside(const std::string& path)
{
    return ListFilesByMask(path.substr(0, path.find_last_of('/') + 1), "*");
}

// A small file system of its own, where the system lets this user mount one.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& where, const char* size) : where_(where)
    {
        if (!ForceDirectories(where))
            return;
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string where_;
    bool mounted_ = false;
    std::string error_;
};

// Document 4, "Tax return", stored compressed (and encrypted when asked) in
// folder 1, with `bytes` as its body file; answers the body's path.
std::string StoreCompressedTaxReturn(DocumentCabinet& cab, bool encrypted, const Bytes& bytes)
{
    cab.Exec(std::string("insert into document (id, folder_id, name, type, encrypted, compressed) values "
                         "(4, 1, 'Tax return', '.txt', ") +
             (encrypted ? "1" : "0") + ", 1)");
    const std::string body = cab.InFolder(1, "4");
    EXPECT_TRUE(ForceDirectories(cab.InFolder(1, "")));
    WriteBytes(body, bytes);
    return body;
}

}  // namespace

// Each damaged container is refused by restore and save-as (an existing
// target and a free place) and by opening, with an error naming the document;
// nothing is written and the cabinet keeps its body. A body that is no
// container at all is still taken as it is.
TEST(DocumentExport, ADamagedContainerIsRefusedAndTheTargetStaysAsItWas)
{
    std::mt19937 rng(21);
    const Bytes content = TextLikeBytes(rng, 30000);
    for (const bool encrypted : {false, true}) {
        for (const StoredBody& c : DamagedBodies(content)) {
            const std::string what = c.what + (encrypted ? " encrypted" : "");
            ASSERT_EQ(IndependentReaderAccepts(c.bytes), false) << what;
            DocumentCabinet cab;
            const std::string body = StoreCompressedTaxReturn(cab, encrypted, c.bytes);
            const Bytes plain = encrypted ? DecryptDocumentBytes(DocumentCabinet::kPassPhrase, c.bytes) : c.bytes;
            const std::string existing = cab.Outside("existing.txt");
            const Bytes before = ToBytes("the user's own file");
            WriteBytes(existing, before);
            const std::string free = cab.Outside("free.txt");

            for (const std::string& target : {existing, free}) {
                const std::string error =
                    ErrorOf([&] { WriteStoredFileOut(body, target, true, encrypted, "Tax return"); });
                if (c.container) {
                    EXPECT_NE(error.find("\"Tax return\" is damaged"), std::string::npos) << what << ": " << error;
                    if (target == existing) {
                        EXPECT_EQ(ReadBytes(existing), before) << what;
                    } else {
                        EXPECT_FALSE(PathExists(free)) << what;
                    }
                    EXPECT_EQ(Beside(target), std::vector<std::string> {"existing.txt"}) << what;
                } else {
                    EXPECT_EQ(error, "") << what;
                    EXPECT_EQ(ReadBytes(target), plain) << what;
                }
            }

            if (c.container) {
                try {
                    (void)GetTempFile(4, 0);
                    ADD_FAILURE() << what << ": a working copy was made";
                } catch (const DamagedContainerError& e) {
                    EXPECT_NE(std::string(e.what()).find("\"Tax return\""), std::string::npos) << what;
                }
                EXPECT_TRUE(WatchDirectoryEntries().empty()) << what;
            } else {
                EXPECT_EQ(ReadBytes(GetTempFile(4, 0)), plain) << what;
            }
            EXPECT_EQ(ReadBytes(body), c.bytes) << what;
            EXPECT_TRUE(cab.TempFiles().empty()) << what;
        }
    }
}

// A table of contents of 1 GiB of zeros packed into 1 MB is refused by
// restoring and by opening with the damaged-container message, having taken
// no more than a few tens of MB to find out; nothing is written.
TEST(DocumentExport, ACraftedTableOfContentsIsRefusedWithoutTakingTheMemory)
{
    constexpr std::int64_t kFewTensOfMB = 64 << 20;
    const Bytes& crafted = TableOfZeros();
    ASSERT_LT(crafted.size(), 2u << 20);
    const std::string refusal = "The stored copy of document \"Tax return\" is damaged and cannot be read "
                                "(ZLibError(1) corrupted table of contents). Nothing was written.";
    for (const bool encrypted : {false, true}) {
        DocumentCabinet cab;
        const std::string body = StoreCompressedTaxReturn(cab, encrypted, crafted);
        const std::string target = cab.Outside("restored.txt");

        cab.Cabinet().Disconnect();  // nothing of the database is open across the fork
        const MeasuredRun restore = RunMeasuringPeakMemory(
            [&] { return ErrorOf([&] { WriteStoredFileOut(body, target, true, encrypted, "Tax return"); }); });
        const MeasuredRun open = RunMeasuringPeakMemory([&] {
            cab.Cabinet().Connect();
            return ErrorOf([&] { (void)GetTempFile(4, 0); });
        });
        cab.Cabinet().Connect();

        for (const auto& [what, run] : {std::pair {"restore", restore}, std::pair {"open", open}}) {
            const std::string trace = std::string(what) + (encrypted ? ", encrypted" : "");
            ASSERT_TRUE(run.reported) << trace;
            EXPECT_EQ(run.answer, refusal) << trace;
            EXPECT_LT(run.peakRise, kFewTensOfMB) << trace;
        }
        EXPECT_FALSE(PathExists(target));
        EXPECT_TRUE(WatchDirectoryEntries().empty());
        EXPECT_EQ(ReadBytes(body), crafted);
    }
}

// A result that cannot be written (a full disk, a quota) is an error, under
// every flag combination, and the target stays as it was; opening makes no
// working copy at all.
TEST(DocumentExport, AResultThatCannotBeWrittenLeavesTheTargetAsItWas)
{
    std::mt19937 rng(22);
    const Bytes content = TextLikeBytes(rng, 300000);
    int id = 1;
    for (const Flags& f : kAllFlags) {
        DocumentCabinet cab;
        cab.Exec("insert into document (id, folder_id, name, type, encrypted, compressed) values (" +
                 std::to_string(id) + ", 1, 'Big', '.txt', " + (f.encrypt ? "1" : "0") + ", " +
                 (f.compress ? "1" : "0") + ")");
        const std::string body = StoreBody(cab, id, content, f);
        const std::string target = cab.Outside("keep.txt");
        const Bytes before = ToBytes("the only copy of last year's letter");
        WriteBytes(target, before);
        std::string error;
        std::string openError;
        {
            // Writes past 100 kB fail as on a full disk; the stored body is smaller than that only when compressed.
            FileSizeLimit limit(100000);
            error = ErrorOf([&] { WriteStoredFileOut(body, target, f.compress, f.encrypt, "Big"); });
            openError = ErrorOf([&] { (void)GetTempFile(id, 0); });
        }
        EXPECT_EQ(error, "Unable to write to file \"" + target + "\"") << f.encrypt << f.compress;
        EXPECT_EQ(ReadBytes(target), before) << f.encrypt << f.compress;
        EXPECT_EQ(Beside(target), (std::vector<std::string> {"keep.txt", "source-" + std::to_string(id)}));
        EXPECT_EQ(openError.rfind("Unable to write to file \"" + GetBorvikTempDir() + "BORVIK-", 0), 0u) << openError;
        EXPECT_TRUE(WatchDirectoryEntries().empty()) << f.encrypt << f.compress;
        ++id;
    }
}

// The same on a real file system that fills up, where one can be mounted.
TEST(DocumentExport, ATargetOnAFullFileSystemStaysAsItWas)
{
    DocumentCabinet cab;
    std::mt19937 rng(23);
    const Bytes content = TextLikeBytes(rng, 600000);
    cab.Exec("insert into document (id, folder_id, name, type, encrypted, compressed) values (1, 1, 'Big', '.txt', 1, 1)");
    const std::string body = StoreBody(cab, 1, content, {true, true});
    const std::string small = cab.Outside("small");
    SmallFileSystem fs(small, "256k");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here (" << fs.Error() << ")";
    const std::string target = small + "/letter.txt";
    const Bytes before = ToBytes("the only copy of last year's letter");
    WriteBytes(target, before);
    EXPECT_EQ(ErrorOf([&] { WriteStoredFileOut(body, target, true, true, "Big"); }),
              "Unable to write to file \"" + target + "\"");
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(Beside(target), std::vector<std::string> {"letter.txt"});
}

namespace {

// What the archive reader hands on, counted and dropped.
class CountingStream : public Stream {
public:
    std::size_t Read(void*, std::size_t) override { throw StreamError("Stream read error"); }
    std::size_t Write(const void*, std::size_t count) override
    {
        written_ += count;
        return count;
    }
    std::uint64_t Position() const override { return written_; }
    void Seek(std::uint64_t position) override
    {
        if (position != written_)
            throw StreamError("Stream seek error");
    }
    std::uint64_t Size() const override { return written_; }
    void SetSize(std::uint64_t size) override
    {
        if (size != written_)
            throw StreamError("Stream size error");
    }

private:
    std::uint64_t written_ = 0;
};

}  // namespace

// A body of a few MB, packed by the program's own writer from a sparse file,
// whose one entry inflates to 4 GiB + 16 MiB of zeros under its true digest.
// The cabinet never stores a document of 4 GiB or more, so the entry is
// refused as damaged by opening, restoring and saving as, with the usual
// message, by the time 4 GiB - 1 bytes are out: the reader hands on no byte
// more, and the partial output is removed. Writes past 4 GiB - 1 bytes fail here,
// as on a disk that is full by then, so a write past it would show as a
// write error instead, and could not fill the disk.
TEST(DocumentExport, AnEntryThatInflatesPastFourGibibytesIsRefusedAsDamaged)
{
    constexpr std::uint64_t kMostContent = 0xFFFFFFFFull;  // 4 GiB - 1
    DocumentCabinet cab;
    cab.Exec("insert into document (id, folder_id, name, type, encrypted, compressed) values "
             "(4, 1, 'Tax return', '.txt', 0, 1)");
    ASSERT_TRUE(ForceDirectories(cab.InFolder(1, "")));
    const std::string body = cab.InFolder(1, "4");
    {
        const std::string zeros = cab.Outside("zeros");
        ASSERT_TRUE(ForceDirectories(cab.Outside("")));
        {
            FileStream sparse(zeros, FileStream::Mode::Create);
            sparse.SetSize((std::uint64_t {4} << 30) + (std::uint64_t {16} << 20));
        }
        FileStream out(body, FileStream::Mode::Create);
        TZarWriteArchive writer;
        writer.SetStream(&out);
        writer.InputFiles().Add(zeros);
        ASSERT_TRUE(writer.CreateArchive());
        ASSERT_TRUE(DeleteFileIfExists(zeros));
    }
    const Bytes crafted = ReadBytes(body);
    ASSERT_LT(crafted.size(), 8u << 20);

    const std::string existing = cab.Outside("existing.txt");
    const Bytes before = ToBytes("the user's own file");
    WriteBytes(existing, before);
    const std::string free = cab.Outside("free.txt");

    const std::string refusal = "The stored copy of document \"Tax return\" is damaged and cannot be read (";
    std::string restore, saveAs, open, reader;
    std::uint64_t handedOn = 0;
    {
        FileSizeLimit limit(kMostContent);
        restore = ErrorOf([&] { WriteStoredFileOut(body, existing, true, false, "Tax return"); });
        saveAs = ErrorOf([&] { WriteStoredFileOut(body, free, true, false, "Tax return"); });
        open = ErrorOf([&] { (void)GetTempFile(4, 0); });
        reader = ErrorOf([&] {
            FileStream container(body, FileStream::Mode::OpenRead);
            TZarReadArchive archive(container);
            CountingStream counted;
            try {
                archive.ExtractFileToStream(0, counted);
            } catch (...) {
                handedOn = counted.Size();
                throw;
            }
            handedOn = counted.Size();
        });
    }
    for (const auto& [what, error] : {std::pair {"restore", restore}, std::pair {"save as", saveAs},
                                      std::pair {"open", open}}) {
        const std::string ending = "). Nothing was written.";
        EXPECT_EQ(error.rfind(refusal, 0), 0u) << what << ": " << error;
        EXPECT_EQ(error.size() > ending.size() ? error.substr(error.size() - ending.size()) : error, ending) << what;
    }
    EXPECT_NE(reader, "");
    EXPECT_GT(handedOn, 0u);
    EXPECT_LE(handedOn, kMostContent);
    EXPECT_EQ(ReadBytes(existing), before);
    EXPECT_FALSE(PathExists(free));
    EXPECT_EQ(Beside(existing), std::vector<std::string> {"existing.txt"});
    EXPECT_TRUE(WatchDirectoryEntries().empty());
    EXPECT_EQ(ReadBytes(body), crafted);
}
