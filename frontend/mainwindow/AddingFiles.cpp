#include "frontend/mainwindow/MainForm.h"

#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "frontend/look/FileDialogPlaces.h"
#include "frontend/mainwindow/DialogDrivers.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/operations/OperationFence.h"
#include "platform/FileState.h"
#include "store/AddedFileNames.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/StoredSource.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

// Adding documents to the selected folder: one through the document dialog,
// several chosen in a file dialog, and files dropped onto the window.

namespace borvik {

namespace {

using DocumentNaming = std::string (*)(const std::string& path);

// The files chosen in the open dialog, in the order it gives them; none on Cancel.
std::vector<std::string> AskFilesToAdd(QWidget* parent)
{
    QFileDialog OpenDialog1(parent);
    OpenDialog1.setObjectName("OpenDialog1");
    OpenDialog1.setWindowTitle("Select file(s)");
    OpenDialog1.setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1.setDirectory(FileDialogStart({}));
    std::vector<std::string> paths;
    if (OpenDialog1.exec() != QDialog::Accepted)
        return paths;
    for (const QString& chosen : OpenDialog1.selectedFiles())
        paths.push_back(chosen.toStdString());
    return paths;
}

// The local files of a drag from the desktop, in the order given.
std::vector<std::string> DroppedPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

// Files from the desktop are taken as copies; anything else is left alone.
void AcceptFiles(QDragMoveEvent& event)
{
    if (DroppedPaths(event.mimeData()).empty()) {
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

// The folder new documents go to: the selected one, else the root, which is
// selected first so that the list shows where they went.
std::optional<FolderRecord> FolderForAdding(TMainForm& form)
{
    if (!form.SelectedFolderNode())
        (void)form.SelectFolderByID(0);
    return form.SelectedFolder();
}

// Asks for the options of several files and adds each of them to `folder`,
// named by `naming`; then reloads the list, also after Cancel.
void AddSeveralFiles(TMainForm& form, const FolderRecord& folder, const std::vector<std::string>& paths,
                            DocumentNaming naming)
{
    const std::optional<AddMultipleOptions> options =
        AskAddMultipleFiles(paths, folder.FCompress, folder.FEncrypt, folder.FHistory);
    if (options) {
        OperationFence operation;
        for (const std::string& path : paths) {
            FileState stored;
            const std::int32_t id = AddDocument(folder.FID, naming(path), path, 0, options->Encrypt,
                                                options->Compress, options->History, options->Link, &stored);
            if (id == -1)
                ShowError("Ouch...", "Could not add file \"" + path + "\" to the cabinet. :-(");
            else if (DeleteSourceAfterAdding(*options, id))
                (void)DeleteStoredSource(path, stored);
        }
    }
    form.ReloadDocuments();
}

}  // namespace

void TMainForm::actAddNewDocumentExecute()
{
    AddNewDocument();
}

void TMainForm::AddNewDocument()
{
    EditDocument(Shared().Connection, *this, -1, "");
    ReloadDocuments();
}

void TMainForm::actAddMultipleDocumentsExecute()
{
    const std::optional<FolderRecord> folder = FolderForAdding(*this);
    if (!folder)
        return;
    const std::vector<std::string> paths = AskFilesToAdd(this);
    if (paths.empty())
        return;
    AddSeveralFiles(*this, *folder, paths, &NameWithoutLastExtension);
}

void TMainForm::FormDropFiles(const std::vector<std::string>& FileNames)
{
    if (FileNames.empty())
        return;
    const std::optional<FolderRecord> folder = FolderForAdding(*this);
    if (!folder)
        return;
    if (FileNames.size() == 1) {
        EditDocument(Shared().Connection, *this, -1, FileNames.front());
        ReloadDocuments();
        return;
    }
    AddSeveralFiles(*this, *folder, FileNames, &NameWithoutFirstExtensionMatch);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    AcceptFiles(*event);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event)
{
    AcceptFiles(*event);
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = DroppedPaths(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The dialogs run once the drop is over, so that the program the files
    // came from is not kept waiting for them, and never inside an operation
    // that began meanwhile. The window comes forward first: the user goes on
    // here, and here is where the focus returns after them.
    QTimer::singleShot(0, this, [this, paths] {
        WhenNoOperation(this, [this, paths] {
            raise();
            activateWindow();
            Guarded([&] { FormDropFiles(paths); });
        });
    });
}

}  // namespace borvik
