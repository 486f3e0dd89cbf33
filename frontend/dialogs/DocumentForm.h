#pragma once

#include "frontend/dialogs/RecordDialog.h"
#include "platform/Sqlite.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace borvik {

// Adds one document to a folder, taken into the cabinet or linked where it lies,
// or edits a document's name, description and history option. Save checks,
// stores the body (for a document taken in) and then writes the row, and closes
// with OK only once all of that succeeded; Cancel writes nothing. Opened through
// EditDocument, which fills it and carries the result into the document list.
class TDocumentForm : public RecordDialog {
    Q_OBJECT
public:
    TDocumentForm();

    bool New = false;                     // adds a document rather than editing ID
    SqliteConnection* DBConn = nullptr;   // every statement runs on it
    std::int32_t ID = -1;                 // the document; for a new one set by Save
    std::int32_t FOLDER_ID = 0;           // the folder selected when the dialog opened

    QLabel* Label1 = nullptr;
    QLineEdit* eDocumentName = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* eOriginalFile = nullptr;   // the source path; read-only
    QPushButton* btnSelectFile = nullptr;
    QCheckBox* cbLink = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* eDocumentType = nullptr;   // the extension with its dot; read-only
    QLabel* Label5 = nullptr;             // hidden, as is its box
    QLineEdit* eCategory = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* mFolderDescription = nullptr;
    QCheckBox* cbCompress = nullptr;
    QCheckBox* cbEncrypt = nullptr;
    QCheckBox* cbHistory = nullptr;
    QPushButton* BitBtn1 = nullptr;  // Save
    QPushButton* BitBtn2 = nullptr;  // Cancel
    QLabel* imgDeleteOriginal = nullptr;
    QCheckBox* cbDeleteOriginal = nullptr;

    void FormActivate() override;
    void btnSelectFileClick();
    // Fills the name (while it is blank) and the type from the path box.
    void ParseFileData();
    void cbLinkChange();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Checks and stores what the dialog holds, as one operation; answers
    // whether the dialog may close.
    [[nodiscard]] bool SaveDocument();
};

}  // namespace borvik
