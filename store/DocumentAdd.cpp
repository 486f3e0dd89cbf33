#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/NewIds.h"
#include "store/SharedState.h"
#include "store/StepHook.h"
#include "store/StoredSource.h"

#include <stdexcept>

#include <sys/stat.h>

namespace borvik {

namespace {

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

std::string Quoted(const std::string& text)
{
    return "'" + SafeString(text) + "'";
}

// What lay under the body's name before storing, so that taking the new
// document back removes exactly the file storing put there and nothing else:
// never a file that was there before, and never one that a row names.
class BodyFile {
public:
    BodyFile(std::int32_t Folder, std::int32_t Id)
        : folder_(Folder), id_(Id), path_(Shared().FilesDir + std::to_string(Folder) + "/" + std::to_string(Id)),
          before_(Identify(path_))
    {
    }

    const std::string& Path() const { return path_; }

    void RemoveIfStored() const
    {
        const Identity now = Identify(path_);
        if (now.exists && !(before_.exists && now.device == before_.device && now.inode == before_.inode) &&
            !NamedByRow())
            (void)DeleteFileIfExists(path_);
    }

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
    };
    static Identity Identify(const std::string& path)
    {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return {};
        return {true, info.st_dev, info.st_ino};
    }

    // When the database cannot say, the file is taken to be named: a stray
    // file is written over by the next body stored under its name, a lost
    // body is lost for good.
    bool NamedByRow() const
    {
        try {
            return GetIntegerField(Shared().Connection, "select count(*) from document where id=" +
                                                            std::to_string(id_) + " and folder_id=" +
                                                            std::to_string(folder_)) != 0;
        } catch (...) {
            return true;
        }
    }

    std::int32_t folder_;
    std::int32_t id_;
    std::string path_;
    Identity before_;
};

// Storing under an id that a row already holds would write over that
// document's body; the new document is refused instead, before anything is
// stored and again just before its body would replace whatever lies there.
void RequireIdFree(std::int32_t Id)
{
    if (GetIntegerField(Shared().Connection, "select count(*) from document where id=" + std::to_string(Id)) != 0)
        throw std::runtime_error("Another document already has the id " + std::to_string(Id) +
                                 "; nothing was stored. Please try again.");
}

// The folder's directory, made with its parents and recorded in the cabinet
// directory, so that a body stored in a folder used for the first time is
// still found after a power loss. A failure shows when the body is written.
void PrepareFolderDirectory(std::int32_t Folder)
{
    const std::string directory = Shared().FilesDir + std::to_string(Folder);
    if (DirectoryExists(directory))
        return;
    if (ForceDirectories(directory))
        (void)FlushDirectory(Shared().FilesDir);
}

}  // namespace

// The body first, complete on the disk, then the row that names it: a kill at
// any moment leaves at most a body that no row names, which the next document
// stored under that id writes over. The source goes last, once both are durable.
NewDocumentOutcome AddDocumentWithRow(std::int32_t Folder, std::int32_t Id, const std::string& FileName,
                                      bool Encrypted, bool Compressed, bool Link, bool DeleteSource,
                                      const std::string& InsertStatement, FileState* StoredSource)
{
    FileState stored;
    SqliteConnection& conn = Shared().Connection;
    const BodyFile body(Folder, Id);
    // Until the row is in, no row of this document names the body, so it can go again.
    auto takeBack = [&] {
        if (!Link)
            body.RemoveIfStored();
    };
    try {
        try {
            RequireIdFree(Id);
        } catch (const std::exception& e) {
            return {NewDocumentStep::InsertFailed, e.what()};
        }
        if (!Link) {
            PrepareFolderDirectory(Folder);
            const std::string error = StoreDocumentBody(Folder, Id, FileName, Encrypted, Compressed,
                                                        [Id] { RequireIdFree(Id); }, &stored);
            if (!error.empty()) {
                takeBack();
                return {NewDocumentStep::StoringFailed, error};
            }
            ReachedStep("add: body stored");
        }
        const std::string error = DoSQL(conn, InsertStatement);
        if (!error.empty()) {
            takeBack();
            return {NewDocumentStep::InsertFailed, error};
        }
    } catch (const std::exception& e) {
        takeBack();
        return {NewDocumentStep::StoringFailed, e.what()};
    } catch (...) {
        takeBack();
        throw;
    }

    // The document is stored now and nothing takes it back; at worst the source stays.
    if (StoredSource && !Link)
        *StoredSource = stored;
    try {
        ReachedStep("add: row inserted");
        // Never the body itself, should the user have picked the very file storing wrote.
        if (DeleteSource && !Link && !SameFile(FileName, body.Path()) && DeleteStoredSource(FileName, stored))
            ReachedStep("add: source deleted");
    } catch (const std::exception&) {
    }
    return {NewDocumentStep::Done, ""};
}

std::int32_t AddDocument(std::int32_t Folder, const std::string& DocName, const std::string& FileName,
                         std::int32_t Category, bool Encrypted, bool Compressed, bool History, bool Link,
                         FileState* StoredSource)
{
    SqliteConnection& conn = Shared().Connection;
    const std::int32_t Id = NextDocumentId(conn);
    try {
        const std::string now = Now14();
        const std::string sql =
            "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ORIGINAL_NAME, TYPE, DATE_ADDED, DATE_CHANGED, CATEGORY, "
            "ENCRYPTED, COMPRESSED, HISTORY, LINK) VALUES ( " +
            std::to_string(Id) + ", " + std::to_string(Folder) + ", " + Quoted(DocName) + ", " + Quoted(FileName) +
            ", " + Quoted(ExtensionOf(FileName)) + ", '" + now + "', '" + now + "', " + std::to_string(Category) +
            ", " + Flag(Encrypted) + ", " + Flag(Compressed) + ", " + Flag(History) + ", " + Flag(Link) + ")";
        if (AddDocumentWithRow(Folder, Id, FileName, Encrypted, Compressed, Link, false, sql, StoredSource).Step ==
            NewDocumentStep::Done)
            return Id;
    } catch (...) {
        // Whatever storing raised, the callers tell the user.
    }
    return -1;
}

}  // namespace borvik
