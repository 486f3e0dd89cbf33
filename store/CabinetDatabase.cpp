#include "store/CabinetDatabase.h"

#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "platform/Stream.h"
#include "store/Database.h"

#include <cerrno>

namespace borvik {

namespace {

// The build file with the engine's journal beside it, removed unless kept.
class BuildFile {
public:
    explicit BuildFile(std::string path) : path_(std::move(path)) { Remove(); }
    ~BuildFile()
    {
        if (!kept_)
            Remove();
    }
    BuildFile(const BuildFile&) = delete;
    BuildFile& operator=(const BuildFile&) = delete;

    const std::string& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    void Remove() const
    {
        (void)DeleteFileIfExists(path_ + "-journal");
        (void)DeleteFileIfExists(path_);
    }

    std::string path_;
    bool kept_ = false;
};

}  // namespace

std::string CabinetDatabaseBuildName(const std::string& DBName)
{
    return DBName + ".new";
}

bool MakeCabinetDatabase(const std::string& DBName, std::string* Failure)
{
    BuildFile build(CabinetDatabaseBuildName(DBName));
    {
        SqliteConnection building("SqliteConnection");
        building.Open(build.Path());
        if (!CheckDataTables(building, true, Failure))
            return false;
    }  // closed: every page is on the disk before the file takes its place
    if (!RenameFile(build.Path(), DBName))
        throw StreamError("Unable to create file \"" + DBName + "\"", errno);
    build.Keep();
    // So that the move survives a power loss. A first start, whose settings
    // are to name the cabinet next, flushes the directory again and stops
    // when that fails; the settings must never name a cabinet that is lost.
    (void)FlushDirectory(DBName.substr(0, DBName.find_last_of('/') + 1));
    return true;
}

}  // namespace borvik
