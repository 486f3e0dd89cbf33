#include "store/DocumentRows.h"

#include "store/Database.h"

#include <algorithm>
#include <unordered_map>

namespace borvik {

const char* const kFolderDocumentsSQL = "select * from document where folder_id = :id\norder by upper(name)";

namespace {

// All versions of the folder's documents in one statement; sorted below to the
// rows and order that a read per document ("where doc_id = :docid order by id
// desc") gives, without a scan of the history table for every document.
const char* const kFolderVersionsSQL =
    "select * from document_history\n"
    "where doc_id in (select id from document where folder_id = :id)";

// A version as read, its date still the stored text: it is converted where the
// version is listed, so that a bad date stops the list at the same row as a
// read per document would.
struct StoredVersion {
    std::int32_t ID = 0;
    std::int32_t VersionID = 0;
    std::string Name;
    std::string Description;
    std::string Type;
    std::string Changed;
    bool Encrypted = false;
    bool Compressed = false;
};

// The positions of the columns a statement's rows are read by, found when its
// first row arrives (the names are known only once the statement runs).
template <std::size_t N>
class ColumnSet {
public:
    explicit ColumnSet(const char* const (&names)[N]) : names_(names) {}

    // Reads the positions from the statement, the first time only.
    void FindOnce(const TKXSQLQuery& query)
    {
        if (found_)
            return;
        for (std::size_t i = 0; i < N; ++i)
            at_[i] = FieldIndex2(query, names_[i]);
        found_ = true;
    }

    std::size_t operator[](std::size_t i) const { return at_[i]; }

private:
    const char* const* names_;
    bool found_ = false;
    std::size_t at_[N] = {};
};

// The columns of a version row and of a document row, in the order of their enums.
enum { hId, hDoc, hVersion, hName, hDescription, hType, hChanged, hEncrypted, hCompressed, hCount };
const char* const kVersionColumns[hCount] = {"ID",   "DOC_ID",       "VERSION_ID", "NAME",      "DESCRIPTION",
                                             "TYPE", "DATE_CHANGED", "ENCRYPTED",  "COMPRESSED"};

enum { dId, dFolder, dName, dOriginal, dDescription, dType, dAdded, dChanged, dEncrypted, dCompressed, dHistory, dLink,
       dCount };
const char* const kDocumentColumns[dCount] = {"ID",          "FOLDER_ID",  "NAME",         "ORIGINAL_NAME",
                                              "DESCRIPTION", "TYPE",       "DATE_ADDED",   "DATE_CHANGED",
                                              "ENCRYPTED",   "COMPRESSED", "HISTORY",      "LINK"};

}  // namespace

void ReadFolderDocuments(SqliteConnection& Conn, std::int32_t FolderID, std::vector<DocumentListEntry>& Rows)
{
    // Each document's versions, newest (highest history id) first.
    std::unordered_map<std::int64_t, std::vector<StoredVersion>> versionsOf;
    TKXSQLQuery qryHistory(Conn, kFolderVersionsSQL, "qryHistory");
    qryHistory.SetParam("id", FolderID);
    ColumnSet<hCount> h(kVersionColumns);
    qryHistory.OpenStreamed([&](const SqliteRow& row) {
        h.FindOnce(qryHistory);
        StoredVersion version;
        version.ID = row.AsInteger(h[hId]);
        version.VersionID = row.AsInteger(h[hVersion]);
        version.Name = row.AsString(h[hName]);
        version.Description = row.AsString(h[hDescription]);
        version.Type = row.AsString(h[hType]);
        version.Changed = row.AsString(h[hChanged]);
        version.Encrypted = row.AsBoolean(h[hEncrypted]);
        version.Compressed = row.AsBoolean(h[hCompressed]);
        versionsOf[row.AsLargeInt(h[hDoc])].push_back(std::move(version));
    });
    for (auto& [doc, versions] : versionsOf)
        std::sort(versions.begin(), versions.end(),
                  [](const StoredVersion& a, const StoredVersion& b) { return a.ID > b.ID; });

    TKXSQLQuery qryFiles(Conn, kFolderDocumentsSQL, "qryFiles");
    qryFiles.SetParam("id", FolderID);
    ColumnSet<dCount> d(kDocumentColumns);
    qryFiles.OpenStreamed([&](const SqliteRow& row) {
        d.FindOnce(qryFiles);
        TVTFileItem doc;
        doc.ID = row.AsInteger(d[dId]);
        doc.FOLDER_ID = row.AsInteger(d[dFolder]);
        doc.DocumentName = row.AsString(d[dName]);
        doc.OriginalName = row.AsString(d[dOriginal]);
        doc.Description = row.AsString(d[dDescription]);
        doc.FileType = row.AsString(d[dType]);
        doc.TimeAdded = DateTimeFromString(row.AsString(d[dAdded]));
        doc.TimeChanged = DateTimeFromString(row.AsString(d[dChanged]));
        doc.Encrypted = row.AsBoolean(d[dEncrypted]);
        doc.Compressed = row.AsBoolean(d[dCompressed]);
        doc.History = row.AsBoolean(d[dHistory]);
        doc.Link = row.AsBoolean(d[dLink]);
        Rows.push_back({std::move(doc), {}});
        DocumentListEntry& entry = Rows.back();
        if (!entry.Document.History)
            return;  // versions that are still stored stay hidden

        auto found = versionsOf.find(row.AsLargeInt(d[dId]));
        if (found == versionsOf.end())
            return;
        entry.Versions.reserve(found->second.size());
        for (StoredVersion& stored : found->second) {
            TVTFileItem version;
            version.ID = stored.ID;
            version.FOLDER_ID = entry.Document.FOLDER_ID;
            version.Version = stored.VersionID;
            version.DocumentName = std::move(stored.Name) + " (" + std::to_string(stored.VersionID) + ")";
            version.OriginalName = entry.Document.OriginalName;
            version.Description = std::move(stored.Description);
            version.FileType = std::move(stored.Type);
            version.TimeAdded = DateTimeFromString(stored.Changed);
            version.TimeChanged = version.TimeAdded;
            version.Encrypted = stored.Encrypted;
            version.Compressed = stored.Compressed;
            version.Link = entry.Document.Link;
            entry.Versions.push_back(std::move(version));
        }
    });
}

}  // namespace borvik
