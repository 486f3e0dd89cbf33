#pragma once

#include "platform/LocalTime.h"
#include "platform/Sqlite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace borvik {

// The record of one row of the document list. A document row (level 0) has
// Version 0 and a DOCUMENT id; a history-version row (level 1) has the
// version number and a DOCUMENT_HISTORY id, never a document id.
struct TVTFileItem {
    std::int32_t ID = 0;
    std::int32_t FOLDER_ID = 0;
    std::string DocumentName;  // a version: the history row's NAME + " (" + VERSION_ID + ")"
    std::string OriginalName;  // the source file, or the linked file (a version: its document's)
    std::string Description;
    std::string FileType;      // the extension with its dot
    std::int32_t Category = 0;
    DateTimeDays TimeAdded = 0;
    DateTimeDays TimeChanged = 0;
    bool Encrypted = false;
    bool Compressed = false;
    bool History = false;      // always false for a version
    bool Link = false;         // a version carries its document's
    std::int32_t ImageIndex = 0;
    std::int32_t Version = 0;
};

// A document with the version rows listed under it, newest first.
struct DocumentListEntry {
    TVTFileItem Document;
    std::vector<TVTFileItem> Versions;
};

// The statement of the list's document query, parameter id.
extern const char* const kFolderDocumentsSQL;

// The documents of a folder ordered by the upper-case form of their names, each
// with its versions (newest first) when it keeps history. Appends to `Rows` as it
// goes: a stored date that is not a valid 14-digit time, or a database error,
// raises with the rows before it already appended.
void ReadFolderDocuments(SqliteConnection& Conn, std::int32_t FolderID, std::vector<DocumentListEntry>& Rows);

}  // namespace borvik
