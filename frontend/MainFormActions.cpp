#include "frontend/MainForm.h"

#include <QAction>

// The main window's fourteen actions with their captions and hints. What they
// do, and the menus and tool buttons that show them, are wired elsewhere; which
// of them are enabled is decided by the folder tree and the document list.

namespace borvik {

namespace {

struct ActionSpec {
    QAction* TMainForm::*member;
    const char* name;
    const char* caption;  // empty: shown only with the captions of its menu items
    const char* hint;     // empty: none
    bool enabledAtStart;
};

const ActionSpec kActions[] = {
    {&TMainForm::actOpenDocument, "actOpenDocument", "Open Document", "Open Document", false},
    {&TMainForm::actAddNewDocument, "actAddNewDocument", "Add Document to Archive", "Add a document", true},
    {&TMainForm::actAddMultipleDocuments, "actAddMultipleDocuments", "", "Add multiple documents", true},
    {&TMainForm::actDocumentProperties, "actDocumentProperties", "View/Edit Document Properties",
     "View/Edit Document Properties", false},
    {&TMainForm::actRemoveDocument, "actRemoveDocument", "Remove document", "Remove selected document", false},
    {&TMainForm::actRestoreOriginalFile, "actRestoreOriginalFile", "Restore Original File",
     "Restore document to original location", false},
    {&TMainForm::actSaveAs, "actSaveAs", "Save As...", "Extract document copy from archive (Save as)", false},
    {&TMainForm::actFindDocument, "actFindDocument", "", "Find document(s)", true},
    {&TMainForm::actNewSubfolder, "actNewSubfolder", "Add Subfolder", "Add a New Folder", true},
    // Off until a folder below the root is selected.
    {&TMainForm::actFolderProperties, "actFolderProperties", "Folder Properties",
     "View/edit selected folder properties", false},
    {&TMainForm::actRemoveFolder, "actRemoveFolder", "Remove Folder", "Remove selected folder", false},
    {&TMainForm::actPreferences, "actPreferences", "Preferences", "Preferences", true},
    {&TMainForm::actAbout, "actAbout", "About Borvik", "", true},
    {&TMainForm::actWebPage, "actWebPage", "Online Help", "Go to Borvik Web Documentation", true},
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
        action->setEnabled(spec.enabledAtStart);
        this->*spec.member = action;
    }
}

}  // namespace borvik
