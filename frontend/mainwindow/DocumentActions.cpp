#include "frontend/mainwindow/MainForm.h"

#include "frontend/look/FileDialogPlaces.h"
#include "frontend/mainwindow/DialogDrivers.h"
#include "frontend/operations/OperationFence.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentExport.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <QFileDialog>

// The actions on the selected rows of the document list, and the watch-list button.

namespace borvik {

namespace {

const char kQ = '"';

// The stored file of a row: a document's body, or a history version's file
// (whose row id is a DOCUMENT_HISTORY id).
std::string StoredFileOf(const TVTFileItem& row, int level)
{
    return level > 0 ? GetCabinetFileName(row.ID, row.Version) : GetCabinetFileName(row.ID, 0);
}

// The path the user chose in the save dialog, which starts with the file name of
// `original` in that file's directory; nothing on Cancel.
std::optional<std::string> AskSavePath(QWidget* parent, const std::string& original)
{
    const std::string name = FileNameOf(original);
    const std::string directory = original.substr(0, original.size() - name.size());
    QFileDialog SaveDialog1(parent);
    SaveDialog1.setObjectName("SaveDialog1");
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setFileMode(QFileDialog::AnyFile);
    // The action asks about an existing file itself.
    SaveDialog1.setOption(QFileDialog::DontConfirmOverwrite, true);
    SaveDialog1.setDirectory(FileDialogStart(directory));
    SaveDialog1.selectFile(QString::fromStdString(name));
    if (SaveDialog1.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = SaveDialog1.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first().toStdString();
}

}  // namespace

void TMainForm::actOpenDocumentExecute()
{
    const std::vector<SelectedFileRow> rows = SelectedFileRows();
    if (rows.size() != 1)
        return;
    CheckOutFile(rows.front().Item.ID, rows.front().Level);
}

void TMainForm::actDocumentPropertiesExecute()
{
    const std::optional<SelectedFileRow> first = FirstSelectedFileRow();
    if (!first)
        return;
    EditDocument(Shared().Connection, *this, first->Item.ID, "");
    // The details box and the actions follow the edited row.
    RefreshFileDetails();
}

void TMainForm::btnDocumentPropertiesClick()
{
    actDocumentPropertiesExecute();
}

void TMainForm::actRemoveDocumentExecute()
{
    const std::vector<SelectedFileRow> rows = SelectedFileRows();
    if (rows.empty())
        return;
    const bool confirmed =
        rows.size() > 1
            ? Confirm("Remove multiple documents",
                      "You have selected more than one document; if you continue, all selected documents will be "
                      "removed from the archive. Are you SURE you want to remove selected documents from the archive?")
            : Confirm("Remove document", std::string("Are you SURE you want to remove document ") + kQ +
                                             rows.front().Item.DocumentName + kQ + " from the archive?");
    if (!confirmed)
        return;
    OperationFence operation;
    for (const SelectedFileRow& row : rows)
        (void)RemoveDocument(row.Item.ID, row.Item.Version);
    ReloadDocuments();
}

void TMainForm::actRestoreOriginalFileExecute()
{
    const std::vector<SelectedFileRow> rows = SelectedFileRows();
    if (rows.size() != 1)
        return;
    const TVTFileItem r = rows.front().Item;
    // Only a document taken into the cabinet has a body to give back.
    if (rows.front().Level != 0 || r.Link)
        return;
    if (!Confirm("Restore original file",
                 std::string("Restore ") + kQ + r.DocumentName + kQ + " to its original location?"))
        return;
    if (FileExists(r.OriginalName) &&
        !Confirm("Ooops!", std::string("The file named ") + kQ + r.DocumentName + kQ +
                               " already exists at the original location. Overwrite?"))
        return;
    OperationFence operation;
    WriteStoredFileOut(GetCabinetFileName(r.ID, 0), r.OriginalName, r.Compressed, r.Encrypted, r.DocumentName);
}

void TMainForm::actSaveAsExecute()
{
    const std::vector<SelectedFileRow> rows = SelectedFileRows();
    if (rows.size() != 1)
        return;
    const SelectedFileRow r = rows.front();
    if (r.Item.Link)  // a linked document has no stored copy: its file is where it lies
        return;
    const std::optional<std::string> target = AskSavePath(this, r.Item.OriginalName);
    if (!target)
        return;
    if (FileExists(*target) && !Confirm("Ooops!", "The file already exists - overwrite?"))
        return;
    OperationFence operation;
    // A version row carries its own history row's flags.
    WriteStoredFileOut(StoredFileOf(r.Item, r.Level), *target, r.Item.Compressed, r.Item.Encrypted,
                       r.Item.DocumentName);
}

void TMainForm::btnWatchListClick()
{
    if (GetIntegerField(Shared().Connection, "select count(*) from watchlist") == 0) {
        UI().ShowNotice("No files are being watched.");
        return;
    }
    CheckWatchedFiles();
}

}  // namespace borvik
