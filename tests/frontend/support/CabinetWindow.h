#pragma once

#include "frontend/mainwindow/MainForm.h"
#include "tests/frontend/support/FrontendTestSupport.h"

#include <QModelIndex>
#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace borvik::test {

// The program's start: the main window is made and runs its start-up.
std::unique_ptr<TMainForm> StartProgram();

// A statement's single value, read on the program's connection.
std::int32_t Number(const std::string& sql);
std::string Text(const std::string& sql);

// The names of the list's documents in display order, versions left out.
QStringList ListedNames(TMainForm& form);

// One tick of the poll's timer, given once the user is not typing: the poll's
// question waits out typing, and the keys a test gave read as typing for a
// second after.
void Tick(TMainForm& form);

// How many watched files await a decision: not those whose question was
// answered, which stay on the list only to catch a new save under their name.
int Awaiting(const TWatchList& list);

// The real program on a real cabinet in a temporary home: a configured data
// location whose database holds the seed folders, started through the whole
// start-up and shown (offscreen). Restart closes the window (its shut-down
// writes the settings) and starts the program again on the same files.
class CabinetWindow {
public:
    CabinetWindow();
    ~CabinetWindow();

    StartUpEnvironment& Env() { return env_; }
    TMainForm& Form() { return *form_; }
    const std::string& Location() const { return location_; }
    // The cabinet directory ("<location>default/").
    std::string FilesDir() const { return location_ + "default/"; }

    // Starts the program; the cabinet's database must exist (the constructor makes it).
    void Start();
    void Close();
    // `betweenRuns` runs while the program is closed (settings written then stay).
    void Restart(const std::function<void()>& betweenRuns = {});

    // Runs a statement on the program's connection and fails loudly when it fails.
    void Exec(const std::string& sql);
    // Writes a file holding `content` outside the cabinet, in `folder` below the
    // temporary home; answers its path.
    std::string Source(const std::string& name, const std::string& content, const std::string& folder = "sources");
    // Adds a document through the store, with a body file holding `content`.
    std::int32_t AddFile(std::int32_t folder, const std::string& name, const std::string& content = "body");

    // The centre of a folder's node in the tree's viewport.
    QPoint NodePoint(std::int32_t folderId);
    // A point of the tree's viewport below every node.
    QPoint EmptyTreePoint();
    // The list's row of a document (Version 0) or history version, Name column.
    QModelIndex Row(std::int32_t id, std::int32_t version = 0);
    // Selects exactly these rows of the list (document ids).
    void SelectDocuments(std::initializer_list<std::int32_t> ids);

private:
    StartUpEnvironment env_;
    std::string location_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace borvik::test
