// "Delete Source File" deletes the source only while it is exactly the file
// that was stored. A source that an editor saves again (in place, or by
// renaming a new file over it) after storing's last look, right after the row
// is inserted or while it is being deleted, keeps the user's edits: it stays
// with its new content, the user is told which file and why, and the cabinet
// keeps the document as it was stored. Through the add that the document
// dialog runs and the add that Add Multiple Files and drops run, in every
// flag combination.

#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/StepHook.h"
#include "store/StoredSource.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

const Bytes kStored = ToBytes("the letter as it was stored");
const Bytes kEdited = ToBytes("the letter with the edits saved after it was stored");

struct Change {
    const char* name;
    const char* step;  // where the editor saves; none for a source left alone
    std::function<void(const std::string& path)> save;
};

void SaveInPlace(const std::string& path)
{
    WriteBytes(path, kEdited);
}

void ReplaceByRename(const std::string& path)
{
    WriteBytes(path + ".tmp", kEdited);
    if (!RenameFile(path + ".tmp", path))
        throw std::runtime_error("rename failed");
}

const Change kChanges[] = {
    {"left alone", nullptr, {}},
    {"saved in place after the row insert", "add: row inserted", SaveInPlace},
    {"replaced by rename after the row insert", "add: row inserted", ReplaceByRename},
    {"saved in place while being deleted", "source: found as stored", SaveInPlace},
    {"replaced by rename while being deleted", "source: found as stored", ReplaceByRename},
};

// The two ways a new document with "Delete Source File" is added: the
// document dialog's, which deletes the source itself once the row is in,
// and that of several files, which asks for it after each add.
struct Way {
    const char* name;
    std::function<bool(const std::string& path, const Flags& f)> add;
};

const Way kWays[] = {
    {"document dialog",
     [](const std::string& path, const Flags& f) {
         const std::string insert =
             "insert into document (id, folder_id, name, type, encrypted, compressed, history, link) values (1, 3, "
             "'Letter', '.txt', " +
             std::string(f.encrypt ? "1" : "0") + ", " + (f.compress ? "1" : "0") + ", 0, 0)";
         return AddDocumentWithRow(3, 1, path, f.encrypt, f.compress, false, true, insert).Step ==
                NewDocumentStep::Done;
     }},
    {"several files",
     [](const std::string& path, const Flags& f) {
         FileState stored;
         if (AddDocument(3, "Letter", path, 0, f.encrypt, f.compress, false, false, &stored) < 1)
             return false;
         (void)DeleteStoredSource(path, stored);
         return true;
     }},
};

// The body of document 1 holds `plain` in the form of the flags, read by the
// independent readers, and a working copy of it is `plain` again.
void ExpectBodyHolds(DocumentCabinet& cab, const Flags& f, const Bytes& plain, const std::string& what)
{
    Bytes inner = ReadBytes(cab.InFolder(3, "1"));
    if (f.compress) {
        const std::vector<ContainerEntry> entries = ParseContainer(inner);
        ASSERT_EQ(entries.size(), 1u) << what;
        inner = entries[0].Content;
    }
    EXPECT_EQ(inner, f.encrypt ? ReferenceEncrypt(DocumentCabinet::kPassPhrase, plain) : plain) << what;
    EXPECT_EQ(ReadBytes(GetTempFile(1, 0)), plain) << what;
}

}  // namespace

TEST(StoredSource, ASourceSavedAgainAfterItWasStoredIsKeptAndTheUserTold)
{
    for (const Way& way : kWays) {
        for (const Change& change : kChanges) {
            for (const Flags& f : kAllFlags) {
                const std::string what = std::string(way.name) + ", " + change.name + ", " + Describe(f);
                DocumentCabinet cab;
                const std::string path = cab.Outside("letter.txt");
                WriteBytes(path, kStored);
                bool saved = false;
                SetStepHookForTesting([&](const std::string& step) {
                    if (change.step && step == change.step && !saved) {
                        saved = true;
                        change.save(path);
                    }
                });
                const bool added = way.add(path, f);
                SetStepHookForTesting({});
                ASSERT_TRUE(added) << what;
                EXPECT_EQ(Number(cab, "select count(*) from document"), 1) << what;
                ExpectBodyHolds(cab, f, kStored, what);
                if (!change.step) {
                    EXPECT_FALSE(PathExists(path)) << what;
                    EXPECT_TRUE(cab.Ui().Calls("ShowError").empty()) << what;
                } else {
                    EXPECT_TRUE(saved) << what;
                    EXPECT_EQ(PathExists(path) ? ReadBytes(path) : ToBytes("(gone)"), kEdited) << what;
                    EXPECT_EQ(cab.Ui().Calls("ShowError"),
                              std::vector<std::string> {
                                  "ShowError(Source file kept|The file \"" + path +
                                  "\" was not deleted: it changed after it was stored, so the cabinet holds it as it "
                                  "was before that change.)"})
                        << what;
                }
                // Nothing is left beside the source.
                EXPECT_EQ(ListFilesByMask(cab.Outside(""), "*"),
                          change.step ? std::vector<std::string> {"letter.txt"} : std::vector<std::string> {})
                    << what;
            }
        }
    }
}

// Storing with its own "delete the source" goes the same way.
TEST(StoredSource, CopyDocumentToFolderKeepsASourceSavedAgainWhileItIsDeleted)
{
    for (const Change& change : kChanges) {
        if (change.step && std::string(change.step) != "source: found as stored")
            continue;
        DocumentCabinet cab;
        const std::string path = cab.Outside("letter.txt");
        WriteBytes(path, kStored);
        SetStepHookForTesting([&](const std::string& step) {
            if (change.step && step == change.step)
                change.save(path);
        });
        const std::string error = CopyDocumentToFolder(3, 1, path, true, true, true);
        SetStepHookForTesting({});
        EXPECT_EQ(error, "") << change.name;
        EXPECT_EQ(PathExists(path), change.step != nullptr) << change.name;
        EXPECT_EQ(cab.Ui().Calls("ShowError").size(), change.step ? 1u : 0u) << change.name;
    }
}

namespace {

// A directory in which nothing can be created, renamed or deleted, even by
// root (the immutable flag); where the file system has no such flag, its
// permissions do it for anyone else. Undone at the end.
class UnchangeableDirectory {
public:
    explicit UnchangeableDirectory(const std::string& path) : path_(path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!immutable_)
            ::chmod(path.c_str(), 0555);
    }
    ~UnchangeableDirectory()
    {
        if (immutable_) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                (void)::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
        }
        ::chmod(path_.c_str(), 0755);
        if (fd_ >= 0)
            ::close(fd_);
    }
    UnchangeableDirectory(const UnchangeableDirectory&) = delete;
    UnchangeableDirectory& operator=(const UnchangeableDirectory&) = delete;

    // Whether the directory really cannot be changed here.
    bool Holds() const
    {
        const std::string probe = path_ + "/.probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool immutable_ = false;
};

}  // namespace

// A source that cannot be deleted (a folder the user cannot write to) stays,
// the document is stored, and the user, who asked for the deletion, is told
// that the source file was kept and why. Through both ways of adding.
TEST(StoredSource, ASourceThatCannotBeDeletedIsKeptAndTheUserToldWhy)
{
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        DocumentCabinet cab;
        const std::string folder = cab.Outside("read-only");
        ASSERT_TRUE(ForceDirectories(folder));
        const std::string path = folder + "/letter.txt";
        WriteBytes(path, kStored);
        bool added = false;
        {
            UnchangeableDirectory locked(folder);
            if (!locked.Holds())
                GTEST_SKIP() << "no way to make a directory unchangeable here";
            added = way.add(path, kAllFlags[0]);
        }
        ASSERT_TRUE(added);
        EXPECT_EQ(ReadBytes(path), kStored);
        ExpectBodyHolds(cab, kAllFlags[0], kStored, way.name);
        const auto errors = cab.Ui().Calls("ShowError");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("ShowError(Source file kept|The file \"" + path +
                                      "\" could not be deleted, so the source file was kept: ",
                                  0),
                  0u)
            << errors[0];
        EXPECT_NE(errors[0].find(std::strerror(::geteuid() == 0 ? EPERM : EACCES)), std::string::npos) << errors[0];
        EXPECT_EQ(ListFilesByMask(folder, "*"), std::vector<std::string> {"letter.txt"});
    }
}

// A file that a linked document of the cabinet points at is never deleted as
// the source of another document, however either path is written: the user
// is told which document links to it, and the linked document still opens.
TEST(StoredSource, AFileALinkedDocumentPointsAtIsNeverDeleted)
{
    for (const Way& way : kWays) {
        for (const bool otherSpelling : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (otherSpelling ? ", the link written another way" : ""));
            DocumentCabinet cab;
            const std::string path = cab.Outside("letter.txt");
            ASSERT_TRUE(ForceDirectories(cab.Outside("sub")));
            WriteBytes(path, kStored);
            const std::string linkedAs = otherSpelling ? cab.Outside("sub/../letter.txt") : path;
            cab.Exec("insert into document (id, folder_id, name, original_name, type, link) values (7, 2, "
                     "'Linked letter', '" + SafeString(linkedAs) + "', '.txt', 1)");
            ASSERT_TRUE(way.add(path, kAllFlags[0]));
            EXPECT_EQ(ReadBytes(path), kStored);
            EXPECT_EQ(Number(cab, "select count(*) from document where link=0"), 1);
            EXPECT_EQ(cab.Ui().Calls("ShowError"),
                      std::vector<std::string> {"ShowError(Source file kept|The file \"" + path +
                                                "\" was not deleted, so the source file was kept: the linked "
                                                "document \"Linked letter\" (in folder \"Pictures\") points at it.)"});
        }
    }
}
