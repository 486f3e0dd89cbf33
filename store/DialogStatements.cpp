/*
 * Composes each dialog statement as plain text from the record's fields, passing every text value
 * through SafeString.
 */
#include "store/DialogStatements.h"

#include "store/Database.h"

namespace borvik {

namespace {

std::string Flag(bool value)
{
    // Flags go in as the digit 1 or 0, matching the INT flag columns.
    return value ? "1" : "0";
}

std::string Number(std::int32_t value)
{
    return std::to_string(value);
}

}  // namespace

std::string SameFolderNameCountSQL(std::int32_t ParentID, const std::string& Name, std::int32_t ID)
{
    // For example, ParentID 3, Name it's and ID 7 give: select count(*) from folder where
    // parent_id=3 and name='it''s' and id<>7.
    return "select count(*) from folder where parent_id=" + Number(ParentID) + " and name='" + SafeString(Name) +
           "' and id<>" + Number(ID);
}

std::string InsertFolderSQL(const FolderRecord& Folder)
{
    // Every FOLDER column the schema creates gets a value here; none is left to its DEFAULT.
    return "INSERT INTO FOLDER (ID, NAME, DESCRIPTION, PARENT_ID, ENCRYPT, COMPRESS, HISTORY)  VALUES (" +
           Number(Folder.FID) + ", '" + SafeString(Folder.FName) + "', '" + SafeString(Folder.FDescription) + "', " +
           Number(Folder.FParent_ID) + ", " + Flag(Folder.FEncrypt) + ", " + Flag(Folder.FCompress) + ", " +
           Flag(Folder.FHistory) + ")";
}

std::string UpdateFolderSQL(const FolderRecord& Folder)
{
    // The pieces meet with their blanks as they are: two blanks after SET and between the columns.
    return std::string(" UPDATE FOLDER SET  NAME = '") + SafeString(Folder.FName) + "', " + " PARENT_ID = " +
           Number(Folder.FParent_ID) + ", " + " DESCRIPTION = '" + SafeString(Folder.FDescription) + "', " +
           " ENCRYPT = " + Flag(Folder.FEncrypt) + ", " + " COMPRESS = " + Flag(Folder.FCompress) + ", " +
           " HISTORY = " + Flag(Folder.FHistory) + " WHERE ID=" + Number(Folder.FID);
}

std::string InsertDocumentSQL(const DocumentDialogValues& Document, const std::string& Now)
{
    // Now goes in between quotes without SafeString, as both DATE_ADDED and DATE_CHANGED; Category
    // is written as quoted text, not as a number.
    return "INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME, ORIGINAL_NAME, DESCRIPTION, TYPE, DATE_ADDED, DATE_CHANGED, "
           "CATEGORY, ENCRYPTED, COMPRESSED, HISTORY, LINK)  VALUES (" +
           Number(Document.ID) + ", " + Number(Document.FOLDER_ID) + ", '" + SafeString(Document.Name) + "', '" +
           SafeString(Document.OriginalName) + "', '" + SafeString(Document.Description) + "', '" +
           SafeString(Document.Type) + "', '" + Now + "', '" + Now + "', '" + SafeString(Document.Category) + "', " +
           Flag(Document.Encrypted) + ", " + Flag(Document.Compressed) + ", " + Flag(Document.History) + ", " +
           Flag(Document.Link) + ")";
}

std::string UpdateDocumentSQL(const DocumentDialogValues& Document)
{
    // FOLDER_ID, ORIGINAL_NAME, TYPE, CATEGORY and both dates are absent from the SET list, so
    // they keep their stored values.
    return std::string(" UPDATE DOCUMENT SET  NAME = '") + SafeString(Document.Name) + "', " + " DESCRIPTION = '" +
           SafeString(Document.Description) + "', " + " ENCRYPTED = " + Flag(Document.Encrypted) + ", " +
           " COMPRESSED = " + Flag(Document.Compressed) + ", " + " LINK = " + Flag(Document.Link) + ", " +
           " HISTORY = " + Flag(Document.History) + " WHERE ID=" + Number(Document.ID);
}

}  // namespace borvik
