#pragma once

#include "frontend/WatchList.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>

class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QTreeWidget;
class QWidget;

namespace borvik {

// The one main window. The run's shared state (connection, paths, configuration
// object) lives in the store's SharedState; the window holds the controls, the
// timer and the watch list, and runs start-up and shut-down.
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
    // The folder tree.
    void LoadTree();
    void SelectFolderByID(std::int32_t FolderID);
    [[nodiscard]] std::int32_t SelectedFolderID() const;

    // Whether start-up has asked the application to end.
    [[nodiscard]] bool TerminateRequested() const { return terminateRequested_; }

    std::unique_ptr<TWatchList> WatchList;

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
    QTreeWidget* tvCabinet = nullptr;
    QTreeWidget* vtFiles = nullptr;
    QGroupBox* FolderDetailsBox = nullptr;
    QGroupBox* DocumentDetailsBox = nullptr;
    QPlainTextEdit* mFolderInfo = nullptr;
    QPlainTextEdit* mFileDetails = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus();
    // Start-up is over: no further step, no timer work and no close sequence.
    void RequestTerminate();

    bool terminateRequested_ = false;
    std::int32_t lastFolder_ = 0;
};

// The one main window of the run, reached by every other part of the program.
extern TMainForm* MainForm;
// Start-up may go on; false once it has stopped. FormShow and FormClose run only while true.
extern bool CONTINUE;
// The start-up password switch is on.
extern bool USEPWD;

}  // namespace borvik
