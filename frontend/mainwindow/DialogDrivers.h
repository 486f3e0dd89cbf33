#pragma once

#include "platform/Sqlite.h"

#include <cstdint>
#include <string>

namespace borvik {

class TMainForm;

// The only ways the folder and document dialogs are opened. Each runs its dialog
// modally and, once the dialog's Save has written the database, carries the
// result into the main window's folder tree or document list. A cancelled dialog
// changes neither. Conn is the run's connection, Window the main window that
// holds the tree and the list.

// Node_ID below 0: a new folder under the selected folder (Parent_ID, its id),
// starting with its options. Otherwise the selected folder Node_ID, whose parent is
// Parent_ID. On OK the node is added or updated, selected, and its documents listed.
void EditFolder(SqliteConnection& Conn, TMainForm& Window, std::int32_t Node_ID, std::int32_t Parent_ID);

// Doc_ID below 0: a new document in the selected folder (the root is selected
// first when none is), from the file FileName when that is not empty, starting with
// the folder's options. Otherwise the listed document Doc_ID. On OK the new row is
// added at the end of the list, or the edited row (found again by its id, whatever
// reloaded the list meanwhile) takes the dialog's values; either is then selected.
void EditDocument(SqliteConnection& Conn, TMainForm& Window, std::int32_t Doc_ID, const std::string& FileName);

}  // namespace borvik
