#pragma once

#include "store/FolderTree.h"

#include <cstdint>
#include <string>

// The statements the folder and document dialogs send, composed here so that
// their exact text can be checked without a window. Every text value is quoted
// with its single quotes doubled; flags are 1 or 0, ids decimal.

namespace borvik {

// How many other folders under ParentID carry exactly this name (the folder ID itself left out).
[[nodiscard]] std::string SameFolderNameCountSQL(std::int32_t ParentID, const std::string& Name, std::int32_t ID);
// The new folder's row, and the edited folder's values (FID names the row).
[[nodiscard]] std::string InsertFolderSQL(const FolderRecord& Folder);
[[nodiscard]] std::string UpdateFolderSQL(const FolderRecord& Folder);

// What the document dialog writes.
struct DocumentDialogValues {
    std::int32_t ID = 0;
    std::int32_t FOLDER_ID = 0;
    std::string Name;
    std::string OriginalName;  // the source path, or the linked file
    std::string Description;
    std::string Type;          // the extension with its dot
    std::string Category;      // written as a quoted text
    bool Encrypted = false;
    bool Compressed = false;
    bool History = false;
    bool Link = false;
};

// The new document's row, added and changed at Now (14-digit local time).
[[nodiscard]] std::string InsertDocumentSQL(const DocumentDialogValues& Document, const std::string& Now);
// The edited document's name, description and flags; its path, type and dates stay.
[[nodiscard]] std::string UpdateDocumentSQL(const DocumentDialogValues& Document);

}  // namespace borvik
