// The main window's actions, each chosen through its menu item (or popup item,
// or tool button) in the real window on a real cabinet; what they do is read
// back from the database and the files on disk.

#include "frontend/dialogs/AboutForm.h"
#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "frontend/dialogs/DocumentForm.h"
#include "frontend/dialogs/FolderForm.h"
#include "frontend/dialogs/PreferencesForm.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/search/SearchForm.h"
#include "frontend/tree/FolderTreeView.h"
#include "frontend/watch/SaveOrDiscardForm.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentExport.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/MenuDriving.h"
#include "tests/support/DamagedContainers.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// A document of folder 1 stored with the flags, from a source file that keeps existing.
std::int32_t AddStored(CabinetWindow& cab, const std::string& file, const std::string& content, bool encrypt,
                       bool compress, bool history)
{
    // cab.Source writes the content to a source file, which the store does not remove because
    // delete-original is false here.
    const std::string source = cab.Source(file, content);
    // The arguments are folder 1, the file as the name, the source path, 0, the three flags, and
    // false for linking (the link flag stays 0 in these tests). A negative result means the add
    // failed.
    const std::int32_t id = AddDocument(1, file, source, 0, encrypt, compress, history, false);
    if (id < 0)
        throw std::runtime_error("cannot add " + file);
    return id;
}

// What the stored document (or version file) holds, decoded as the user would get it.
std::string Content(CabinetWindow& cab, std::int32_t id, std::int32_t version, bool compressed, bool encrypted)
{
    // The scratch file sits in the test directory and is deleted after reading, so each call can
    // use the same name.
    const std::string out = cab.Env().Dir().Path() + "content-check";
    // WriteStoredFileOut decodes the body with the flags given. They must match how the body was
    // stored, so the text comes back as the user would get it.
    WriteStoredFileOut(GetCabinetFileName(id, version), out, compressed, encrypted, "");
    const std::string text = ReadTextFile(out);
    (void)DeleteFileIfExists(out);
    return text;
}

QStringList ToolButtonNames(QWidget* bar)
{
    // Only direct children are taken, so buttons nested deeper in the bar are left out.
    QList<QToolButton*> buttons = bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Sorting by x gives the left-to-right order that a user sees, not the order in which the
    // buttons were created.
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (QToolButton* button : buttons)
        names << button->objectName();
    return names;
}

// The right button goes down and up, and the window system asks for the context menu.
void RightClick(QWidget* viewport, const QPoint& at)
{
    // QTest::mouseClick alone does not open a context menu, so the context menu event the window
    // system would send follows it, with both local and global positions.
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
}

mode_t CurrentUmask()
{
    // umask can only be read by setting it, so it is set to 0 and then put back at once. For a
    // mask of 022 this returns 022 and leaves the process as it was.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::vector<std::string> Calls(CabinetWindow& cab, const std::string& call)
{
    // The scripted interface logs each call as "Name(args)"; this picks the lines for one call
    // name.
    return cab.Env().Ui().Calls(call);
}

// The file the desktop was last asked to open.
std::string LastOpened(CabinetWindow& cab)
{
    // A log line looks like "OpenWithDesktop(path)". The prefix and the closing parenthesis are
    // cut off, so "OpenWithDesktop(/tmp/a.txt)" gives "/tmp/a.txt". At least one open must have
    // been logged.
    const std::string call = Calls(cab, "OpenWithDesktop").back();
    return call.substr(std::string("OpenWithDesktop(").size(), call.size() - std::string("OpenWithDesktop(").size() - 1);
}

}  // namespace

// Each slot drives a fresh cabinet window through Choose, popup items or tool buttons. Answers to
// questions are queued on the scripted interface before the action that asks them, and the results
// are read back from the database, files on disk and the interface's call log.
class ActionsTest : public QObject {
    Q_OBJECT
private slots:
    void MenusPopupsAndToolBarsShowTheActionsInOrder()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();

        QStringList titles;
        for (QAction* menu : form.menuBar()->actions())
            titles << menu->text();
        QCOMPARE(titles, (QStringList {"Borvik", "Folder", "Document", "Help"}));
        QCOMPARE(MenuCaptions(*form.MenuItem32), (QStringList {"About Borvik", "-", "Preferences"}));
        QCOMPARE(MenuCaptions(*form.mnuFolder),
                 (QStringList {"Add Subfolder", "Folder Properties", "-", "Remove Folder"}));
        QCOMPARE(MenuCaptions(*form.mnuDocument),
                 (QStringList {"Open Document", "View/Edit Document Properties", "-", "Find document(s)", "-",
                               "Add Document to Archive", "Add multiple documents", "Remove selected document",
                               "Restore Original File", "Save As..."}));
        QCOMPARE(MenuCaptions(*form.mnuHelp), (QStringList {"Online Help"}));
        QCOMPARE(MenuCaptions(*form.PopupMenu1),
                 (QStringList {"Add Subfolder", "Folder Properties", "-", "Remove Folder"}));
        QCOMPARE(MenuCaptions(*form.PopupMenu2),
                 (QStringList {"Open Document", "View/Edit Document Properties", "-", "Add Document to Archive",
                               "Add Multiple Documents", "-", "Remove document", "-", "Save As...",
                               "Restore Original File"}));
        // The folder popup's properties item has a name of its own and follows its action.
        auto* folderProperties = form.PopupMenu1->findChild<QAction*>("mnuFolderProperties");
        QVERIFY(folderProperties);
        QCOMPARE(form.PopupMenu1->actions().value(1), folderProperties);
        QCOMPARE(folderProperties->toolTip(), form.actFolderProperties->toolTip());
        QCOMPARE(folderProperties->isEnabled(), form.actFolderProperties->isEnabled());
        // This default item is what ActionsTest::OpenTakesOneRowOnly triggers to open a history
        // version.
        QCOMPARE(form.PopupMenu2->defaultAction(), form.actOpenDocument);
        QCOMPARE(MenuItem(*form.PopupMenu2, "Add Multiple Documents").toolTip(), QString("Add Multiple Documents"));

        // No action has a keyboard shortcut.
        for (QAction* action : form.ActionList1->findChildren<QAction*>())
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));

        QCOMPARE(ToolButtonNames(form.Panel2),
                 (QStringList {"btnNewFolder", "btnFolderProperties", "btnRemoveFolder", "btnFolderProperties1"}));
        QCOMPARE(ToolButtonNames(form.Panel3),
                 (QStringList {"btnOpenDocument", "btnNewDocument", "btnNewMultiple", "btnDocumentProperties",
                               "btnRemoveDocument", "btnRestoreDocument", "btnSaveAs", "btnWatchList",
                               "btnSearch"}));
        // Each button is paired with the action it should carry. btnWatchList has none, so its
        // tooltip is compared on its own below.
        const std::pair<QToolButton*, QAction*> bound[] = {
            {form.btnNewFolder, form.actNewSubfolder},
            {form.btnFolderProperties, form.actFolderProperties},
            {form.btnRemoveFolder, form.actRemoveFolder},
            {form.btnFolderProperties1, form.actPreferences},
            {form.btnOpenDocument, form.actOpenDocument},
            {form.btnNewDocument, form.actAddNewDocument},
            {form.btnNewMultiple, form.actAddMultipleDocuments},
            {form.btnDocumentProperties, form.actDocumentProperties},
            {form.btnRemoveDocument, form.actRemoveDocument},
            {form.btnRestoreDocument, form.actRestoreOriginalFile},
            {form.btnSaveAs, form.actSaveAs},
            {form.btnWatchList, nullptr},
            {form.btnSearch, form.actFindDocument},
        };
        for (const auto& [button, action] : bound) {
            const char* name = qPrintable(button->objectName());
            QCOMPARE(button->defaultAction(), action);
            QCOMPARE(button->size(), QSize(36, 36));
            QVERIFY2(button->autoRaise(), name);
            QVERIFY2(!button->icon().isNull(), name);
            QVERIFY2(button->isVisible(), name);
            // Only buttons with an action take their tooltip from it.
            if (action)
                QCOMPARE(button->toolTip(), action->toolTip());
        }
        QCOMPARE(form.btnWatchList->toolTip(), QString("View tracked documents"));
        QCOMPARE(form.btnNewMultiple->toolTip(), QString("Add multiple documents"));
        QCOMPARE(form.btnSaveAs->toolTip(), QString("Extract document copy from archive (Save as)"));
        // Each row of buttons fits its bar.
        QVERIFY(form.btnFolderProperties1->geometry().right() < form.Panel2->width());
        QVERIFY(form.btnSearch->geometry().right() < form.Panel3->width());

        // A disabled action greys out its menu items and its button alike.
        QVERIFY(!form.actOpenDocument->isEnabled());
        QVERIFY(!form.btnOpenDocument->isEnabled());
        QVERIFY(!MenuItem(*form.mnuDocument, "Remove selected document").isEnabled());
        cab.AddFile(1, "letter");
        QVERIFY(form.SelectFolderByID(1));
        // Selecting one document enables the same items in the menu, the popup and the button row
        // together.
        cab.SelectDocuments({1});
        QVERIFY(form.btnOpenDocument->isEnabled());
        QVERIFY(MenuItem(*form.mnuDocument, "Remove selected document").isEnabled());
        QVERIFY(MenuItem(*form.PopupMenu2, "View/Edit Document Properties").isEnabled());
    }

    void TheDocumentMenuOpensWithTheMouse()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        form.activateWindow();
        QMenuBar* bar = form.menuBar();
        // The click lands on the centre of the Document title in the menu bar, as a user's would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form.mnuDocument->menuAction()).center());
        QTRY_VERIFY(form.mnuDocument->isVisible());
        QAction& find = MenuItem(*form.mnuDocument, "Find document(s)");
        // A second click on the centre of the "Find document(s)" item chooses it.
        QTest::mouseClick(form.mnuDocument, Qt::LeftButton, {}, form.mnuDocument->actionGeometry(&find).center());
        // SearchForm is the global search window; it is set once the window has been made.
        QTRY_VERIFY(SearchForm && SearchForm->isVisible());
        SearchForm->close();
    }

    void ARightClickSelectsAndOpensThePopupMenu()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t a = cab.AddFile(1, "alpha");
        const std::int32_t b = cab.AddFile(1, "beta");
        QVERIFY(form.SelectFolderByID(2));

        // Folder 2 is selected first, so a right click on folder 1's node has to move the
        // selection to folder 1 before the popup shows.
        RightClick(form.tvCabinet->viewport(), cab.NodePoint(1));
        QTRY_VERIFY(form.PopupMenu1->isVisible());
        QCOMPARE(form.SelectedFolderID(), 1);
        QVERIFY(MenuItem(*form.PopupMenu1, "Remove Folder").isEnabled());
        form.PopupMenu1->close();

        cab.SelectDocuments({a});
        // Document a is selected, and the right click on b's row replaces that selection with b
        // alone.
        const QPoint row = form.vtFiles->visualRect(cab.Row(b)).center();
        RightClick(form.vtFiles->viewport(), row);
        QTRY_VERIFY(form.PopupMenu2->isVisible());
        QCOMPARE(form.SelectedFileRows().size(), std::size_t(1));
        QCOMPARE(form.SelectedFileRows().front().Item.ID, b);
        QVERIFY(MenuItem(*form.PopupMenu2, "Restore Original File").isEnabled());
        form.PopupMenu2->close();
    }

    void OpenTakesOneRowOnly()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // History is on, so the update below keeps "version one" as a history version.
        const std::int32_t kept = AddStored(cab, "kept.txt", "version one", false, false, true);
        QVERIFY(UpdateDocument(1, kept, cab.Source("kept-2.txt", "version two")));
        cab.AddFile(1, "other");
        QVERIFY(form.SelectFolderByID(1));
        ScriptedUserInterface& ui = cab.Env().Ui();

        // Two rows: the item is off, and the handler itself opens nothing either.
        cab.SelectDocuments({kept, 2});
        // Choose returns false when the item is disabled, as it is with two rows selected.
        QVERIFY(!Choose(*form.mnuDocument, "Open Document"));
        // Calling the handler directly shows that it refuses two rows even when it is reached
        // without the menu item.
        form.actOpenDocumentExecute();
        QVERIFY(Calls(cab, "OpenWithDesktop").empty());

        cab.SelectDocuments({kept});
        QVERIFY(Choose(*form.mnuDocument, "Open Document"));
        QCOMPARE(Calls(cab, "OpenWithDesktop").size(), std::size_t(1));
        // Opening adds one watchlist row for the document. The watched copy holds the current
        // content, "version two".
        QCOMPARE(Number("select count(*) from watchlist where file_id=" + std::to_string(kept)), 1);
        const std::string copy = form.WatchList->WatchedFiles.back().FFileName;
        QCOMPARE(S(ReadTextFile(copy)), QString("version two"));

        // The popup's default item opens a history version, which is not watched.
        const std::int32_t history = Number("select id from document_history where doc_id=" + std::to_string(kept));
        // SelectFileRow picks the version 1 row of that history id rather than the document's own
        // row.
        QVERIFY(form.SelectFileRow(history, 1));
        // Clearing the log makes the counts below cover the version open only.
        ui.ClearLog();
        form.PopupMenu2->defaultAction()->trigger();
        // Opening a version shows one information message and opens it, but adds no watchlist row,
        // so the count stays 1.
        QCOMPARE(Calls(cab, "ShowInformation").size(), std::size_t(1));
        QCOMPARE(Calls(cab, "OpenWithDesktop").size(), std::size_t(1));
        QCOMPARE(Number("select count(*) from watchlist"), 1);
    }

    void AddOneDocumentThroughItsDialog()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(2));
        cab.Source("holiday.jpg", "pixels");
        WhileShown<TDocumentForm>([&](TDocumentForm& d) {
            // The file dialog is arranged before btnSelectFile is clicked, because the dialog is
            // modal and its answer must already be waiting.
            InNextFileDialog(cab.Env().Dir().Path() + "sources/", {"holiday.jpg"});
            ClickButton(d, "btnSelectFile");
            d.eDocumentName->setText("Holiday");
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(Choose(*form.mnuDocument, "Add Document to Archive"));
        // The name comes from the edited field and the type from the file's extension,
        // "holiday.jpg" giving ".jpg".
        QCOMPARE(S(Text("select folder_id || '|' || name || '|' || type from document where id=1")),
                 QString("2|Holiday|.jpg"));
        // The list is read again: the new row is there and nothing is selected.
        QCOMPARE(ListedNames(form), QStringList {"Holiday"});
        // The list is read again after the add, so the new row shows and no row is selected.
        QVERIFY(form.SelectedFileRows().empty());

        // Cancel adds nothing.
        WhileShown<TDocumentForm>([](TDocumentForm& d) { ClickButton(d, "BitBtn2"); });
        QVERIFY(Choose(*form.PopupMenu2, "Add Document to Archive"));
        QCOMPARE(Number("select count(*) from document"), 1);
    }

    void AddSeveralDocumentsChosenInTheFileDialog()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // The folder's options are set directly in the database, and LoadTree makes the form read
        // them again before the dialog starts from them.
        cab.Exec("update folder set encrypt=1, compress=0, history=1 where id=1");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(1));
        const std::string dir = cab.Env().Dir().Path() + "sources/";
        cab.Source("x.pdf.bak.pdf", "first");
        cab.Source("notes", "second");
        ScriptedUserInterface& ui = cab.Env().Ui();

        // Cancel in the file dialog ends the action. The dialog opens in the user's home.
        InNextFileDialog(dir, {}, [](QFileDialog& files) {
            QCOMPARE(files.windowTitle(), QString("Select file(s)"));
            QCOMPARE(files.fileMode(), QFileDialog::ExistingFiles);
            QCOMPARE(QFileInfo(files.directory().absolutePath()).canonicalFilePath(),
                     QFileInfo(QDir::homePath()).canonicalFilePath());
        });
        QVERIFY(Choose(*form.mnuDocument, "Add multiple documents"));
        QCOMPARE(Number("select count(*) from document"), 0);

        // Cancel in the options dialog adds nothing either.
        InNextFileDialog(dir, {"x.pdf.bak.pdf", "notes"});
        WhileShown<TAddMultipleFilesForm>([](TAddMultipleFilesForm& d) { ClickButton(d, "BitBtn2"); });
        QVERIFY(Choose(*form.PopupMenu2, "Add Multiple Documents"));
        QCOMPARE(Number("select count(*) from document"), 0);

        // The options start as the folder keeps them; here compress is added
        // and the sources go once they are stored.
        InNextFileDialog(dir, {"x.pdf.bak.pdf", "notes"});
        // The checks show the dialog starting from the folder's encrypt=1, compress=0 and
        // history=1, with delete-original off.
        WhileShown<TAddMultipleFilesForm>([&](TAddMultipleFilesForm& d) {
            QCOMPARE(d.lbFiles->count(), 2);
            QCOMPARE(d.lbFiles->item(0)->text(), S(dir + "x.pdf.bak.pdf"));
            QVERIFY(d.cbEncrypt->isChecked() && d.cbHistory->isChecked() && !d.cbCompress->isChecked());
            QVERIFY(!d.cbDeleteOriginal->isChecked());
            d.cbCompress->setChecked(true);
            d.cbDeleteOriginal->setChecked(true);
            ui.AnswerConfirm(true);  // yes, delete the originals
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(Choose(*form.mnuDocument, "Add multiple documents"));
        // Each entry is name followed by encrypted, compressed, history and link. "1110" is the
        // folder's flags plus compress, and "x.pdf.bak.pdf" loses only its last extension.
        QCOMPARE(S(Text("select group_concat(name || ':' || encrypted || compressed || history || link, ' ') "
                        "from (select * from document order by id)")),
                 QString("x.pdf.bak:1110 notes:1110"));
        // Both bodies decode with compressed and encrypted set, which shows the options were
        // applied to every file.
        QCOMPARE(S(Content(cab, 1, 0, true, true)), QString("first"));
        QCOMPARE(S(Content(cab, 2, 0, true, true)), QString("second"));
        // Both sources are deleted because delete-original was checked and the question was
        // answered yes.
        QVERIFY(!PathExists(dir + "x.pdf.bak.pdf") && !PathExists(dir + "notes"));
        QCOMPARE(ListedNames(form), (QStringList {"notes", "x.pdf.bak"}));
    }

    void PropertiesFollowTheEditedRow()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = cab.AddFile(1, "letter");
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({id});
        form.vtFiles->setFocus();

        WhileShown<TDocumentForm>([](TDocumentForm& d) {
            QCOMPARE(d.eDocumentName->text(), QString("letter"));
            d.mFolderDescription->setPlainText("to the bank");
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(Choose(*form.mnuDocument, "View/Edit Document Properties"));
        QCOMPARE(S(Text("select description from document where id=1")), QString("to the bank"));
        // After the dialog is saved, the details box shows and its text carries the new
        // description.
        QVERIFY(form.gbFileInfo->isVisible());
        QVERIFY(form.mFileDetails->toPlainText().contains("to the bank"));

        // The popup's item does the same.
        WhileShown<TDocumentForm>([](TDocumentForm& d) {
            d.eDocumentName->setText("Letter to the bank");
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(Choose(*form.PopupMenu2, "View/Edit Document Properties"));
        QCOMPARE(S(Text("select name from document where id=1")), QString("Letter to the bank"));
        // The details box's title follows the new name.
        QCOMPARE(form.gbFileInfo->title(), QString("Letter to the bank"));
    }

    void RemoveAsksOnceForSeveralRowsAndOneVersionGoesAlone()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t a = cab.AddFile(1, "alpha");
        const std::int32_t b = cab.AddFile(1, "beta");
        const std::int32_t kept = AddStored(cab, "kept.txt", "v1", false, false, true);
        QVERIFY(UpdateDocument(1, kept, cab.Source("kept-2.txt", "v2")));
        QVERIFY(form.SelectFolderByID(1));
        ScriptedUserInterface& ui = cab.Env().Ui();
        const std::string bodyA = GetCabinetFileName(a, 0);

        // With two rows selected, remove asks one question for all of them. The No answer keeps
        // all three documents.
        cab.SelectDocuments({a, b});
        ui.AnswerConfirm(false);
        QVERIFY(Choose(*form.mnuDocument, "Remove selected document"));
        QCOMPARE(Calls(cab, "Confirm").back(),
                 std::string("Confirm(Remove multiple documents|You have selected more than one document; if you "
                             "continue, all selected documents will be removed from the archive. Are you SURE you "
                             "want to remove selected documents from the archive?)"));
        QCOMPARE(Number("select count(*) from document"), 3);

        ui.AnswerConfirm(true);
        // Yes removes both selected documents and deletes a's stored body.
        QVERIFY(Choose(*form.PopupMenu2, "Remove document"));
        QCOMPARE(Number("select count(*) from document"), 1);
        QVERIFY(!PathExists(bodyA));
        QCOMPARE(ListedNames(form), QStringList {"kept.txt"});

        // A version row: its name carries the version number, and only it goes.
        const std::int32_t history = Number("select id from document_history where doc_id=" + std::to_string(kept));
        // Version files are named by the history id and the version number.
        const std::string versionFile = GetCabinetFileName(history, 1);
        QVERIFY(PathExists(versionFile));
        QVERIFY(form.SelectFileRow(history, 1));
        ui.AnswerConfirm(true);
        QVERIFY(Choose(*form.mnuDocument, "Remove selected document"));
        // The question names the version as the document name with its number in brackets.
        QCOMPARE(Calls(cab, "Confirm").back(),
                 std::string("Confirm(Remove document|Are you SURE you want to remove document \"kept.txt (1)\" from "
                             "the archive?)"));
        // Only the history row and its file go; the document itself stays.
        QCOMPARE(Number("select count(*) from document_history"), 0);
        QCOMPARE(Number("select count(*) from document"), 1);
        QVERIFY(!PathExists(versionFile));
    }

    void RemoveActsOnTheRowsSelectedWhenItAskedThoughThePollReloadsTheList()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t a = cab.AddFile(1, "alpha");
        cab.AddFile(1, "beta");
        const std::int32_t c = cab.AddFile(1, "gamma");
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({a, c});
        ScriptedUserInterface& ui = cab.Env().Ui();
        // While the question is up, a poll stores a change and reloads the list:
        // every row record is replaced and the selection is gone.
        ui.ObserveCalls([&](const std::string& line) {
            if (line.rfind("Confirm(", 0) == 0)
                form.ReloadDocuments();
        });
        ui.AnswerConfirm(true);
        QVERIFY(Choose(*form.mnuDocument, "Remove selected document"));
        // Clearing the observer stops any later Confirm from reloading the list.
        ui.ObserveCalls({});
        // Only beta is left, so the removal acted on a and c, the rows that were selected when it
        // asked.
        QCOMPARE(S(Text("select group_concat(name) from document")), QString("beta"));
    }

    void RestoreWritesThePlainFileBackAndAsksBeforeOverwriting()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddStored(cab, "report.txt", "the stored report", true, true, false);
        // original_name holds the full source path, which is where restore writes.
        const std::string original = Text("select original_name from document where id=1");
        QVERIFY(form.SelectFolderByID(1));
        ScriptedUserInterface& ui = cab.Env().Ui();

        // The file at the original place changed since; No keeps it.
        WriteTextFile(original, "edited since");
        cab.SelectDocuments({id});
        // Two answers are queued: yes to restoring, then no to overwriting the changed file. Both
        // questions are logged in that order.
        ui.AnswerConfirm(true);
        ui.AnswerConfirm(false);
        QVERIFY(Choose(*form.mnuDocument, "Restore Original File"));
        QCOMPARE(Calls(cab, "Confirm"),
                 (std::vector<std::string> {
                     "Confirm(Restore original file|Restore \"report.txt\" to its original location?)",
                     "Confirm(Ooops!|The file named \"report.txt\" already exists at the original location. "
                     "Overwrite?)"}));
        QCOMPARE(S(ReadTextFile(original)), QString("edited since"));

        // Yes twice: the document comes back decompressed and decrypted.
        ui.AnswerConfirm(true);
        ui.AnswerConfirm(true);
        QVERIFY(Choose(*form.PopupMenu2, "Restore Original File"));
        QCOMPARE(S(ReadTextFile(original)), QString("the stored report"));

        // With the place free there is no second question; No to the first does nothing.
        QVERIFY(DeleteFileIfExists(original));
        // The log is cleared so that the final count covers only the two questions asked after
        // this.
        ui.ClearLog();
        // No to the first question writes nothing, and no second question is asked because the
        // place is free.
        ui.AnswerConfirm(false);
        QVERIFY(Choose(*form.mnuDocument, "Restore Original File"));
        QVERIFY(!PathExists(original));
        ui.AnswerConfirm(true);
        QVERIFY(Choose(*form.mnuDocument, "Restore Original File"));
        QCOMPARE(S(ReadTextFile(original)), QString("the stored report"));
        // Two questions in all: one for the No and one for the Yes, with no overwrite question.
        QCOMPARE(Calls(cab, "Confirm").size(), std::size_t(2));
        // Every queued answer was taken, so no question was skipped.
        QVERIFY(ui.ScriptUsedUp());
    }

    void RestoreOfAMissingStoredFileReportsTheCopyAndWritesNothing()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddStored(cab, "report.txt", "stored", false, true, false);
        const std::string original = Text("select original_name from document where id=1");
        WriteTextFile(original, "the user's own");
        const std::string body = GetCabinetFileName(id, 0);
        // With the stored body gone, restore can only fail; the user's file at the original place
        // must stay as it is.
        QVERIFY(DeleteFileIfExists(body));
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({id});
        ScriptedUserInterface& ui = cab.Env().Ui();
        // Both answers are queued so that the overwrite question is answered too. The only error
        // names the missing body.
        ui.AnswerConfirm(true);
        ui.AnswerConfirm(true);
        QVERIFY(Choose(*form.mnuDocument, "Restore Original File"));
        QCOMPARE(Calls(cab, "ShowError"),
                 std::vector<std::string> {"ShowError(Error|Unable to open file \"" + body + "\")"});
        QCOMPARE(S(ReadTextFile(original)), QString("the user's own"));
    }

    void SaveAsWritesTheChosenVersion()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // Version 1 was stored plain; the document is now encrypted and compressed.
        const std::int32_t id = AddStored(cab, "plan.txt", "first plan", false, false, true);
        // The update keeps the plain "first plan" as version 1 with history. The flags are then
        // set and the current body is written again encrypted and compressed, so the two bodies
        // are coded differently.
        QVERIFY(UpdateDocument(1, id, cab.Source("plan-2.txt", "second plan")));
        cab.Exec("update document set encrypted=1, compressed=1 where id=1");
        // CopyDocumentToFolder returns an empty string when it succeeds.
        QCOMPARE(S(CopyDocumentToFolder(1, id, cab.Source("plan-2.txt", "second plan"), true, true, false)), QString());
        QVERIFY(form.SelectFolderByID(1));
        const std::string out = cab.Env().Dir().Path() + "out/";
        QVERIFY(ForceDirectories(out));
        ScriptedUserInterface& ui = cab.Env().Ui();

        const std::int32_t history = Number("select id from document_history where doc_id=1");
        QVERIFY(form.SelectFileRow(history, 1));
        // The dialog opens beside the file the document came from.
        InNextFileDialog(out, {"old plan.txt"}, [&cab](QFileDialog& files) {
            QCOMPARE(files.acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(files.findChild<QLineEdit*>("fileNameEdit")->text(), QString("plan.txt"));
            QCOMPARE(QFileInfo(files.directory().absolutePath()).canonicalFilePath(),
                     QFileInfo(S(cab.Env().Dir().Path() + "sources")).canonicalFilePath());
        });
        QVERIFY(Choose(*form.PopupMenu2, "Save As..."));
        // The version comes out decoded as stored, plainly, under the chosen name.
        QCOMPARE(S(ReadTextFile(out + "old plan.txt")), QString("first plan"));
        struct stat info {};
        QCOMPARE(::stat((out + "old plan.txt").c_str(), &info), 0);
        // The written file takes 0666 less the umask; for example, a umask of 022 gives 0644.
        QCOMPARE(info.st_mode & 0777, 0666u & ~CurrentUmask());

        // The document itself, over an existing file: No keeps it, Yes replaces it.
        cab.SelectDocuments({id});
        WriteTextFile(out + "plan.txt", "keep me");
        InNextFileDialog(out, {"plan.txt"});
        // No to the overwrite question keeps the existing file.
        ui.AnswerConfirm(false);
        QVERIFY(Choose(*form.mnuDocument, "Save As..."));
        QCOMPARE(Calls(cab, "Confirm").back(), std::string("Confirm(Ooops!|The file already exists - overwrite?)"));
        QCOMPARE(S(ReadTextFile(out + "plan.txt")), QString("keep me"));
        InNextFileDialog(out, {"plan.txt"});
        ui.AnswerConfirm(true);
        QVERIFY(Choose(*form.mnuDocument, "Save As..."));
        QCOMPARE(S(ReadTextFile(out + "plan.txt")), QString("second plan"));

        // Cancel writes nothing.
        InNextFileDialog(out, {});
        QVERIFY(Choose(*form.mnuDocument, "Save As..."));
        // Only "old plan.txt" and "plan.txt" are in the directory, so cancel wrote nothing.
        QCOMPARE(ListFilesByMask(out, "*").size(), std::size_t(2));
    }

    // A compressed document whose stored container is damaged: restore, save as
    // and open each show an error naming it, write nothing and watch nothing.
    // A body that is no container at all still comes out as it is.
    void DamagedContainersAreRefusedByRestoreSaveAsAndOpen()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // The 20000 equal bytes give a compressed body with room to be damaged in several ways.
        const std::string content(20000, 'r');
        const std::int32_t id = AddStored(cab, "report.txt", content, false, true, false);
        const std::string original = Text("select original_name from document where id=1");
        const std::string body = GetCabinetFileName(id, 0);
        const std::string out = cab.Env().Dir().Path() + "out/";
        const std::string watch = cab.FilesDir() + "watchdir/";
        QVERIFY(ForceDirectories(out));
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({id});
        ScriptedUserInterface& ui = cab.Env().Ui();

        // Each damaged body carries a description, its bytes and whether it is still a container.
        // The loop runs all three actions on each one.
        for (const StoredBody& c : DamagedBodies(std::vector<std::uint8_t>(content.begin(), content.end()))) {
            const QByteArray what = QByteArray::fromStdString(c.what);
            const std::string stored(c.bytes.begin(), c.bytes.end());
            // The body and the original are written again, the copy is removed and the log is
            // cleared, so each round starts the same.
            WriteTextFile(body, stored);
            WriteTextFile(original, "the user's own");
            (void)DeleteFileIfExists(out + "copy.txt");
            ui.ClearLog();

            // Two yes answers cover restore's two questions, since the original place holds a
            // file.
            ui.AnswerConfirm(true);
            ui.AnswerConfirm(true);
            QVERIFY2(Choose(*form.mnuDocument, "Restore Original File"), what);
            InNextFileDialog(out, {"copy.txt"});
            QVERIFY2(Choose(*form.mnuDocument, "Save As..."), what);
            QVERIFY2(Choose(*form.mnuDocument, "Open Document"), what);

            const std::vector<std::string> errors = Calls(cab, "ShowError");
            if (c.container) {
                // One error per action: restore, save as and open each name the document as
                // damaged.
                QCOMPARE(errors.size(), std::size_t(3));
                for (const std::string& error : errors)
                    QVERIFY2(error.find("\"report.txt\" is damaged") != std::string::npos, error.c_str());
                QCOMPARE(S(ReadTextFile(original)), QString("the user's own"));
                QVERIFY2(!PathExists(out + "copy.txt"), what);
                QVERIFY2(Calls(cab, "OpenWithDesktop").empty(), what);
                QCOMPARE(Number("select count(*) from watchlist"), 0);
                QCOMPARE(Awaiting(*form.WatchList), 0);
                QVERIFY2(ListFilesByMask(watch, "*").empty(), what);
            } else {
                // Bytes that are no container come out unchanged from all three actions, and
                // opening them adds one watchlist row.
                QVERIFY2(errors.empty(), what);
                QCOMPARE(S(ReadTextFile(original)), S(stored));
                QCOMPARE(S(ReadTextFile(out + "copy.txt")), S(stored));
                QCOMPARE(S(ReadTextFile(LastOpened(cab))), S(stored));
                QCOMPARE(Number("select count(*) from watchlist"), 1);
            }
            // None of the actions changed the stored body.
            QCOMPARE(S(ReadTextFile(body)), S(stored));
            // Both queued answers were used in every round, so restore asked both of its
            // questions.
            QVERIFY(ui.ScriptUsedUp());
        }
    }

    // A type so long that the working copy's name cannot be made says so, and nothing is watched.
    void OpeningADocumentWhoseTypeIsTooLongSaysSo()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // The 240-character extension makes the working copy's name too long for the file system.
        const std::int32_t id = AddStored(cab, "long." + std::string(240, 't'), "content", false, false, false);
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({id});
        QVERIFY(Choose(*form.mnuDocument, "Open Document"));
        const std::vector<std::string> errors = Calls(cab, "ShowError");
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY2(errors[0].find("the name is too long for the file system") != std::string::npos, errors[0].c_str());
        QVERIFY(Calls(cab, "OpenWithDesktop").empty());
        QCOMPARE(Number("select count(*) from watchlist"), 0);
        QVERIFY(ListFilesByMask(cab.FilesDir() + "watchdir/", "*").empty());
    }

    void FindShowsTheSearchWindow()
    {
        CabinetWindow cab;
        QVERIFY(Choose(*cab.Form().mnuDocument, "Find document(s)"));
        QVERIFY(SearchForm && SearchForm->isVisible());
        TSearchForm* first = SearchForm;
        SearchForm->close();
        QTest::mouseClick(cab.Form().btnSearch, Qt::LeftButton);
        // A second opening shows the same search window again rather than making a new one.
        QCOMPARE(SearchForm, first);  // one window for the whole run
        QVERIFY(SearchForm->isVisible());
        SearchForm->close();
    }

    void FolderActions()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        WhileShown<TFolderForm>([](TFolderForm& d) {
            // The suggested name is selected, so that typing replaces it.
            QTRY_COMPARE(d.eFolderName->selectedText(), QString("Enter Folder Name"));
            d.eFolderName->setText("Taxes");
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(Choose(*form.mnuFolder, "Add Subfolder"));
        const std::int32_t taxes = Number("select id from folder where name='Taxes'");
        QCOMPARE(Number("select parent_id from folder where name='Taxes'"), 1);
        // The new folder goes under folder 1 and becomes the selected folder.
        QCOMPARE(form.SelectedFolderID(), taxes);

        WhileShown<TFolderForm>([](TFolderForm& d) {
            QCOMPARE(d.eFolderName->text(), QString("Taxes"));
            d.eFolderName->setText("Taxes 2024");
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(Choose(*form.PopupMenu1, "Folder Properties"));
        QCOMPARE(S(Text("select name from folder where id=" + std::to_string(taxes))), QString("Taxes 2024"));
    }

    void RemoveFolderRefusesTheRootAndFoldersThatHoldAnything()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        ScriptedUserInterface& ui = cab.Env().Ui();
        // Outer holds the subfolder Inner and Full gets a document below, so only Inner is empty.
        // Together with the three folders already there, that makes 6 rows.
        cab.Exec("insert into folder (id, name, parent_id) values (3, 'Outer', 1), (4, 'Inner', 3), (5, 'Full', 1)");
        cab.AddFile(5, "paper");
        form.LoadTree();

        // The root: its items are off, and the handler refuses all the same.
        QVERIFY(form.SelectFolderByID(0));
        QVERIFY(!MenuItem(*form.mnuFolder, "Remove Folder").isEnabled());
        // The handler is called directly because the menu item is off; it still refuses with its
        // own error.
        form.actRemoveFolderExecute();
        QCOMPARE(Calls(cab, "ShowError").back(), std::string("ShowError(No-no-no!|Cannot remove root folder... sorry.)"));

        // A folder with a subfolder (3) and one with a document (5) are both refused without any
        // question.
        for (std::int32_t full : {3, 5}) {
            QVERIFY(form.SelectFolderByID(full));
            QVERIFY(Choose(*form.mnuFolder, "Remove Folder"));
            QCOMPARE(Calls(cab, "ShowError").back(), std::string("ShowError(Ooops!|This folder is not empty. Cannot remove!)"));
        }
        QVERIFY(Calls(cab, "Confirm").empty());
        QCOMPARE(Number("select count(*) from folder"), 6);

        // An empty folder goes after the question; its parent is selected.
        (void)ForceDirectories(GetFolderDirName(4));
        QVERIFY(form.SelectFolderByID(4));
        ui.AnswerConfirm(false);
        QVERIFY(Choose(*form.PopupMenu1, "Remove Folder"));
        QCOMPARE(Calls(cab, "Confirm").back(), std::string("Confirm(Confirm Folder Removal|Remove Folder \"Inner\"?)"));
        QCOMPARE(Number("select count(*) from folder where id=4"), 1);
        ui.AnswerConfirm(true);
        // The tool button asks the same question. This time the yes answer removes the folder row,
        // its tree node and its directory.
        QTest::mouseClick(form.btnRemoveFolder, Qt::LeftButton);
        QCOMPARE(Number("select count(*) from folder where id=4"), 0);
        QVERIFY(!form.FindNodeByID(4));
        // After the removal, the parent, Outer, is selected.
        QCOMPARE(form.SelectedFolderID(), 3);
        QVERIFY(!PathExists(GetFolderDirName(4)));
    }

    void WithNoFolderSelectedTheFolderActionsDoNothingHarmful()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // nullptr leaves no folder selected.
        form.SelectFolderNode(nullptr);
        QVERIFY(!MenuItem(*form.mnuFolder, "Folder Properties").isEnabled());
        form.actFolderPropertiesExecute();
        form.actRemoveFolderExecute();
        // An empty log means neither handler asked anything or reported an error.
        QVERIFY(cab.Env().Ui().Log().empty());

        // A new folder then goes under the root, which is selected first.
        WhileShown<TFolderForm>([](TFolderForm& d) {
            d.eFolderName->setText("Top");
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(Choose(*form.mnuFolder, "Add Subfolder"));
        // Add Subfolder selects the root first, so the new folder's parent is 0.
        QCOMPARE(Number("select parent_id from folder where name='Top'"), 0);

        // Several files go to the root too.
        form.SelectFolderNode(nullptr);
        const std::string dir = cab.Env().Dir().Path() + "sources/";
        cab.Source("one.txt", "1");
        cab.Source("two.txt", "2");
        InNextFileDialog(dir, {"one.txt", "two.txt"});
        WhileShown<TAddMultipleFilesForm>([](TAddMultipleFilesForm& d) { ClickButton(d, "BitBtn1"); });
        QVERIFY(Choose(*form.mnuDocument, "Add multiple documents"));
        // Each entry is folder id then name: "0one" means "one.txt" went to folder 0 without its
        // extension.
        QCOMPARE(S(Text("select group_concat(folder_id || name, ' ') from document")), QString("0one 0two"));
        QCOMPARE(form.SelectedFolderID(), 0);
        QCOMPARE(ListedNames(form), (QStringList {"one", "two"}));
    }

    void PreferencesAboutAndHelp()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // The title is changed first, so the check after Preferences shows that the title is set
        // back to "Borvik".
        form.setWindowTitle("something else");
        bool shown = false;
        WhenModal<TPreferencesForm>([&](TPreferencesForm* d) {
            shown = true;
            d->close();
        });
        QVERIFY(Choose(*form.MenuItem32, "Preferences"));
        QVERIFY(shown);
        QCOMPARE(form.windowTitle(), QString("Borvik"));

        shown = false;
        WhenModal<TPreferencesForm>([&](TPreferencesForm* d) {
            shown = true;
            d->close();
        });
        // btnFolderProperties1 carries actPreferences, so it opens the same dialog.
        QTest::mouseClick(form.btnFolderProperties1, Qt::LeftButton);
        QVERIFY(shown);

        shown = false;
        WhenModal<TAboutForm>([&](TAboutForm* d) {
            shown = true;
            ClickButton(*d, "Button1");
        });
        QVERIFY(Choose(*form.MenuItem32, "About Borvik"));
        QVERIFY(shown);

        QVERIFY(Choose(*form.mnuHelp, "Online Help"));
        const std::vector<std::string> opened = Calls(cab, "OpenWithDesktop");
        QCOMPARE(opened.size(), std::size_t(1));
        // The prefix and the closing parenthesis are cut off, as LastOpened does.
        const std::string path = opened.front().substr(std::string("OpenWithDesktop(").size());
        const std::string page = path.substr(0, path.size() - 1);
        // The help page is written under the test's home directory and opened from there.
        QVERIFY2(page.rfind(cab.Env().Dir().Path(), 0) == 0, page.c_str());  // in the user's own (test) home
        const QString help = S(ReadTextFile(page));
        QVERIFY(help.contains("Borvik: your document cabinet"));
        QVERIFY(help.contains("Restore Original File"));
    }

    void WatchListButton()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QTest::mouseClick(form.btnWatchList, Qt::LeftButton);
        // With nothing watched, the button only shows a notice.
        QCOMPARE(cab.Env().Ui().Log(), std::vector<std::string> {"ShowNotice(No files are being watched.)"});

        const std::int32_t id = cab.AddFile(1, "letter");
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({id});
        QVERIFY(Choose(*form.mnuDocument, "Open Document"));
        bool reviewed = false;
        // With one file watched, the button opens the save-or-discard dialog. Rejecting it keeps
        // the watchlist row.
        WhenModal<TSaveOrDiscardForm>([&](TSaveOrDiscardForm* d) {
            reviewed = true;
            d->reject();
        });
        QTest::mouseClick(form.btnWatchList, Qt::LeftButton);
        QVERIFY(reviewed);
        QCOMPARE(Number("select count(*) from watchlist"), 1);
    }
};

BORVIK_FRONTEND_SUITE(ActionsTest);

#include "ActionsTest.moc"
