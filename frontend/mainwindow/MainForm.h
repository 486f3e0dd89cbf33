#pragma once

#include "frontend/mainwindow/ExitStatus.h"
#include "platform/DirectoryLock.h"
#include "store/DocumentRows.h"
#include "store/FolderTree.h"
#include "store/WatchList.h"

#include <QIcon>
#include <QMainWindow>
#include <QModelIndex>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QSplitter;
class QTimer;
class QToolButton;
class QWidget;

namespace borvik {

class DocumentListModel;
class DocumentListView;
class FolderTreeModel;
class FolderTreeView;

// A selected row of the document list, copied out: it stays valid whatever
// reloads the list afterwards. Level 0 is a document, 1 a history version
// (whose Item.ID is then a DOCUMENT_HISTORY id).
struct SelectedFileRow {
    TVTFileItem Item;
    int Level = 0;
};

// The one main window. The run's shared state (connection, paths, configuration
// object) lives in the store's SharedState; the window holds the controls, the
// timer and the watch list, runs start-up and shut-down, and is the hub through
// which the folder tree, the document list and the actions reach each other.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window's controls; the start-up itself is FormCreate.
    TMainForm();
    ~TMainForm() override;

    // Runs FormCreate under the handler guard; an error that escapes it is
    // reported and ends the start-up like any other stop.
    void RunFormCreate();

    // Start-up: everything that happens before the user sees the cabinet.
    void FormCreate();
    [[nodiscard]] bool Configure();
    void SetupDatabase();
    void FormShow();
    void FormActivate();
    [[nodiscard]] bool FormCloseQuery();
    void FormClose();
    void Timer1Timer();

    // The review of working copies left from the last run; ends with the timer on.
    void CheckWatchedFiles();
    // The poll of the watched files on every tick.
    void CheckChangedFiles();
    // Opens a document (Level 0, ID a document id) or a history version (Level 1,
    // ID a DOCUMENT_HISTORY id) in the desktop's application; a document's file
    // is watched, a version's is not. A linked document's missing file, and a
    // document whose WATCHLIST row cannot be written, are reported and end the
    // action with a silent abort, nothing opened; other errors reach the caller.
    void CheckOutFile(std::int32_t ID, std::int32_t Level);
    // Watches the file and records its WATCHLIST row, unless that file of the
    // document is watched already. Answers the database's message when the row
    // could not be written; the file is then not watched.
    [[nodiscard]] std::string AddFileToWatchList(std::int32_t ID, const std::string& FileName);

    // ---- The folder tree (tvCabinet) ----
    // Builds the whole tree from FOLDER; no node is selected afterwards.
    void LoadTree();
    // The node of folder ID (the root for 0), or nullptr. Nodes live until their
    // folder is removed; keep an id, not a node, across anything that may remove one.
    [[nodiscard]] TFolderTreeNode* FindNodeByID(std::int32_t ID) const;
    // Selects the folder's node, which loads its documents (tvCabinetChange).
    // Answers false, and leaves the selection as it was, when no node has that id.
    bool SelectFolderByID(std::int32_t FolderID);
    // Selects `node` (nullptr clears the selection); tvCabinetChange runs when the selection changes.
    void SelectFolderNode(TFolderTreeNode* node);
    // The selected node, or nullptr when no folder is selected.
    [[nodiscard]] TFolderTreeNode* SelectedFolderNode() const;
    // A copy of the selected folder's values, or nothing when no folder is selected.
    [[nodiscard]] std::optional<FolderRecord> SelectedFolder() const;
    // The selected folder's id; 0 (the root) when none is selected.
    [[nodiscard]] std::int32_t SelectedFolderID() const;
    // Adds a node as the last child of `parent`, its text the name alone, and answers it.
    TFolderTreeNode& AddFolderNode(TFolderTreeNode& parent, const FolderRecord& values);
    // Gives `node` new values; its text becomes the name alone (a list reload adds the count).
    void UpdateFolderNode(TFolderTreeNode& node, const FolderRecord& values);
    // Deletes `node` with its subtree from the tree (not from the database). Select
    // another folder first: a removed selected node leaves no folder selected.
    void RemoveFolderNode(TFolderTreeNode& node);
    // The tree's selection change: loads the list for `Node`, fills the folder
    // details and sets the two folder actions. Also run by the folder dialog driver.
    void tvCabinetChange(TFolderTreeNode* Node);
    // Drag and drop onto the tree. Source is the tree (a folder) or the list
    // (document rows); `at` is a point of the tree's viewport.
    [[nodiscard]] bool tvCabinetDragOver(QObject* Source, const QPoint& at);
    void tvCabinetDragDrop(QObject* Source, const QPoint& at);

    // ---- The document list (vtFiles) ----
    // Rebuilds the list with the folder's documents, refreshes the selected
    // folder's count, hides the details and applies the stored column widths.
    void LoadDocuments(std::int32_t FolderID);
    // LoadDocuments for the selected folder; nothing when no folder is selected.
    void ReloadDocuments();
    // The selected rows in display order, copied.
    [[nodiscard]] std::vector<SelectedFileRow> SelectedFileRows() const;
    // The first selected row in display order, copied; nothing when none is selected.
    [[nodiscard]] std::optional<SelectedFileRow> FirstSelectedFileRow() const;
    // The row of document ID (Version 0) or of the history version whose
    // DOCUMENT_HISTORY id is ID (Version above 0), copied; nothing when not listed.
    [[nodiscard]] std::optional<TVTFileItem> FindFileRow(std::int32_t ID, std::int32_t Version) const;
    // Selects that row alone (expanding its document for a version) and answers
    // whether it was found; the selection change runs vtFilesChange.
    bool SelectFileRow(std::int32_t ID, std::int32_t Version);
    // Clears the list's selection.
    void ClearFileSelection();
    // Adds a document row at the end of the top level (no versions) and selects it alone.
    void AddFileRow(const TVTFileItem& Item);
    // Replaces the record of the document row (level 0) whose id is DocID; answers
    // false when it is not listed.
    bool UpdateFileRow(std::int32_t DocID, const TVTFileItem& Item);
    // Sets the five document actions and the details box for the list as it is:
    // what the list's selection change does with the first selected row.
    void RefreshFileDetails();
    // The list's selection change for the row `Node` (invalid: no row given).
    void vtFilesChange(const QModelIndex& Node);
    void vtFilesEnter();
    void vtFilesExit();
    void vtFilesDblClick();
    void vtFilesMouseDown(const QPoint& at);  // the right button, a point of the viewport
    void vtFilesAfterColumnWidthTracking(int Column);

    // ---- The actions, their menus and tool buttons, dropped files ----
    // Each handler copies what it needs of the selected folder or rows before
    // its first question or dialog: a poll may reload the list meanwhile.
    void actOpenDocumentExecute();
    void actAddNewDocumentExecute();
    void AddNewDocument();
    void actAddMultipleDocumentsExecute();
    void actDocumentPropertiesExecute();
    void btnDocumentPropertiesClick();  // the document popup's properties item
    void actRemoveDocumentExecute();
    void actRestoreOriginalFileExecute();
    void actSaveAsExecute();
    void actFindDocumentExecute();
    void actNewSubfolderExecute();
    void actFolderPropertiesExecute();
    void actRemoveFolderExecute();
    void actPreferencesExecute();
    void actAboutExecute();
    void actWebPageExecute();
    void btnWatchListClick();
    // Files dropped onto the window from the desktop (full paths, in the order
    // given), for the selected folder.
    void FormDropFiles(const std::vector<std::string>& FileNames);

    // Whether start-up has asked the application to end.
    [[nodiscard]] bool TerminateRequested() const { return terminateRequested_; }
    // The status the program ends with: why start-up stopped, or, after a run,
    // whether its close could store the settings.
    [[nodiscard]] ExitStatus ExitStatusOfRun() const { return exitStatus_; }

    // Shared so that a poll or review under way keeps the list it walks even
    // if the window closes while a long check-in lets events run.
    std::shared_ptr<TWatchList> WatchList;

    // Controls other parts of the program reach.
    QTimer* Timer1 = nullptr;
    QMenu* MenuItem32 = nullptr;
    QMenu* mnuFolder = nullptr;
    QMenu* mnuDocument = nullptr;
    QMenu* mnuHelp = nullptr;
    QWidget* LeftPanel = nullptr;   // folder tool bar, tree, details
    QWidget* Panel2 = nullptr;      // folder tool bar
    QSplitter* Splitter1 = nullptr;
    QWidget* RightPanel = nullptr;  // document tool bar, list, details
    QWidget* Panel3 = nullptr;      // document tool bar
    FolderTreeView* tvCabinet = nullptr;
    FolderTreeModel* FolderModel = nullptr;
    DocumentListView* vtFiles = nullptr;
    DocumentListModel* FileModel = nullptr;
    QGroupBox* gbFolderInfo = nullptr;
    QGroupBox* gbFileInfo = nullptr;
    QPlainTextEdit* mFolderInfo = nullptr;
    QPlainTextEdit* mFileDetails = nullptr;
    // The small document images: 0 document, 1 unused, 2 linked document, 3 history version.
    std::vector<QIcon> ilSmallDocs;

    // The fourteen actions (MainFormActions.cpp). Their handlers, menus and
    // tool buttons are wired elsewhere; the tree and the list set the enabled
    // state of the two folder and the five document actions.
    QObject* ActionList1 = nullptr;
    QAction* actOpenDocument = nullptr;
    QAction* actAddNewDocument = nullptr;
    QAction* actAddMultipleDocuments = nullptr;
    QAction* actDocumentProperties = nullptr;
    QAction* actRemoveDocument = nullptr;
    QAction* actRestoreOriginalFile = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actFindDocument = nullptr;
    QAction* actNewSubfolder = nullptr;
    QAction* actFolderProperties = nullptr;
    QAction* actRemoveFolder = nullptr;
    QAction* actPreferences = nullptr;
    QAction* actAbout = nullptr;
    QAction* actWebPage = nullptr;

    QMenu* PopupMenu1 = nullptr;  // the folder tree's
    QMenu* PopupMenu2 = nullptr;  // the document list's
    // The folder tool bar (Panel2), left to right.
    QToolButton* btnNewFolder = nullptr;
    QToolButton* btnFolderProperties = nullptr;
    QToolButton* btnRemoveFolder = nullptr;
    QToolButton* btnFolderProperties1 = nullptr;  // preferences
    // The document tool bar (Panel3), left to right.
    QToolButton* btnOpenDocument = nullptr;
    QToolButton* btnNewDocument = nullptr;
    QToolButton* btnNewMultiple = nullptr;
    QToolButton* btnDocumentProperties = nullptr;
    QToolButton* btnRemoveDocument = nullptr;
    QToolButton* btnRestoreDocument = nullptr;
    QToolButton* btnSaveAs = nullptr;
    QToolButton* btnWatchList = nullptr;
    QToolButton* btnSearch = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus();
    void BuildActions();
    // Menus, popup menus, tool buttons and handlers of the actions; file drops.
    void WireActions();
    void SetUpFolderTree();
    void SetUpDocumentList();
    // Start-up is over (CONTINUE false): no further step, no timer work and no
    // close sequence; the program ends with `why`.
    void RequestTerminate(ExitStatus why);
    // False when the configured database is missing and the user will not have a new one made.
    [[nodiscard]] bool CabinetFoundOrWanted();
    // Keeps a second program out of the cabinet directory (which must exist)
    // for the rest of the run. False, after the user has been told, when
    // another program works in it already; true at once when it is held.
    [[nodiscard]] bool HoldCabinet();
    // Makes the cabinet's database where there is none yet, whole or not at
    // all; when it cannot, tells the user and ends the start-up (silent abort).
    void MakeCabinetDatabaseIfMissing();
    // Tells the user that the database cannot be set up and why, and ends the start-up (silent abort).
    [[noreturn]] void QuitOnDatabaseFailure(const std::string& reason);
    // A first start flushes the directories that hold its new cabinet before
    // the settings name it; false, after the user has been told, when it cannot.
    [[nodiscard]] bool FlushCabinetLocation();
    // Says why the start cannot go on, on standard error and in the error box, and ends it with `why`.
    void StopStartUp(ExitStatus why, const std::string& text);
    // The start-up password switch cannot be read: says which setting of which file and ends the start-up.
    void StopOnCorruptSwitch();

    void DropFolder(const QPoint& at);
    void DropDocuments(const QPoint& at);
    void ApplyColumnWidths();
    void StorePendingColumnWidths();
    [[nodiscard]] QModelIndex FirstSelectedRowIndex() const;

    bool terminateRequested_ = false;
    ExitStatus exitStatus_ = ExitStatus::Closed;
    std::int32_t lastFolder_ = 0;
    bool applyingWidths_ = false;
    std::set<int> resizedColumns_;
    // The data location was chosen in this start, so its database is still to be made.
    bool locationChosenNow_ = false;
    // The run's hold on its settings directory and on its cabinet, released
    // with the window or by the system when the program dies.
    std::optional<DirectoryLock> settingsLock_;
    std::optional<DirectoryLock> cabinetLock_;
};

// The one main window of the run, reached by every other part of the program.
extern TMainForm* MainForm;
// Start-up may go on; false once it has stopped. FormShow and FormClose run only while true.
extern bool CONTINUE;
// The start-up password switch is on.
extern bool USEPWD;

}  // namespace borvik
