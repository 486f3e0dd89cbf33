#pragma once

#include "store/FolderTree.h"

#include "frontend/dialogs/RecordDialog.h"

#include <cstdint>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace borvik {

// Adds a folder under a parent or edits one: its name, description and the three
// options that new documents in it start with. Save checks and writes the row and
// closes with OK only once the write succeeded; Cancel writes nothing. Opened
// through EditFolder, which fills it and carries the result into the tree.
class TFolderForm : public RecordDialog {
    Q_OBJECT
public:
    TFolderForm();

    bool New = false;                     // adds a folder rather than editing ID
    SqliteConnection* DBConn = nullptr;   // every statement runs on it
    std::int32_t ID = -1;                 // the folder; for a new one set by Save
    std::int32_t ParentID = 0;

    QLabel* Label1 = nullptr;
    QLineEdit* eFolderName = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* mFolderDescription = nullptr;
    QCheckBox* cbCompress = nullptr;
    QCheckBox* cbEncrypt = nullptr;
    QCheckBox* cbHistory = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // Save
    QPushButton* BitBtn2 = nullptr;  // Cancel

    // The folder as the boxes and ID and ParentID hold it: what Save writes.
    [[nodiscard]] FolderRecord Values() const;

    void FormActivate() override;
    void BitBtn1Click();
};

}  // namespace borvik
