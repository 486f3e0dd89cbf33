/*
 * Runs the real main window on a cabinet in a temporary home and reaches into it for tests. The
 * constructor writes the settings, creates the tables in default.db over a separate "setup"
 * connection, and then starts the program. Close and Restart stop it and start it again, while
 * env_.NextRun resets the shared state and installs a fresh scripted interface. Number, Text and
 * Exec use the program's shared connection. The tree and list helpers turn folder and document ids
 * into viewport points and model indexes.
 */
#include "tests/frontend/support/CabinetWindow.h"

#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/operations/InputTracker.h"
#include "frontend/tree/FolderTreeModel.h"
#include "frontend/tree/FolderTreeView.h"
#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"

#include <QItemSelectionModel>
#include <QTest>

#include <stdexcept>

namespace borvik::test {

std::unique_ptr<TMainForm> StartProgram()
{
    auto form = std::make_unique<TMainForm>();
    // MainForm points at the window before RunFormCreate runs; the caller owns the window, and
    // Close clears the pointer again.
    MainForm = form.get();
    form->RunFormCreate();
    return form;
}

std::int32_t Number(const std::string& sql)
{
    return GetIntegerField(Shared().Connection, sql);
}

std::string Text(const std::string& sql)
{
    return GetStringField(Shared().Connection, sql);
}

QStringList ListedNames(TMainForm& form)
{
    QStringList names;
    for (const DocumentListEntry& entry : form.FileModel->Rows())
        names << S(entry.Document.DocumentName);
    return names;
}

void Tick(TMainForm& form)
{
    // Waits up to 5000 ms for typing to end and throws rather than ticking early.
    if (!QTest::qWaitFor([] { return !InputUnderWay(); }, 5000))
        throw std::runtime_error("the user seems to type on and on");
    form.Timer1Timer();
}

int Awaiting(const TWatchList& list)
{
    int count = 0;
    for (const TWatchedFile& entry : list.WatchedFiles)
        count += entry.Answered ? 0 : 1;
    return count;
}

// env_ is declared before location_, so it already exists when location_ is built from its
// directory, here "<temp home>data/".
CabinetWindow::CabinetWindow() : location_(env_.Dir().Path() + "data/")
{
    env_.WriteConfiguredCabinet(location_, "Sprokel2695");
    (void)ForceDirectories(location_ + "default/");
    SqliteConnection conn("setup");
    conn.Open(location_ + "default.db");
    // Without the tables the start could not open the cabinet, so failure throws here.
    if (!CheckDataTables(conn, true))
        throw std::runtime_error("cannot make the cabinet's tables");
    Start();
}

CabinetWindow::~CabinetWindow()
{
    Close();
}

void CabinetWindow::Start()
{
    form_ = StartProgram();
    // A start-up that asked to terminate fails the test instead of leaving a half-started window.
    if (form_->TerminateRequested())
        throw std::runtime_error("the program did not start");
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get()))
        throw std::runtime_error("the window was not shown");
}

void CabinetWindow::Close()
{
    // Close can be called repeatedly; the destructor calls it again after an explicit Close.
    if (!form_)
        return;
    form_->close();
    form_.reset();
    // Cleared so the global never outlives the destroyed window.
    MainForm = nullptr;
}

void CabinetWindow::Restart(const std::function<void()>& betweenRuns)
{
    // Closing first lets the shut-down write the settings, and betweenRuns then changes files
    // while nothing holds them.
    Close();
    if (betweenRuns)
        betweenRuns();
    env_.NextRun();
    Start();
}

void CabinetWindow::Exec(const std::string& sql)
{
    Shared().Connection.ExecuteDirect(sql);
}

std::string CabinetWindow::Source(const std::string& name, const std::string& content, const std::string& folder)
{
    // folder is relative to the temporary home, so the default gives "<home>sources/<name>".
    const std::string directory = env_.Dir().Path() + folder;
    (void)ForceDirectories(directory);
    const std::string path = directory + "/" + name;
    WriteTextFile(path, content);
    return path;
}

std::int32_t CabinetWindow::AddFile(std::int32_t folder, const std::string& name, const std::string& content)
{
    // AddFile(f, "memo") writes "<home>sources/memo.txt" as the body file.
    const std::string source = Source(name + ".txt", content);
    const std::int32_t id = AddDocument(folder, name, source, 0, false, false, false, false);
    // AddDocument returns a negative id on failure.
    if (id < 0)
        throw std::runtime_error("cannot add " + name);
    return id;
}

QPoint CabinetWindow::NodePoint(std::int32_t folderId)
{
    TFolderTreeNode* node = form_->FindNodeByID(folderId);
    if (!node)
        throw std::runtime_error("no node " + std::to_string(folderId));
    const QModelIndex at = form_->FolderModel->IndexOf(node);
    // Expands every ancestor, because a row under a collapsed parent has an empty visual
    // rectangle.
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
        form_->tvCabinet->expand(up);
    // Scrolls so the returned point lies inside the viewport.
    form_->tvCabinet->scrollTo(at);
    return form_->tvCabinet->visualRect(at).center();
}

QPoint CabinetWindow::EmptyTreePoint()
{
    // 5 pixels from the left and 3 above the bottom edge of the viewport.
    return {5, form_->tvCabinet->viewport()->height() - 3};
}

QModelIndex CabinetWindow::Row(std::int32_t id, std::int32_t version)
{
    return form_->FileModel->Find(id, version);
}

void CabinetWindow::SelectDocuments(std::initializer_list<std::int32_t> ids)
{
    QItemSelectionModel* selection = form_->vtFiles->selectionModel();
    // Clearing first makes the selection exactly the given ids, each at its Version 0 row.
    selection->clearSelection();
    for (std::int32_t id : ids)
        selection->select(Row(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace borvik::test
