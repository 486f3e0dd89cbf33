#include "frontend/mainwindow/MainForm.h"

#include "frontend/look/ActionPictures.h"

#include <QAction>

// The main window's fourteen actions with their captions, hints and pictures.
// What they do, and the menus and tool buttons that show them, are wired
// elsewhere; which of them are enabled is decided by the folder tree and the
// document list.

namespace borvik {

namespace {

struct ActionSpec {
    QAction* TMainForm::*member;
    const char* name;
    const char* caption;  // empty: shown only with the captions of its menu items
    const char* hint;     // empty: none
    ActionPicture picture;
    bool enabledAtStart;
};

const ActionSpec kActions[] = {
    {&TMainForm::actOpenDocument, "actOpenDocument", "Open Document", "Open Document", ActionPicture::OpenDocument,
     false},
    {&TMainForm::actAddNewDocument, "actAddNewDocument", "Add Document to Archive", "Add a document",
     ActionPicture::AddDocument, true},
    {&TMainForm::actAddMultipleDocuments, "actAddMultipleDocuments", "", "Add multiple documents",
     ActionPicture::AddDocuments, true},
    {&TMainForm::actDocumentProperties, "actDocumentProperties", "View/Edit Document Properties",
     "View/Edit Document Properties", ActionPicture::DocumentProperties, false},
    {&TMainForm::actRemoveDocument, "actRemoveDocument", "Remove document", "Remove selected document",
     ActionPicture::RemoveDocument, false},
    {&TMainForm::actRestoreOriginalFile, "actRestoreOriginalFile", "Restore Original File",
     "Restore document to original location", ActionPicture::RestoreDocument, false},
    {&TMainForm::actSaveAs, "actSaveAs", "Save As...", "Extract document copy from archive (Save as)",
     ActionPicture::SaveCopy, false},
    {&TMainForm::actFindDocument, "actFindDocument", "", "Find document(s)", ActionPicture::FindDocuments, true},
    {&TMainForm::actNewSubfolder, "actNewSubfolder", "Add Subfolder", "Add a New Folder", ActionPicture::NewFolder,
     true},
    // Off until a folder below the root is selected.
    {&TMainForm::actFolderProperties, "actFolderProperties", "Folder Properties",
     "View/edit selected folder properties", ActionPicture::FolderProperties, false},
    {&TMainForm::actRemoveFolder, "actRemoveFolder", "Remove Folder", "Remove selected folder",
     ActionPicture::RemoveFolder, false},
    {&TMainForm::actPreferences, "actPreferences", "Preferences", "Preferences", ActionPicture::Preferences, true},
    {&TMainForm::actAbout, "actAbout", "About Borvik", "", ActionPicture::About, true},
    {&TMainForm::actWebPage, "actWebPage", "Online Help", "Go to Borvik Web Documentation", ActionPicture::Help, true},
};

}  // namespace

void TMainForm::BuildActions()
{
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    for (const ActionSpec& spec : kActions) {
        auto* action = new QAction(QString::fromUtf8(spec.caption), ActionList1);
        action->setObjectName(spec.name);
        action->setToolTip(QString::fromUtf8(spec.hint));
        action->setStatusTip(QString::fromUtf8(spec.hint));
        action->setIcon(ActionIcon(spec.picture));
        action->setEnabled(spec.enabledAtStart);
        this->*spec.member = action;
    }
}

}  // namespace borvik
