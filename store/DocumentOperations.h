#pragma once

#include "platform/FileState.h"

#include <cstdint>
#include <string>

namespace borvik {

// Adds FileName as a document named DocName to folder Folder; answers the new
// id, or -1 when the row or the body could not be stored (nothing is left behind).
// The body is stored before the row is inserted (see AddDocumentWithRow).
// `StoredSource`, when given, receives the state of FileName that was stored,
// for DeleteStoredSource (StoredSource.h).
[[nodiscard]] std::int32_t AddDocument(std::int32_t Folder, const std::string& DocName, const std::string& FileName,
                                       std::int32_t Category, bool Encrypted, bool Compressed, bool History,
                                       bool Link, FileState* StoredSource = nullptr);

enum class NewDocumentStep { Done, StoringFailed, InsertFailed };
struct NewDocumentOutcome { NewDocumentStep Step; std::string Error; };  // Error: the storing's or the database's text
// Stores FileName as the body of document Id in Folder (nothing is stored for a link), then runs InsertStatement;
// a failed insert removes the body again; DeleteSource deletes FileName only once body and row are durable
// (never for a link), and only while it is still the file that was stored (DeleteStoredSource). On any failure
// nothing of the new document remains, and nothing of another: an id that a DOCUMENT row holds is refused
// (InsertFailed) before anything is stored, and again (StoringFailed) should a row take it while the body is
// written; a body that a row names is never taken back. On Done `StoredSource`, when given, receives the state of
// FileName that was stored.
[[nodiscard]] NewDocumentOutcome AddDocumentWithRow(std::int32_t Folder, std::int32_t Id, const std::string& FileName,
    bool Encrypted, bool Compressed, bool Link, bool DeleteSource, const std::string& InsertStatement,
    FileState* StoredSource = nullptr);

// The check-in: FileName becomes the new content of document DocID in folder
// FolderID, the previous content becoming a history version when the document
// keeps history. Answers true when the new content is stored (a link: when its
// date is updated). On false the file FileName is left for the caller.
// A version file is complete on the disk before its row is inserted, and the
// row's DATE_CHANGED changes only once the new body is in place. A source that
// is no regular file, or that changes while it is stored, is refused (false)
// with the previous body, the versions and FileName as they were; a version
// file that a row names is never written over nor taken back.
[[nodiscard]] bool UpdateDocument(std::int32_t FolderID, std::int32_t DocID, const std::string& FileName);

// Moves document DocID from Source_Folder, which must be the folder that holds
// it, to Destination_Folder: copies the body and every version file to the
// destination's directory, changes the row's FOLDER_ID, then deletes the
// sources (never a file that is also a destination). A link changes only its
// row. Answers false, with the row and every file where they were, when the
// document is not in Source_Folder or a copy or the row change fails.
[[nodiscard]] bool MoveDocument(std::int32_t DocID, std::int32_t Source_Folder, std::int32_t Destination_Folder);

// Version 0: the whole document with its versions, rows and files. Version above
// 0: the one history version whose DOCUMENT_HISTORY id is DocID. The rows go
// first, the files only once no row names them; a statement that fails is
// reported and ends the removal with no file deleted. Answers true.
bool RemoveDocument(std::int32_t DocID, std::int32_t Version);

// Deletes the folder's row and its directory when that is empty.
void RemoveFolder(std::int32_t Folder);

// Deletes every WATCHLIST row of the document.
void RemoveFileFromWatchListTable(std::int32_t File_ID);

// Deletes stale working copies from the watch directory and the system
// temporary directory, after the temporaries of writes cut off before this
// run began (RemoveInterruptedTemporaries) and after carrying answered copies
// saved again to the review (CarryAnsweredCopies). Only the program's own
// copies go: files of exactly a working copy's name form, whatever their id,
// that are exactly a copy as the program made it (WorkingCopyRecords.h);
// never a file that a WATCHLIST row or a document's path names, paths
// compared as real paths. Database errors reach the caller.
void CleanupTempFiles();

// Hands the file to the desktop's default application; reports nothing.
void OpenExternalFile(const std::string& FileName);

}  // namespace borvik
