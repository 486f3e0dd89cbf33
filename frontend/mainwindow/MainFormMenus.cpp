/*
 * Turns the fourteen actions into working commands. Each action's trigger runs its handler under
 * Guarded, and the actions are placed into the four main menus, the two popup menus and the two
 * tool bars. It needs the actions from BuildActions, the menus from BuildMenus, and the tool bars,
 * tree and list from BuildLayout; the constructor calls all three before WireActions. An item with
 * its own caption or hint mirrors its action's enabled state and triggers the action, so the tree
 * and list only ever switch the actions themselves.
 */
#include "frontend/mainwindow/MainForm.h"

#include "frontend/list/DocumentListView.h"
#include "frontend/look/ActionPictures.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/tree/FolderTreeView.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QToolButton>

// The main menu, the two popup menus and the two tool bars that show the
// fourteen actions, and the handler each action runs.

namespace borvik {

namespace {

// A 36-pixel button plus the tool bar's 2-pixel margins on each side fills its 40-pixel height,
// leaving 6 pixels around a 24-pixel icon.
constexpr int kToolButtonSide = 36;
constexpr int kToolIconSide = 24;

// A menu item with a caption (and hint) of its own for an action that is shown
// differently elsewhere: it follows the action's enabled state and runs it.
QAction* ItemFor(QAction* action, const char* name, const char* caption, const char* hint, QObject* parent)
{
    auto* item = new QAction(action->icon(), QString::fromUtf8(caption), parent);
    item->setObjectName(name);
    item->setToolTip(QString::fromUtf8(hint));
    item->setStatusTip(QString::fromUtf8(hint));
    item->setEnabled(action->isEnabled());
    // Keeps the item in step whenever the tree or list enables or disables the action.
    QObject::connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
    // Triggering the action also runs its guarded handler, so the item needs no handler of its
    // own.
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    return item;
}

QToolButton* NewToolButton(QWidget* bar, const char* name)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setAutoRaise(true);  // flat until the pointer is over it
    button->setFixedSize(kToolButtonSide, kToolButtonSide);
    button->setIconSize(QSize(kToolIconSide, kToolIconSide));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::NoFocus);
    // Before the stretch that keeps the row to the left.
    auto* row = static_cast<QBoxLayout*>(bar->layout());
    // For example, an empty bar has only the stretch (count 1), so the first button goes in at 0;
    // with two buttons (count 3) the next goes in at 2, so buttons appear left to right in
    // creation order.
    row->insertWidget(row->count() - 1, button);
    return button;
}

QToolButton* NewToolButton(QWidget* bar, const char* name, QAction* action)
{
    QToolButton* button = NewToolButton(bar, name);
    // The button takes its icon, tooltip and enabled state from the action and triggers it when
    // clicked.
    button->setDefaultAction(action);
    return button;
}

QAction* Separator(QMenu* menu, const char* name = nullptr)
{
    QAction* line = menu->addSeparator();
    if (name)
        line->setObjectName(name);
    return line;
}

}  // namespace

void TMainForm::WireActions()
{
    const std::pair<QAction*, void (TMainForm::*)()> handlers[] = {
        {actOpenDocument, &TMainForm::actOpenDocumentExecute},
        {actAddNewDocument, &TMainForm::actAddNewDocumentExecute},
        {actAddMultipleDocuments, &TMainForm::actAddMultipleDocumentsExecute},
        {actDocumentProperties, &TMainForm::actDocumentPropertiesExecute},
        {actRemoveDocument, &TMainForm::actRemoveDocumentExecute},
        {actRestoreOriginalFile, &TMainForm::actRestoreOriginalFileExecute},
        {actSaveAs, &TMainForm::actSaveAsExecute},
        {actFindDocument, &TMainForm::actFindDocumentExecute},
        {actNewSubfolder, &TMainForm::actNewSubfolderExecute},
        {actFolderProperties, &TMainForm::actFolderPropertiesExecute},
        {actRemoveFolder, &TMainForm::actRemoveFolderExecute},
        {actPreferences, &TMainForm::actPreferencesExecute},
        {actAbout, &TMainForm::actAboutExecute},
        {actWebPage, &TMainForm::actWebPageExecute},
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });

    // The main menu.
    MenuItem32->addAction(actAbout);
    Separator(MenuItem32, "mnuBorvikSeparator");
    MenuItem32->addAction(actPreferences);

    mnuFolder->addAction(actNewSubfolder);
    mnuFolder->addAction(actFolderProperties);
    Separator(mnuFolder);
    mnuFolder->addAction(actRemoveFolder);

    mnuDocument->addAction(actOpenDocument);
    mnuDocument->addAction(actDocumentProperties);
    Separator(mnuDocument);
    mnuDocument->addAction(
        ItemFor(actFindDocument, "mnuFindDocuments", "Find document(s)", "Find document(s)", mnuDocument));
    Separator(mnuDocument);
    mnuDocument->addAction(actAddNewDocument);
    mnuDocument->addAction(ItemFor(actAddMultipleDocuments, "mnuAddMultipleDocuments", "Add multiple documents",
                                   "Add multiple documents", mnuDocument));
    mnuDocument->addAction(ItemFor(actRemoveDocument, "mnuRemoveSelectedDocument", "Remove selected document",
                                   "Remove selected document", mnuDocument));
    mnuDocument->addAction(actRestoreOriginalFile);
    mnuDocument->addAction(actSaveAs);

    mnuHelp->addAction(actWebPage);

    // The folder tree's popup menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->addAction(actNewSubfolder);
    PopupMenu1->addAction(ItemFor(actFolderProperties, "mnuFolderProperties", "Folder Properties",
                                  "View/edit selected folder properties", PopupMenu1));
    Separator(PopupMenu1);
    PopupMenu1->addAction(actRemoveFolder);
    // With this policy the tree emits customContextMenuRequested with a point in its viewport,
    // which is why that point is mapped to the screen through viewport().
    tvCabinet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvCabinet, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(tvCabinet->viewport()->mapToGlobal(at)); });

    // The document list's popup menu; its first item is the default one.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu2->addAction(actOpenDocument);
    // A default menu action is drawn emphasized.
    PopupMenu2->setDefaultAction(actOpenDocument);
    // This item copies the properties action's look and enabled state but runs
    // btnDocumentPropertiesClick instead of the action's handler, so ItemFor cannot be used here.
    auto* properties = new QAction(actDocumentProperties->icon(), actDocumentProperties->text(), PopupMenu2);
    properties->setObjectName("mnuDocumentProperties");
    properties->setToolTip(actDocumentProperties->toolTip());
    properties->setEnabled(actDocumentProperties->isEnabled());
    connect(actDocumentProperties, &QAction::enabledChanged, properties, &QAction::setEnabled);
    connect(properties, &QAction::triggered, this, [this] { Guarded([this] { btnDocumentPropertiesClick(); }); });
    PopupMenu2->addAction(properties);
    Separator(PopupMenu2);
    PopupMenu2->addAction(actAddNewDocument);
    PopupMenu2->addAction(ItemFor(actAddMultipleDocuments, "mnuAddMultipleDocuments2", "Add Multiple Documents",
                                  "Add Multiple Documents", PopupMenu2));
    Separator(PopupMenu2);
    PopupMenu2->addAction(actRemoveDocument);
    Separator(PopupMenu2);
    PopupMenu2->addAction(actSaveAs);
    PopupMenu2->addAction(actRestoreOriginalFile);
    vtFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vtFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(vtFiles->viewport()->mapToGlobal(at)); });

    // The folder tool bar.
    btnNewFolder = NewToolButton(Panel2, "btnNewFolder", actNewSubfolder);
    btnFolderProperties = NewToolButton(Panel2, "btnFolderProperties", actFolderProperties);
    btnRemoveFolder = NewToolButton(Panel2, "btnRemoveFolder", actRemoveFolder);
    btnFolderProperties1 = NewToolButton(Panel2, "btnFolderProperties1", actPreferences);

    // The document tool bar.
    btnOpenDocument = NewToolButton(Panel3, "btnOpenDocument", actOpenDocument);
    btnNewDocument = NewToolButton(Panel3, "btnNewDocument", actAddNewDocument);
    btnNewMultiple = NewToolButton(Panel3, "btnNewMultiple", actAddMultipleDocuments);
    btnDocumentProperties = NewToolButton(Panel3, "btnDocumentProperties", actDocumentProperties);
    btnRemoveDocument = NewToolButton(Panel3, "btnRemoveDocument", actRemoveDocument);
    btnRestoreDocument = NewToolButton(Panel3, "btnRestoreDocument", actRestoreOriginalFile);
    btnSaveAs = NewToolButton(Panel3, "btnSaveAs", actSaveAs);
    // No action backs this button. Its icon, tooltip and click handler are set directly, and no
    // action's enabled state governs it.
    btnWatchList = NewToolButton(Panel3, "btnWatchList");
    btnWatchList->setIcon(ActionIcon(ActionPicture::WatchedFiles));
    btnWatchList->setToolTip("View tracked documents");
    connect(btnWatchList, &QToolButton::clicked, this, [this] { Guarded([this] { btnWatchListClick(); }); });
    btnSearch = NewToolButton(Panel3, "btnSearch", actFindDocument);

    // Files dropped from the desktop anywhere on the window.
    setAcceptDrops(true);
}

}  // namespace borvik
