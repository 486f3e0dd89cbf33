#include "frontend/mainwindow/DialogDrivers.h"

#include "frontend/dialogs/DocumentForm.h"
#include "frontend/dialogs/FolderForm.h"
#include "frontend/mainwindow/MainForm.h"
#include "frontend/tree/FolderTreeModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace borvik {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Quoted(const std::string& text)
{
    return "\"" + Q(text) + "\"";
}

bool IsSelectedDocument(const TMainForm& Window, std::int32_t DocID)
{
    const std::vector<SelectedFileRow> rows = Window.SelectedFileRows();
    return std::any_of(rows.begin(), rows.end(),
                       [DocID](const SelectedFileRow& row) { return row.Level == 0 && row.Item.ID == DocID; });
}

}  // namespace

void EditFolder(SqliteConnection& Conn, TMainForm& Window, std::int32_t Node_ID, std::int32_t Parent_ID)
{
    const bool isNew = Node_ID < 0;
    // The callers take their arguments from the selected folder; should none be
    // selected, the folder the arguments name stands in.
    const TFolderTreeNode* S = Window.SelectedFolderNode();
    if (!S)
        S = Window.FindNodeByID(isNew ? Parent_ID : Node_ID);
    if (!S)
        return;
    // Kept by id: nothing may use the node across the dialog's event loop.
    const std::int32_t selectedID = S->FID;

    TFolderForm form;
    form.New = isNew;
    form.ID = Node_ID;
    form.DBConn = &Conn;
    form.ParentID = Parent_ID;
    if (isNew) {
        form.setWindowTitle("Add New Folder in " + Quoted(S->FName));
        form.eFolderName->setText("Enter Folder Name");
        form.mFolderDescription->clear();
    } else {
        form.setWindowTitle("Edit Folder Properties");
        form.eFolderName->setText(Q(S->FName));
        form.mFolderDescription->setPlainText(Q(S->FDescription));
    }
    // A subfolder starts with its parent's options.
    form.cbCompress->setChecked(S->FCompress);
    form.cbEncrypt->setChecked(S->FEncrypt);
    form.cbHistory->setChecked(S->FHistory);
    if (form.exec() != QDialog::Accepted)
        return;

    // What Save has just written.
    const FolderRecord values = form.Values();

    TFolderTreeNode* N = nullptr;
    if (TFolderTreeNode* node = Window.FindNodeByID(selectedID)) {
        if (isNew) {
            N = &Window.AddFolderNode(*node, values);
        } else {
            Window.UpdateFolderNode(*node, values);
            N = node;
        }
    } else {
        // The tree changed under the dialog: the database holds the folder, so read the tree again.
        Window.LoadTree();
        N = Window.FindNodeByID(values.FID);
        if (!N)
            return;
    }
    Window.SelectFolderNode(N);
    // Once more in any case: the list, the node's count and the folder details follow the new values.
    Window.tvCabinetChange(N);
}

void EditDocument(SqliteConnection& Conn, TMainForm& Window, std::int32_t Doc_ID, const std::string& FileName)
{
    const bool isNew = Doc_ID < 0;
    TDocumentForm form;
    form.New = isNew;
    form.ID = Doc_ID;
    form.DBConn = &Conn;

    if (!Window.SelectedFolderNode() && Window.FolderModel->Root())
        Window.SelectFolderNode(Window.FolderModel->Root());
    const TFolderTreeNode* F = Window.SelectedFolderNode();
    if (!F)
        return;
    form.FOLDER_ID = F->FID;

    if (isNew) {
        form.setWindowTitle("Add New Document in " + Quoted(F->FName));
        if (!FileName.empty()) {
            form.eOriginalFile->setText(Q(FileName));
            form.ParseFileData();
        }
        form.cbCompress->setChecked(F->FCompress);
        form.cbEncrypt->setChecked(F->FEncrypt);
        form.cbHistory->setChecked(F->FHistory);
        form.cbDeleteOriginal->setChecked(false);
    } else {
        // The edited document's row, a copy: the list may be reloaded while the dialog is up.
        const std::optional<TVTFileItem> R = Window.FindFileRow(Doc_ID, 0);
        if (!R)
            return;
        form.setWindowTitle("Edit Document Properties");
        form.cbLink->setChecked(R->Link);  // a link clears and locks the option boxes
        form.eDocumentName->setText(Q(R->DocumentName));
        form.eOriginalFile->setText(Q(R->OriginalName));
        form.mFolderDescription->setPlainText(Q(R->Description));
        form.eDocumentType->setText(Q(R->FileType));
        form.cbCompress->setChecked(R->Compressed);
        form.cbEncrypt->setChecked(R->Encrypted);
        form.cbHistory->setChecked(R->History);
        form.cbDeleteOriginal->setChecked(false);
        form.btnSelectFile->hide();
        form.cbDeleteOriginal->hide();
        form.imgDeleteOriginal->hide();
    }
    if (form.exec() != QDialog::Accepted)
        return;

    const auto fill = [&form](TVTFileItem& item) {
        item.ID = form.ID;
        item.DocumentName = form.eDocumentName->text().toStdString();
        item.Description = form.mFolderDescription->toPlainText().toStdString();
        item.OriginalName = form.eOriginalFile->text().toStdString();
        item.Compressed = form.cbCompress->isChecked();
        item.Encrypted = form.cbEncrypt->isChecked();
        item.History = form.cbHistory->isChecked();
        item.ImageIndex = 0;
    };
    if (isNew) {
        // The rest of the row (folder, type, times, link) comes with the next reload.
        TVTFileItem item;
        fill(item);
        Window.AddFileRow(item);
        return;
    }
    // Found again by id: a reload meanwhile has replaced every row, and its values
    // (a newer change date, say) are kept apart from what the dialog edits.
    std::optional<TVTFileItem> current = Window.FindFileRow(form.ID, 0);
    if (!current)
        return;
    fill(*current);
    (void)Window.UpdateFileRow(form.ID, *current);
    if (!IsSelectedDocument(Window, form.ID))
        (void)Window.SelectFileRow(form.ID, 0);
}

}  // namespace borvik
