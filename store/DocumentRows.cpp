#include "store/DocumentRows.h"

#include "store/Database.h"

#include <algorithm>
#include <cctype>
#include <functional>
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
    explicit Columns(const SqliteQuery& query) : query_(query) {}

    std::size_t operator()(const char* name) const
    {
        for (std::size_t i = 0; i < query_.FieldCount(); ++i)
            if (SameLetters(query_.FieldName(i), name))
                return i;
        // The message the case-insensitive lookup gives for a missing column.
        static_cast<const TKXSQLQuery&>(query_).FieldByName2(name);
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

    const SqliteQuery& query_;
};

}  // namespace

void ReadFolderDocuments(SqliteConnection& Conn, std::int32_t FolderID, std::vector<DocumentListEntry>& Rows)
{
    TKXSQLQuery qryFiles(Conn, kFolderDocumentsSQL, "qryFiles");
    qryFiles.SetParam("id", FolderID);
    qryFiles.Open();
    TKXSQLQuery qryHistory(Conn, kFolderVersionsSQL, "qryHistory");
    qryHistory.SetParam("id", FolderID);
    qryHistory.Open();

    // Each document's versions, newest (highest history id) first, by their place in the result.
    std::unordered_map<std::int64_t, std::vector<std::pair<std::int64_t, std::size_t>>> versionsOf;
    {
        const Columns column(qryHistory);
        const std::size_t docId = column("DOC_ID"), id = column("ID");
        std::size_t at = 0;
        for (qryHistory.First(); !qryHistory.Eof(); qryHistory.Next(), ++at)
            versionsOf[qryHistory.Field(docId).AsLargeInt()].emplace_back(qryHistory.Field(id).AsLargeInt(), at);
        for (auto& [doc, versions] : versionsOf)
            std::sort(versions.begin(), versions.end(), std::greater<>());
    }

    const Columns d(qryFiles);
    const std::size_t dId = d("ID"), dFolder = d("FOLDER_ID"), dName = d("NAME"), dOriginal = d("ORIGINAL_NAME"),
                      dDescription = d("DESCRIPTION"), dType = d("TYPE"), dAdded = d("DATE_ADDED"),
                      dChanged = d("DATE_CHANGED"), dEncrypted = d("ENCRYPTED"), dCompressed = d("COMPRESSED"),
                      dHistory = d("HISTORY"), dLink = d("LINK");
    const Columns h(qryHistory);
    const std::size_t hId = h("ID"), hVersion = h("VERSION_ID"), hName = h("NAME"), hDescription = h("DESCRIPTION"),
                      hType = h("TYPE"), hChanged = h("DATE_CHANGED"), hEncrypted = h("ENCRYPTED"),
                      hCompressed = h("COMPRESSED");

    Rows.reserve(Rows.size() + qryFiles.RecordCount());
    for (qryFiles.First(); !qryFiles.Eof(); qryFiles.Next()) {
        TVTFileItem doc;
        doc.ID = qryFiles.Field(dId).AsInteger();
        doc.FOLDER_ID = qryFiles.Field(dFolder).AsInteger();
        doc.DocumentName = qryFiles.TakeString(dName);
        doc.OriginalName = qryFiles.TakeString(dOriginal);
        doc.Description = qryFiles.TakeString(dDescription);
        doc.FileType = qryFiles.TakeString(dType);
        doc.TimeAdded = DateTimeFromString(qryFiles.Field(dAdded).AsString());
        doc.TimeChanged = DateTimeFromString(qryFiles.Field(dChanged).AsString());
        doc.Encrypted = qryFiles.Field(dEncrypted).AsBoolean();
        doc.Compressed = qryFiles.Field(dCompressed).AsBoolean();
        doc.History = qryFiles.Field(dHistory).AsBoolean();
        doc.Link = qryFiles.Field(dLink).AsBoolean();
        Rows.push_back({std::move(doc), {}});
        const TVTFileItem& listed = Rows.back().Document;
        if (!listed.History)
            continue;  // versions that are still stored stay hidden

        auto found = versionsOf.find(qryFiles.Field(dId).AsLargeInt());
        if (found == versionsOf.end())
            continue;
        Rows.back().Versions.reserve(found->second.size());
        for (const auto& version_at : found->second) {
            const std::size_t at = version_at.second;
            qryHistory.MoveTo(at);
            TVTFileItem version;
            version.ID = qryHistory.Field(hId).AsInteger();
            version.FOLDER_ID = listed.FOLDER_ID;
            version.Version = qryHistory.Field(hVersion).AsInteger();
            version.DocumentName =
                qryHistory.TakeString(hName) + " (" + std::to_string(version.Version) + ")";
            version.OriginalName = listed.OriginalName;
            version.Description = qryHistory.TakeString(hDescription);
            version.FileType = qryHistory.TakeString(hType);
            version.TimeAdded = DateTimeFromString(qryHistory.Field(hChanged).AsString());
            version.TimeChanged = version.TimeAdded;
            version.Encrypted = qryHistory.Field(hEncrypted).AsBoolean();
            version.Compressed = qryHistory.Field(hCompressed).AsBoolean();
            version.Link = listed.Link;
            Rows.back().Versions.push_back(std::move(version));
        }
    }
}

}  // namespace borvik
