#include "store/DocumentRows.h"

#include "store/Database.h"

#include <algorithm>
#include <cctype>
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

// Column positions found once per query, by name without regard to case.
class Columns {
public:
    explicit Columns(const TKXSQLQuery& query) : query_(query) {}

    std::size_t operator()(const char* name) const
    {
        for (std::size_t i = 0; i < query_.FieldCount(); ++i)
            if (SameLetters(query_.FieldName(i), name))
                return i;
        // The message the case-insensitive lookup gives for a missing column.
        (void)query_.FieldByName2(name);
        return 0;
    }

private:
    static bool SameLetters(const std::string& a, const char* b)
    {
        std::size_t i = 0;
        for (; i < a.size() && b[i]; ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return i == a.size() && !b[i];
    }

    const TKXSQLQuery& query_;
};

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
struct ColumnSet {
    bool found = false;
    std::size_t at[N] = {};
};

}  // namespace

void ReadFolderDocuments(SqliteConnection& Conn, std::int32_t FolderID, std::vector<DocumentListEntry>& Rows)
{
    // Each document's versions, newest (highest history id) first.
    std::unordered_map<std::int64_t, std::vector<StoredVersion>> versionsOf;
    TKXSQLQuery qryHistory(Conn, kFolderVersionsSQL, "qryHistory");
    qryHistory.SetParam("id", FolderID);
    enum { hId, hDoc, hVersion, hName, hDescription, hType, hChanged, hEncrypted, hCompressed, hCount };
    ColumnSet<hCount> h;
    qryHistory.OpenStreamed([&](const SqliteRow& row) {
        if (!h.found) {
            const Columns column(qryHistory);
            const char* names[hCount] = {"ID",   "DOC_ID",       "VERSION_ID", "NAME",      "DESCRIPTION",
                                         "TYPE", "DATE_CHANGED", "ENCRYPTED",  "COMPRESSED"};
            for (std::size_t i = 0; i < hCount; ++i)
                h.at[i] = column(names[i]);
            h.found = true;
        }
        StoredVersion version;
        version.ID = row.AsInteger(h.at[hId]);
        version.VersionID = row.AsInteger(h.at[hVersion]);
        version.Name = row.AsString(h.at[hName]);
        version.Description = row.AsString(h.at[hDescription]);
        version.Type = row.AsString(h.at[hType]);
        version.Changed = row.AsString(h.at[hChanged]);
        version.Encrypted = row.AsBoolean(h.at[hEncrypted]);
        version.Compressed = row.AsBoolean(h.at[hCompressed]);
        versionsOf[row.AsLargeInt(h.at[hDoc])].push_back(std::move(version));
    });
    for (auto& [doc, versions] : versionsOf)
        std::sort(versions.begin(), versions.end(),
                  [](const StoredVersion& a, const StoredVersion& b) { return a.ID > b.ID; });

    TKXSQLQuery qryFiles(Conn, kFolderDocumentsSQL, "qryFiles");
    qryFiles.SetParam("id", FolderID);
    enum { dId, dFolder, dName, dOriginal, dDescription, dType, dAdded, dChanged, dEncrypted, dCompressed, dHistory,
           dLink, dCount };
    ColumnSet<dCount> d;
    qryFiles.OpenStreamed([&](const SqliteRow& row) {
        if (!d.found) {
            const Columns column(qryFiles);
            const char* names[dCount] = {"ID",         "FOLDER_ID",    "NAME",      "ORIGINAL_NAME",
                                         "DESCRIPTION", "TYPE",        "DATE_ADDED", "DATE_CHANGED",
                                         "ENCRYPTED",  "COMPRESSED",   "HISTORY",   "LINK"};
            for (std::size_t i = 0; i < dCount; ++i)
                d.at[i] = column(names[i]);
            d.found = true;
        }
        TVTFileItem doc;
        doc.ID = row.AsInteger(d.at[dId]);
        doc.FOLDER_ID = row.AsInteger(d.at[dFolder]);
        doc.DocumentName = row.AsString(d.at[dName]);
        doc.OriginalName = row.AsString(d.at[dOriginal]);
        doc.Description = row.AsString(d.at[dDescription]);
        doc.FileType = row.AsString(d.at[dType]);
        doc.TimeAdded = DateTimeFromString(row.AsString(d.at[dAdded]));
        doc.TimeChanged = DateTimeFromString(row.AsString(d.at[dChanged]));
        doc.Encrypted = row.AsBoolean(d.at[dEncrypted]);
        doc.Compressed = row.AsBoolean(d.at[dCompressed]);
        doc.History = row.AsBoolean(d.at[dHistory]);
        doc.Link = row.AsBoolean(d.at[dLink]);
        Rows.push_back({std::move(doc), {}});
        DocumentListEntry& entry = Rows.back();
        if (!entry.Document.History)
            return;  // versions that are still stored stay hidden

        auto found = versionsOf.find(row.AsLargeInt(d.at[dId]));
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
