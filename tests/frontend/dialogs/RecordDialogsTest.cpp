// The folder and document dialogs, opened through their drivers in the real
// main window on a real cabinet; what they write is read back from the database
// and, for documents, through the store.

#include "frontend/dialogs/DocumentForm.h"
#include "frontend/dialogs/FolderForm.h"
#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/mainwindow/DialogDrivers.h"
#include "frontend/tree/FolderTreeModel.h"
#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "store/StepHook.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/MenuDriving.h"
#include "tests/frontend/support/WorkingCopies.h"
#include "tests/support/SecondConnection.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace borvik;
using namespace borvik::test;

namespace {

// The drivers take their connection from the process-wide shared state rather than from the
// cabinet window, so every edit in these tests writes through that one connection.
SqliteConnection& Conn()
{
    return Shared().Connection;
}

// The handler is armed before the driver runs because the dialog is shown from inside the driver
// call, and the checks that follow the call read what it wrote. Node -1 asks for a new folder
// under parent; any other id edits that folder.
void RunEditFolder(CabinetWindow& cab, std::int32_t node, std::int32_t parent,
                   std::function<void(TFolderForm&)> act)
{
    WhileShown<TFolderForm>(std::move(act));
    EditFolder(Conn(), cab.Form(), node, parent);
}

// Doc -1 adds a new document from file, and an empty file leaves the path to be picked with
// Browse. An existing id edits that document's properties, taking the path from its stored row.
void RunEditDocument(CabinetWindow& cab, std::int32_t doc, const std::string& file,
                     std::function<void(TDocumentForm&)> act)
{
    WhileShown<TDocumentForm>(std::move(act));
    EditDocument(Conn(), cab.Form(), doc, file);
}

QString NodeText(CabinetWindow& cab, std::int32_t folder)
{
    const TFolderTreeNode* node = cab.Form().FindNodeByID(folder);
    return node ? S(node->Text) : QString("<none>");
}

// The document as a user opening it would get it.
bool Enabled(const QWidget* widget)
{
    return widget->isEnabled();
}

}  // namespace

// Covers the folder form's look and both driver paths, add and edit. Each test checks the database
// row and the tree node the form shows afterwards.
class FolderDialogTest : public QObject {
    Q_OBJECT
private slots:
    void LooksAsItShould()
    {
        TFolderForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Folder Properties"));
        // This is only a lower bound: the form may be larger than 504 by 271 but not smaller.
        QVERIFY(form.width() >= 504 && form.height() >= 271);
        QCOMPARE(form.minimumSize(), form.maximumSize());  // a fixed border
        QCOMPARE(form.palette().color(QPalette::Window), QColor(0x8C, 0xC5, 0xD0));
        QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QVERIFY(form.Label1->font().bold());
        QCOMPARE(form.cbCompress->text(), QString("Compress Files"));
        QCOMPARE(form.cbEncrypt->toolTip(), QString("When this option is checked, all files added\r\nto the folder "
                                                    "will be encrypted unless \r\notherwise specified."));
        QCOMPARE(form.cbHistory->toolTip(), QString("When this option is checked, last version\r\nof each file "
                                                    "added to the folder will be\r\nremembered after change."));
        // Options left to right, then the buttons at the bottom left.
        QVERIFY(form.cbCompress->x() < form.cbEncrypt->x() && form.cbEncrypt->x() < form.cbHistory->x());
        QVERIFY(form.BitBtn1->y() > form.cbHistory->y() && form.BitBtn1->x() < form.width() / 2);
        // Neither button becomes the default just by taking focus.
        QVERIFY(!form.BitBtn1->autoDefault() && !form.BitBtn2->autoDefault());

        // Records the Tab order by walking seven steps along the focus chain from the name box,
        // skipping widgets without Tab focus. The history box comes last, after both buttons.
        QStringList order;
        QWidget* at = form.eFolderName;
        for (int i = 0; i < 7; ++i) {
            order << at->objectName();
            do
                at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus));
        }
        QCOMPARE(order, (QStringList {"eFolderName", "mFolderDescription", "cbCompress", "cbEncrypt", "BitBtn1",
                                      "BitBtn2", "cbHistory"}));
    }

    void NewSubfolderStartsWithTheParentsOptions()
    {
        CabinetWindow cab;
        // The options are set straight in the database, then the tree is reloaded so the form
        // holds them before the dialog opens.
        cab.Exec("update folder set compress=1, history=1, description='papers' where id=1");
        cab.Form().LoadTree();
        QVERIFY(cab.Form().SelectFolderByID(1));

        bool shown = false;
        // The new subfolder starts with the parent's compress and history flags, but not with its
        // description.
        RunEditFolder(cab, -1, 1, [&](TFolderForm& d) {
            shown = true;
            QCOMPARE(d.windowTitle(), QString("Add New Folder in \"Documents\""));
            QCOMPARE(d.eFolderName->text(), QString("Enter Folder Name"));
            QCOMPARE(d.mFolderDescription->toPlainText(), QString());
            QVERIFY(d.cbCompress->isChecked() && d.cbHistory->isChecked() && !d.cbEncrypt->isChecked());
            QTRY_COMPARE(QApplication::focusWidget(), d.eFolderName);
            // The name and description are typed with surrounding blanks and line breaks. The row
            // read back has both trimmed, while the inner newline is kept.
            d.eFolderName->setText("  Reports  ");
            d.mFolderDescription->setPlainText("\r\n  monthly\nand yearly  \n");
            d.cbEncrypt->setChecked(true);
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
            // The new folder takes id 3, after folders 0, 1 and 2 that the cabinet starts with, as
            // the count of 3 below confirms.
            QCOMPARE(d.ID, 3);
        });
        QVERIFY(shown);
        // Encrypt, compress and history are joined as digits, so "111" means all three are set:
        // compress and history come from the parent, and encrypt was ticked in the dialog.
        QCOMPARE(S(Text("select name || '|' || parent_id || '|' || description || '|' || encrypt || compress || "
                        "history from folder where id=3")),
                 QString("Reports|1|monthly\nand yearly|111"));
        // The last child of its parent, selected, its (empty) list shown.
        const TFolderTreeNode* parent = cab.Form().FindNodeByID(1);
        QVERIFY(parent && !parent->Children().empty());
        const TFolderTreeNode* node = parent->Children().back().get();
        QCOMPARE(node->FID, 3);
        QCOMPARE(S(node->Text), QString("Reports"));
        QCOMPARE(S(node->FDescription), QString("monthly\nand yearly"));
        QVERIFY(node->FEncrypt && node->FCompress && node->FHistory);
        QCOMPARE(cab.Form().SelectedFolderID(), 3);
        QCOMPARE(cab.Form().FileModel->rowCount(), 0);
        QCOMPARE(cab.Form().gbFolderInfo->title(), QString("Reports"));
    }

    void SiblingNamesAreRefusedAndItsOwnIsAccepted()
    {
        // A document in folder 2 gives its node a count to show in the caption.
        CabinetWindow cab;
        (void)cab.AddFile(2, "holiday");
        QVERIFY(cab.Form().SelectFolderByID(2));
        ScriptedUserInterface& ui = cab.Env().Ui();

        RunEditFolder(cab, 2, 0, [&](TFolderForm& d) {
            QCOMPARE(d.windowTitle(), QString("Edit Folder Properties"));
            QCOMPARE(d.eFolderName->text(), QString("Pictures"));
            // "Documents" is folder 1, a sibling under root 0. The trailing blank is trimmed
            // before the clash check, and the box is left showing the trimmed text.
            d.eFolderName->setText("Documents ");
            ClickButton(d, "BitBtn1");
            QVERIFY(d.isVisible());
            QCOMPARE(ui.Calls("ShowNotice"),
                     std::vector<std::string> {
                         "ShowNotice(You can not use the same folder name twice under same parent folder!)"});
            QCOMPARE(d.eFolderName->text(), QString("Documents"));
            // Neither the root's name, which its children share a parent id with.
            d.eFolderName->setText("Archive");
            ClickButton(d, "BitBtn1");
            QVERIFY(d.isVisible());
            QCOMPARE(ui.Calls("ShowNotice").size(), std::size_t(2));

            // The folder's own current name is no clash, so this OK closes the dialog.
            d.eFolderName->setText("Pictures");
            d.mFolderDescription->setPlainText("from the camera");
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(S(Text("select name || '|' || description from folder where id=2")),
                 QString("Pictures|from the camera"));
        // Editing adds no row; the count is still the three starting folders.
        QCOMPARE(Number("select count(*) from folder"), 3);
        // The node's count comes back with the list's reload.
        QCOMPARE(NodeText(cab, 2), QString("Pictures (1)"));
        QCOMPARE(cab.Form().mFolderInfo->toPlainText(), QString("from the camera"));

        // Another letter case is another name.
        RunEditFolder(cab, 2, 0, [&](TFolderForm& d) {
            // The comparison is case-sensitive: lower-case "documents" passes, and no third notice
            // is shown.
            d.eFolderName->setText("documents");
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(NodeText(cab, 2), QString("documents (1)"));
        QCOMPARE(ui.Calls("ShowNotice").size(), std::size_t(2));
    }

    void QuotesBlanksAndRefusedNames()
    {
        CabinetWindow cab;
        QVERIFY(cab.Form().SelectFolderByID(0));
        ScriptedUserInterface& ui = cab.Env().Ui();
        // Holding both kinds of quote checks that the insert keeps them in the name as typed.
        const QString quoted = "O'Brien's \"old\" papers";

        RunEditFolder(cab, -1, 0, [&](TFolderForm& d) {
            QCOMPARE(d.windowTitle(), QString("Add New Folder in \"Archive\""));
            // Blanks and a tab trim to empty, which is refused with an error, and the name box is
            // left cleared.
            d.eFolderName->setText(" \t ");
            ClickButton(d, "BitBtn1");
            QVERIFY(d.isVisible());
            QCOMPARE(ui.Calls("ShowError"),
                     std::vector<std::string> {"ShowError(Please Enter Folder Name|Folder name must not be empty!)"});
            QCOMPARE(d.eFolderName->text(), QString());
            d.eFolderName->setText("  " + quoted + " ");
            d.mFolderDescription->setPlainText("it's 'quoted'");
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(S(Text("select name || '|' || description from folder where id=3")),
                 quoted + "|it's 'quoted'");
        QCOMPARE(NodeText(cab, 3), quoted);

        // Cancel writes nothing and leaves the tree and its selection.
        RunEditFolder(cab, 3, 0, [&](TFolderForm& d) {
            QCOMPARE(d.eFolderName->text(), quoted);
            d.eFolderName->setText("changed");
            QTest::keyClick(&d, Qt::Key_Escape);  // no key closes the dialog
            QVERIFY(d.isVisible());
            // BitBtn2 cancels, so the typed "changed" is never written.
            ClickButton(d, "BitBtn2");
        });
        QCOMPARE(S(Text("select name from folder where id=3")), quoted);
        QCOMPARE(NodeText(cab, 3), quoted);
        QCOMPARE(cab.Form().SelectedFolderID(), 3);
    }
};

// Covers the document form's look, its link rule and the add and edit drivers. Each test reads
// results back from the row, the stored body and the list selection.
class DocumentDialogTest : public QObject {
    Q_OBJECT
private slots:
    void LooksAsItShould()
    {
        TDocumentForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("DocumentForm"));
        QVERIFY(form.width() >= 505 && form.height() >= 318);
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.palette().color(QPalette::Window), QColor(0x8C, 0xC5, 0xD0));
        QVERIFY(form.eOriginalFile->isReadOnly() && form.eOriginalFile->font().italic());
        QCOMPARE(form.eOriginalFile->palette().color(QPalette::Base), QColor(0xE4, 0xE4, 0xE4));
        QVERIFY(form.eDocumentType->isReadOnly() && form.eDocumentType->font().italic());
        // The category field and its label stay hidden, and the add test below reads the category
        // column back empty.
        QVERIFY(form.eCategory->isHidden() && form.Label5->isHidden());
        QCOMPARE(form.btnSelectFile->toolTip(), QString("Browse..."));
        QCOMPARE(form.cbLink->toolTip(),
                 QString("Check this option to let Borvik only\r\ntrack external file without copying it \r\nto "
                         "internal archive. External files are left\r\nunmodified and will not be compressed,\r\n"
                         "encrypted or history-tracked."));
        QCOMPARE(form.cbDeleteOriginal->toolTip(), QString("Be careful - if you set this option on, \r\noriginal "
                                                           "file will be deleted after Borvik adds \r\nit to the "
                                                           "archive!"));
        QCOMPARE(form.imgDeleteOriginal->toolTip(), form.cbDeleteOriginal->toolTip());
        QCOMPARE(form.cbCompress->toolTip(),
                 QString("Set this otpion if you want the file in the archive\r\nto be stored compressed."));
        QVERIFY(form.cbDeleteOriginal->x() > form.width() / 2 && form.cbDeleteOriginal->y() > form.cbHistory->y());
    }

    // This runs without a cabinet. New is set as an add would set it, and the four storing boxes
    // are ticked before link so that clearing them is visible.
    void LinkBoxLocksTheStoringOptions()
    {
        TDocumentForm form;
        form.New = true;
        form.cbCompress->setChecked(true);
        form.cbHistory->setChecked(true);
        form.cbDeleteOriginal->setChecked(true);
        form.cbLink->setChecked(true);
        for (QCheckBox* box : {form.cbCompress, form.cbEncrypt, form.cbHistory, form.cbDeleteOriginal})
            QVERIFY(!box->isChecked() && !box->isEnabled());
        form.FormActivate();  // a later activation keeps them locked
        for (QCheckBox* box : {form.cbCompress, form.cbEncrypt, form.cbHistory, form.cbDeleteOriginal})
            QVERIFY(!box->isEnabled());
        // Unticking link enables the boxes again but leaves them cleared; the earlier ticks are
        // not restored.
        form.cbLink->setChecked(false);
        for (QCheckBox* box : {form.cbCompress, form.cbEncrypt, form.cbHistory, form.cbDeleteOriginal})
            QVERIFY(!box->isChecked() && box->isEnabled());
    }

    void NewDocumentWithEachOptionReadsBack()
    {
        CabinetWindow cab;
        // Folder 1 gets encrypt and history, so the dialog's presets can be told apart from
        // unticked defaults.
        cab.Exec("update folder set encrypt=1, history=1 where id=1");
        cab.Form().LoadTree();
        QVERIFY(cab.Form().SelectFolderByID(1));
        struct Case {
            bool encrypt, compress, history;
        };
        // Four combinations of the storing flags. Each case adds one document, so the ids run 1 to
        // 4.
        const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, false}};
        std::int32_t expectedId = 0;
        for (const Case& c : cases) {
            ++expectedId;
            const std::string content = "Body of " + std::to_string(expectedId) + std::string(3000, 'x') + "!";
            // The file name has two dots. Only the last extension is split off, so the name keeps
            // "2013.final N" and the type is ".pdf".
            const std::string source = cab.Source("Tax 2013.final " + std::to_string(expectedId) + ".pdf", content);
            RunEditDocument(cab, -1, source, [&](TDocumentForm& d) {
                QCOMPARE(d.windowTitle(), QString("Add New Document in \"Documents\""));
                QCOMPARE(d.eOriginalFile->text(), S(source));
                QCOMPARE(d.eDocumentName->text(), S("Tax 2013.final " + std::to_string(expectedId)));
                QCOMPARE(d.eDocumentType->text(), QString(".pdf"));
                // The folder's options, all open to change.
                QVERIFY(d.cbEncrypt->isChecked() && d.cbHistory->isChecked() && !d.cbCompress->isChecked());
                QVERIFY(Enabled(d.cbLink) && Enabled(d.cbEncrypt) && Enabled(d.cbCompress) && Enabled(d.cbHistory));
                QVERIFY(!d.cbDeleteOriginal->isChecked() && d.btnSelectFile->isVisible());
                QTRY_COMPARE(QApplication::focusWidget(), d.eDocumentName);
                d.cbEncrypt->setChecked(c.encrypt);
                d.cbCompress->setChecked(c.compress);
                d.cbHistory->setChecked(c.history);
                // The description is typed with a leading blank and a trailing CR LF and is stored
                // as "scanned".
                d.mFolderDescription->setPlainText(" scanned\r\n");
                ClickButton(d, "BitBtn1");
                QVERIFY(!d.isVisible());
                QCOMPARE(d.ID, expectedId);
            });
            const std::string id = std::to_string(expectedId);
            // Flags are joined as encrypted, compressed, history and link, where link is always 0
            // here. date_added equal to date_changed gives 1 for a fresh add. For case {true,
            // true, false} the digits read "1100".
            QCOMPARE(S(Text("select folder_id || '|' || name || '|' || original_name || '|' || description || '|' || "
                            "type || '|' || category || '|' || encrypted || compressed || history || link || '|' || "
                            "(date_added = date_changed) from document where id=" + id)),
                     S("1|Tax 2013.final " + id + "|" + source + "|scanned|.pdf||" + (c.encrypt ? "1" : "0") +
                       (c.compress ? "1" : "0") + (c.history ? "1" : "0") + "0|1"));
            // ReadBack goes through the store, so it returns the original content whatever storing
            // flags were used.
            QCOMPARE(S(ReadBack(expectedId)), S(content));
            // The raw file lives under FilesDir at <folder>/<id>. It equals the source only when
            // the body is neither encrypted nor compressed. The four-byte prefix is present
            // exactly when compression is on, including the encrypted and compressed case.
            const std::string body = ReadTextFile(cab.FilesDir() + "1/" + id);
            QCOMPARE(body == content, !c.encrypt && !c.compress);
            QCOMPARE(body.rfind(std::string("ZAR\0", 4), 0) == 0, c.compress);
            QVERIFY(FileExists(source));  // kept: the box was not checked
            // The new row is the list's last, selected.
            const std::optional<SelectedFileRow> row = cab.Form().FirstSelectedFileRow();
            QVERIFY(row && row->Item.ID == expectedId);
            QCOMPARE(S(row->Item.Description), QString("scanned"));
            QCOMPARE(cab.Form().vtFiles->selectionModel()->selectedRows().size(), 1);
            cab.Form().ReloadDocuments();  // as the add action does after the driver
        }
    }

    void BrowseChoosesTheFileAndNoFolderMeansTheRoot()
    {
        CabinetWindow cab;
        // Clearing the tree selection makes the root, folder 0, the target, and the title uses its
        // name.
        cab.Form().SelectFolderNode(nullptr);
        const std::string first = cab.Source("first.odt", "one");
        const std::string second = cab.Source("second.v2.txt", "two");
        ScriptedUserInterface& ui = cab.Env().Ui();

        RunEditDocument(cab, -1, "", [&](TDocumentForm& d) {
            QCOMPARE(d.windowTitle(), QString("Add New Document in \"Archive\""));
            QCOMPARE(d.FOLDER_ID, 0);
            // OK with no file chosen shows an error, and the test carries on with the dialog still
            // open.
            ClickButton(d, "BitBtn1");
            QCOMPARE(ui.Calls("ShowError"),
                     std::vector<std::string> {"ShowError(Oooops!|You should choose a document to add...)"});
            // With no file named yet the choice starts in the user's home.
            QString startedIn;
            WhenModal<QFileDialog>([&](QFileDialog* files) {
                startedIn = files->directory().absolutePath();
                files->reject();
            });
            ClickButton(d, "btnSelectFile");
            QCOMPARE(QFileInfo(startedIn).canonicalFilePath(), QFileInfo(QDir::homePath()).canonicalFilePath());
            QCOMPARE(d.eOriginalFile->text(), QString());
            // Two accepted choices in a row; the path box follows each one.
            for (const std::string& chosen : {first, second}) {
                WhenModal<QFileDialog>([chosen](QFileDialog* files) {
                    files->selectFile(S(chosen));
                    QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
                });
                ClickButton(d, "btnSelectFile");
                QCOMPARE(d.eOriginalFile->text(), S(chosen));
            }
            // The name from the first choice stays; the type follows the second.
            QCOMPARE(d.eDocumentName->text(), QString("first"));
            QCOMPARE(d.eDocumentType->text(), QString(".txt"));
            // A cancelled choice changes nothing; the dialog starts where the path box points.
            WhenModal<QFileDialog>([&](QFileDialog* files) {
                QCOMPARE(QFileInfo(files->directory().absolutePath()).canonicalFilePath(),
                         QFileInfo(S(cab.Env().Dir().Path() + "sources")).canonicalFilePath());
                files->reject();
            });
            ClickButton(d, "btnSelectFile");
            QCOMPARE(d.eOriginalFile->text(), S(second));

            // A blank name is refused even once a file is chosen.
            d.eDocumentName->setText("  ");
            ClickButton(d, "BitBtn1");
            QVERIFY(d.isVisible());
            QCOMPARE(ui.Calls("ShowError").back(),
                     std::string("ShowError(Please Enter Document Name|Document name must not be empty!)"));
            // The comma and apostrophe are stored as typed.
            d.eDocumentName->setText("Second, it's");
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(cab.Form().SelectedFolderID(), 0);
        QCOMPARE(S(Text("select folder_id || '|' || name || '|' || type from document where id=1")),
                 QString("0|Second, it's|.txt"));
        // The stored body is the second file's.
        QCOMPARE(S(ReadBack(1)), QString("two"));
    }

    void LinkedDocumentStaysWhereItIs()
    {
        CabinetWindow cab;
        // All three folder options are on, so the zeros in the linked row come from linking, not
        // from the folder.
        cab.Exec("update folder set compress=1, encrypt=1, history=1 where id=1");
        cab.Form().LoadTree();
        QVERIFY(cab.Form().SelectFolderByID(1));
        const std::string source = cab.Source("it's linked.txt", "linked body");
        RunEditDocument(cab, -1, source, [&](TDocumentForm& d) {
            d.cbDeleteOriginal->setChecked(true);
            d.cbLink->setChecked(true);
            ClickButton(d, "BitBtn1");  // no question: linking cleared the box
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(S(Text("select encrypted || compressed || history || link || '|' || (date_added = date_changed) || "
                        "'|' || original_name from document where id=1")),
                 S("0001|1|" + source));
        QVERIFY(!PathExists(cab.FilesDir() + "1/1"));
        QCOMPARE(S(ReadTextFile(source)), QString("linked body"));
        QVERIFY(cab.Env().Ui().Calls("Confirm").empty());
    }

    // A backup tool or a database browser reads the cabinet's database just
    // as the new document's row is written: the dialog's add waits for it and
    // goes through.
    void AnAddWaitsForAnotherProgramReadingTheDatabase()
    {
        CabinetWindow cab;
        QVERIFY(cab.Form().SelectFolderByID(1));
        // A second connection opens the same database file, so it can hold a read while the add is
        // in progress.
        SecondConnection other(Shared().DBName);
        bool held = false;
        // The hook is called at named steps inside the add. At "add: body stored", between storing
        // the body and writing the row, the other connection takes a read and releases it after
        // 500 ms. The held flag limits this to the first pass.
        SetStepHookForTesting([&](const std::string& step) {
            if (step == "add: body stored" && !held) {
                held = true;
                other.HoldRead();
                other.ReleaseAfter(std::chrono::milliseconds(500));
            }
        });
        const std::string source = cab.Source("letter.txt", "Dear Anna");
        RunEditDocument(cab, -1, source, [&](TDocumentForm& d) {
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        // The hook is cleared before the checks, since its lambda captures this test's locals by
        // reference.
        SetStepHookForTesting({});
        QVERIFY(held);
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());
        QCOMPARE(Number("select count(*) from document"), 1);
        QCOMPARE(S(ReadBack(1)), QString("Dear Anna"));
        QCOMPARE(cab.Form().FileModel->rowCount(), 1);
    }

    void FailedStoreLeavesNothingAndKeepsTheDialogOpen()
    {
        CabinetWindow cab;
        QVERIFY(cab.Form().SelectFolderByID(1));
        ScriptedUserInterface& ui = cab.Env().Ui();
        // The source is created and filled into the dialog, then deleted before OK, so opening it
        // fails.
        const std::string source = cab.Source("vanishing.txt", "soon gone");
        RunEditDocument(cab, -1, source, [&](TDocumentForm& d) {
            d.cbCompress->setChecked(true);
            (void)DeleteFileIfExists(source);  // removed after it was chosen
            ClickButton(d, "BitBtn1");
            QVERIFY(d.isVisible());
            // The error names the path, and the dialog stays open with its fields kept for another
            // try.
            QCOMPARE(ui.Calls("ShowError"), std::vector<std::string> {"ShowError(Error Adding Document|Unable to open "
                                                                      "file \"" + source + "\")"});
            QCOMPARE(d.eDocumentName->text(), QString("vanishing"));
            ClickButton(d, "BitBtn2");
        });
        QCOMPARE(Number("select count(*) from document"), 0);
        QVERIFY(!PathExists(cab.FilesDir() + "1/1"));
        QCOMPARE(cab.Form().FileModel->rowCount(), 0);

        // A refused row takes the stored body back with it.
        const std::string kept = cab.Source("kept.txt", "stays put");
        // The trigger aborts every insert into document with its own message, which the error
        // shows after the connection's prefix.
        cab.Exec("create trigger refuse before insert on document begin select raise(abort, 'disk says no'); end");
        RunEditDocument(cab, -1, kept, [&](TDocumentForm& d) {
            d.cbDeleteOriginal->setChecked(true);
            // Answering yes takes the delete-original path, yet the source survives because the
            // add failed.
            ui.AnswerConfirm(true);
            ClickButton(d, "BitBtn1");
            QVERIFY(d.isVisible());
            QCOMPARE(S(ui.Calls("ShowError").back()), QString("ShowError(Error Adding Document|SqliteConnection : disk says no)"));
            ClickButton(d, "BitBtn2");
        });
        QCOMPARE(Number("select count(*) from document"), 0);
        QVERIFY(!PathExists(cab.FilesDir() + "1/1"));
        QCOMPARE(S(ReadTextFile(kept)), QString("stays put"));
    }

    void DeleteSourceAskedFirstNoThenYes()
    {
        CabinetWindow cab;
        QVERIFY(cab.Form().SelectFolderByID(1));
        ScriptedUserInterface& ui = cab.Env().Ui();
        const std::string source = cab.Source("only copy.txt", "precious");
        const std::string question =
            "Confirm(Delete original file?|You have decided to delete the original file. If you do so, the only copy "
            "will be stored within and accessible only by Borvik.\r\n\r\nAre you SURE you want to remove source file?)";
        RunEditDocument(cab, -1, source, [&](TDocumentForm& d) {
            d.cbEncrypt->setChecked(true);
            d.cbDeleteOriginal->setChecked(true);
            // With no as the answer nothing is written, the box stays ticked and the dialog stays
            // open.
            ui.AnswerConfirm(false);
            ClickButton(d, "BitBtn1");
            QVERIFY(d.isVisible());
            QVERIFY(d.cbDeleteOriginal->isChecked());
            QCOMPARE(ui.Calls("Confirm"), std::vector<std::string> {question});
            QCOMPARE(Number("select count(*) from document"), 0);
            QVERIFY(FileExists(source) && !PathExists(cab.FilesDir() + "1/1"));

            // The second OK asks again, making two Confirm calls in all. Answered yes, it stores
            // the body and removes the source.
            ui.AnswerConfirm(true);
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(ui.Calls("Confirm").size(), std::size_t(2));
        QVERIFY(!PathExists(source));
        // "10" means encrypted and not linked.
        QCOMPARE(S(Text("select encrypted || link from document where id=1")), QString("10"));
        QCOMPARE(S(ReadBack(1)), QString("precious"));
    }

    void EditingKeepsHowTheBodyIsStored()
    {
        CabinetWindow cab;
        QVERIFY(cab.Form().SelectFolderByID(1));
        const std::string linkedFile = cab.Source("outside.txt", "outside");
        // The first document is added linked and the second encrypted, straight through the store.
        // The reload puts both rows in the list with ids 1 and 2.
        const std::int32_t linked = AddDocument(1, "Linked", linkedFile, 0, false, false, false, true);
        const std::string storedFile = cab.Source("stored.txt", "stored");
        const std::int32_t stored = AddDocument(1, "Stored", storedFile, 0, true, false, false, false);
        QVERIFY(linked == 1 && stored == 2);
        cab.Form().ReloadDocuments();

        QVERIFY(cab.Form().SelectFileRow(linked, 0));
        RunEditDocument(cab, linked, "", [&](TDocumentForm& d) {
            QCOMPARE(d.windowTitle(), QString("Edit Document Properties"));
            QCOMPARE(d.eDocumentName->text(), QString("Linked"));
            QCOMPARE(d.eOriginalFile->text(), S(linkedFile));
            QCOMPARE(d.eDocumentType->text(), QString(".txt"));
            // For a linked document the link box is ticked and locked, the storing boxes are off
            // and locked, and Browse and the delete-original controls are hidden.
            QVERIFY(d.cbLink->isChecked() && !Enabled(d.cbLink));
            for (QCheckBox* box : {d.cbCompress, d.cbEncrypt, d.cbHistory})
                QVERIFY(!box->isChecked() && !box->isEnabled());
            QVERIFY(d.btnSelectFile->isHidden() && d.cbDeleteOriginal->isHidden() && d.imgDeleteOriginal->isHidden());
            d.mFolderDescription->setPlainText("kept outside");
            // The watch poll reloads the list meanwhile; the row is found again by its id.
            cab.Form().ReloadDocuments();
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(S(Text("select description || '|' || link || encrypted || compressed || history from document "
                        "where id=1")),
                 QString("kept outside|1000"));
        std::optional<SelectedFileRow> row = cab.Form().FirstSelectedFileRow();
        QVERIFY(row && row->Item.ID == linked && row->Item.Link);
        QCOMPARE(S(row->Item.Description), QString("kept outside"));
        QCOMPARE(cab.Form().vtFiles->selectionModel()->selectedRows().size(), 1);

        // Encryption stays as stored; history may change.
        QVERIFY(cab.Form().SelectFileRow(stored, 0));
        RunEditDocument(cab, stored, "", [&](TDocumentForm& d) {
            // A stored document keeps encryption, compression and link locked to how its body was
            // stored; history stays editable.
            QVERIFY(d.cbEncrypt->isChecked() && !Enabled(d.cbEncrypt) && !Enabled(d.cbCompress));
            QVERIFY(!Enabled(d.cbLink) && Enabled(d.cbHistory));
            d.cbHistory->setChecked(true);
            d.eDocumentName->setText(" Stored, renamed ");
            ClickButton(d, "BitBtn1");
            QVERIFY(!d.isVisible());
        });
        // "0101" means history is now on and encryption is kept. The name is trimmed, and the body
        // still reads back unchanged.
        QCOMPARE(S(Text("select name || '|' || link || encrypted || compressed || history from document where id=2")),
                 QString("Stored, renamed|0101"));
        QCOMPARE(S(ReadBack(stored)), QString("stored"));
        row = cab.Form().FirstSelectedFileRow();
        QVERIFY(row && row->Item.ID == stored && row->Item.History);
        QCOMPARE(S(row->Item.DocumentName), QString("Stored, renamed"));

        // Cancel leaves the row and the database as they were.
        RunEditDocument(cab, stored, "", [&](TDocumentForm& d) {
            d.eDocumentName->setText("Not saved");
            ClickButton(d, "BitBtn2");
        });
        QCOMPARE(S(Text("select name from document where id=2")), QString("Stored, renamed"));
        // The list row keeps the saved name too, not the typed one.
        QCOMPARE(S(cab.Form().FindFileRow(stored, 0)->DocumentName), QString("Stored, renamed"));
    }
};

BORVIK_FRONTEND_SUITE(FolderDialogTest);
BORVIK_FRONTEND_SUITE(DocumentDialogTest);

#include "RecordDialogsTest.moc"
