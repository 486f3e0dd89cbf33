#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/Messages.h"
#include "store/NewIds.h"
#include "store/SharedState.h"
#include "store/StepHook.h"

#include <optional>
#include <stdexcept>
#include <variant>

namespace borvik {

namespace {

SqliteConnection& Conn()
{
    return Shared().Connection;
}

std::string Quoted(const std::string& text)
{
    return "'" + SafeString(text) + "'";
}

// The category as the row holds it: a number, or the text the document dialog
// writes (often empty), which is quoted rather than left to break the statement.
std::string CategoryValue(const SqlValue& category)
{
    if (const auto* text = std::get_if<std::string>(&category.Raw()))
        return Quoted(*text);
    return std::to_string(category.AsInteger());
}

// A version recorded by this check-in, so that it can be taken back.
struct RecordedVersion {
    std::int32_t HistId = 0;
    std::int32_t DocID = 0;
    std::int32_t Version = 0;
    std::string Path;    // the version file
    std::string Source;  // the body it was copied from
};

// Whether a history row names the version file of DocID numbered Version. When
// the database cannot say, the file is taken to be named: a stray file is
// written over by a later version of that number, a lost version is lost.
bool VersionFileNamed(std::int32_t DocID, std::int32_t Version)
{
    try {
        return GetIntegerField(Conn(), "select count(*) from document_history where doc_id=" + std::to_string(DocID) +
                                           " and version_id=" + std::to_string(Version)) != 0;
    } catch (...) {
        return true;
    }
}

// Deletes a version file this check-in wrote, unless a row names it meanwhile.
void DeleteUnnamedVersionFile(const RecordedVersion& version)
{
    if (!VersionFileNamed(version.DocID, version.Version))
        (void)DeleteFileIfExists(version.Path);
}

// Records the current body as the next history version: a complete copy of the
// body file on the disk first, then the row that names it, so that a kill in
// between leaves only a file no row names. Raises with the reason when either
// fails, after taking back the copy.
RecordedVersion RecordVersion(TKXSQLQuery& query, std::int32_t FolderID, std::int32_t DocID,
                              const std::string& previousChange)
{
    const std::string id = std::to_string(DocID);
    const std::int32_t Version = NextVersionNumber(Conn(), DocID);
    const std::int32_t HistId = NextHistoryId(Conn());

    query.Close();
    query.Open();
    if (query.Eof())
        throw std::runtime_error("Cannot add history for document " + id);
    const std::string name = query.FieldByName2("name").AsString();
    const std::string sql =
        "INSERT INTO DOCUMENT_HISTORY (ID, DOC_ID, VERSION_ID, NAME, DESCRIPTION, TYPE, DATE_CHANGED, CATEGORY, "
        "ENCRYPTED, COMPRESSED)  VALUES (" +
        std::to_string(HistId) + ", " + id + ", " + std::to_string(Version) + ", " + Quoted(name) + ", " +
        Quoted(query.FieldByName2("description").AsString()) + ", " + Quoted(query.FieldByName2("type").AsString()) +
        ", " + Quoted(previousChange) + ", " + CategoryValue(query.FieldByName2("category")) + ", " +
        std::to_string(query.FieldByName2("encrypted").AsInteger()) + ", " +
        std::to_string(query.FieldByName2("compressed").AsInteger()) + ")";

    // No row names this version number yet, so a file left under it by an
    // interrupted check-in is written over.
    RecordedVersion recorded {HistId, DocID, Version,
                              Shared().FilesDir + std::to_string(FolderID) + "/" + id + "." + std::to_string(Version),
                              GetCabinetFileName(DocID, 0)};
    // Never over a version that a row names, whatever put the row there.
    CopyFileTo(recorded.Source, recorded.Path, SafeWriteTarget::Private, [&] {
        if (VersionFileNamed(DocID, Version))
            throw std::runtime_error("Cannot add history for " + name + ": version " + std::to_string(Version) +
                                     " is already recorded");
    });
    ReachedStep("check-in: version file written");
    if (!DoSQL(Conn(), sql).empty()) {
        DeleteUnnamedVersionFile(recorded);
        throw std::runtime_error("Cannot add history for " + name);
    }
    ReachedStep("check-in: version row inserted");
    return recorded;
}

// The row goes first, then the file it named, once no row names it.
void ForgetVersion(const RecordedVersion& version)
{
    if (DoSQL(Conn(), "delete from document_history where id=" + std::to_string(version.HistId)).empty())
        DeleteUnnamedVersionFile(version);
}

// The new body is in place but the row could not take its date: when this
// check-in kept the previous content, that goes back into the body and the
// version is forgotten, so the refused check-in leaves things as they were.
void PutPreviousBodyBack(const RecordedVersion& version, const std::string& body)
{
    if (version.Source != body)
        return;
    try {
        CopyFileTo(version.Path, body);
    } catch (const std::exception&) {
        return;  // the version keeps the previous content, under its row
    }
    ForgetVersion(version);
}

}  // namespace

// A refused check-in changes nothing: the date, the versions and the body stay
// as they were and the caller keeps the working copy to try again.
// On the disk a version file comes before its row, and the new body before the
// date that describes it, so a check-in cut off at any moment leaves every row
// naming a complete file and a date no newer than the body.
bool UpdateDocument(std::int32_t FolderID, std::int32_t DocID, const std::string& FileName)
{
    const std::string id = std::to_string(DocID);
    TKXSQLQuery query(Conn(),
                      "select name, description, type, encrypted, compressed, history, date_changed, category, link "
                      "from document where id = " + id,
                      "qryDocument");
    query.Open();
    try {
        // The watched copy of a document removed meanwhile: no row would name what we stored.
        if (query.Eof())
            return false;
        const bool encrypted = query.FieldByName2("encrypted").AsInteger() != 0;
        const bool compressed = query.FieldByName2("compressed").AsInteger() != 0;
        const bool history = query.FieldByName2("history").AsInteger() != 0;
        const bool link = query.FieldByName2("link").AsInteger() != 0;
        const std::string previousChange = query.FieldByName2("date_changed").AsString();

        if (!FileExists(FileName))
            return false;
        // The time of the content about to be stored, taken before it is read.
        const std::string dateUpdate =
            "UPDATE DOCUMENT SET DATE_CHANGED='" + FormatTime14(FileModificationTime(FileName)) + "' WHERE ID=" + id;
        if (link)
            return DoSQL(Conn(), dateUpdate).empty();

        std::optional<RecordedVersion> version;
        if (history) {
            try {
                version = RecordVersion(query, FolderID, DocID, previousChange);
            } catch (const std::exception& e) {
                ShowError("Error adding history", e.what());
                // Storing now would overwrite the only copy of the previous content;
                // with no previous body there is nothing to keep, and refusing would
                // leave the changes with no way into the cabinet.
                if (PathExists(GetCabinetFileName(DocID, 0)))
                    return false;
            }
        }

        if (!CopyDocumentToFolder(FolderID, DocID, FileName, encrypted, compressed, false).empty()) {
            if (version)
                ForgetVersion(*version);
            return false;
        }
        ReachedStep("check-in: body stored");
        if (!DoSQL(Conn(), dateUpdate).empty()) {
            if (version)
                PutPreviousBodyBack(*version, Shared().FilesDir + std::to_string(FolderID) + "/" + id);
            return false;
        }
        ReachedStep("check-in: date changed");
        return true;
    } catch (const std::exception& e) {
        ShowError("Error creating history file", e.what());
        return false;
    }
}

}  // namespace borvik
