#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/SharedState.h"

#include <stdexcept>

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

}  // namespace

std::int32_t AddDocument(std::int32_t Folder, const std::string& DocName, const std::string& FileName,
                         std::int32_t Category, bool Encrypted, bool Compressed, bool History, bool Link)
{
    SqliteConnection& conn = Shared().Connection;
    const std::int32_t Id = GetIntegerField(conn, "select coalesce(max(id),0)+1 from document");
    std::int32_t answer = -1;
    try {
        const std::string now = Now14();
        const std::string sql =
            "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ORIGINAL_NAME, TYPE, DATE_ADDED, DATE_CHANGED, CATEGORY, "
            "ENCRYPTED, COMPRESSED, HISTORY, LINK) VALUES ( " +
            std::to_string(Id) + ", " + std::to_string(Folder) + ", " + Quoted(DocName) + ", " + Quoted(FileName) +
            ", " + Quoted(ExtensionOf(FileName)) + ", '" + now + "', '" + now + "', " + std::to_string(Category) +
            ", " + Flag(Encrypted) + ", " + Flag(Compressed) + ", " + Flag(History) + ", " + Flag(Link) + ")";
        if (!DoSQL(conn, sql).empty())
            return answer;
        answer = Id;
        if (Link)
            return answer;  // a link has no body
        if (!CopyDocumentToFolder(Folder, Id, FileName, Encrypted, Compressed, false).empty()) {
            answer = -1;
            (void)DoSQL(conn, "delete from document where id=" + std::to_string(Id));
        }
    } catch (const std::exception&) {
        // The callers tell the user; the answer is what it was when the error came.
    }
    return answer;
}

}  // namespace borvik
