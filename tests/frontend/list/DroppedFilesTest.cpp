// Files dropped onto the real main window from the desktop: the drag events go
// to the control under the pointer and reach the window as a real drop would.

#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "frontend/dialogs/DocumentForm.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/tree/FolderTreeView.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/SharedState.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/InputHandled.h"
#include "tests/frontend/support/MenuDriving.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace borvik;
using namespace borvik::test;

// Each slot builds its own cabinet window. It arranges the dialog's answers with WhileShown before
// the drop, because the drop itself brings the dialog up. It then reads back the document table,
// the stored files and the listed names.
class DroppedFilesTest : public QObject {
    Q_OBJECT
private slots:
    void OneFileOpensTheDocumentDialogWithIt()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        const std::string letter = cab.Source("letter.odt", "dear bank", "drop");
        bool shown = false;
        // The dialog comes prefilled from the dropped path: the name without its extension and the
        // type with its dot, so "letter.odt" gives "letter" and ".odt".
        WhileShown<TDocumentForm>([&](TDocumentForm& d) {
            shown = true;
            QCOMPARE(d.eOriginalFile->text(), S(letter));
            QCOMPARE(d.eDocumentName->text(), QString("letter"));
            QCOMPARE(d.eDocumentType->text(), QString(".odt"));
            // BitBtn1 accepts the dialog, and that stores the document; the assertions inside run
            // before it.
            ClickButton(d, "BitBtn1");
        });
        // Dropping on the list's viewport gives the drag events to the control under the pointer,
        // as a desktop drop would.
        QVERIFY(DropFiles(form.vtFiles->viewport(), {letter}));
        // QTRY is used because the drop only starts the dialog, which may still be showing when
        // DropFiles returns.
        QTRY_VERIFY(shown);
        QTRY_COMPARE(ListedNames(form), QStringList {"letter"});
        // Document 1 lands in folder 1, the selected folder. Its type has the dot, and
        // original_name keeps the full dropped path.
        QCOMPARE(S(Text("select folder_id || '|' || type || '|' || original_name from document where id=1")),
                 S("1|.odt|" + letter));
        // The SQL comparison yields 1 when the two dates match, as they do for a document that has
        // only been added.
        QCOMPARE(S(Text("select date_added = date_changed from document where id=1")), QString("1"));
        // Version 0 is the current stored body of document 1.
        QVERIFY(PathExists(GetCabinetFileName(1, 0)));
    }

    // Three dropped paths open the multiple-files dialog rather than the document dialog.
    void ThreeFilesOfWhichOneCannotBeStored()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(2));
        const std::string first = cab.Source("x.pdf.bak.pdf", "one", "drop");
        // A directory cannot be read as a file, whoever runs the program.
        const std::string unreadable = cab.Env().Dir().Path() + "drop/photos.d";
        // The directory has to exist so that it is listed with the others and then fails when it
        // is stored.
        QVERIFY(ForceDirectories(unreadable));
        const std::string third = cab.Source("Scan.JPG", "three", "drop");
        bool shown = false;
        WhileShown<TAddMultipleFilesForm>([&](TAddMultipleFilesForm& d) {
            shown = true;
            // The dialog lists the paths in drop order, so the directory is the second item.
            QCOMPARE(d.lbFiles->count(), 3);
            QCOMPARE(d.lbFiles->item(1)->text(), S(unreadable));
            // Deleting the originals asks for confirmation. The yes answer is queued before
            // BitBtn1 is clicked, since the question comes while the click is handled.
            d.cbDeleteOriginal->setChecked(true);
            cab.Env().Ui().AnswerConfirm(true);
            ClickButton(d, "BitBtn1");
        });
        // Dropped on the tree, the files still go to the selected folder.
        QVERIFY(DropFiles(form.tvCabinet->viewport(), {first, unreadable, third}));
        QTRY_VERIFY(shown);
        // Only two of the three are stored: the failure is reported once and the files after it
        // are still added.
        QTRY_COMPARE(Number("select count(*) from document"), 2);
        QCOMPARE(cab.Env().Ui().Calls("ShowError"),
                 std::vector<std::string> {"ShowError(Ouch...|Could not add file \"" + unreadable +
                                           "\" to the cabinet. :-()"});
        // Ids follow the order in which the files were stored, so the first file comes before
        // Scan.
        QCOMPARE(S(Text("select group_concat(folder_id || ':' || name, ' ') from (select * from document order by id)")),
                 QString("2:x.bak.pdf 2:Scan"));
        // The stored files' sources go; the one that failed stays.
        QVERIFY(!PathExists(first) && !PathExists(third));
        // The failed source is kept while the sources of the stored files are deleted.
        QVERIFY(DirectoryExists(unreadable));
        // The list sorts by name, so "Scan" comes before "x.bak.pdf".
        QCOMPARE(ListedNames(form), (QStringList {"Scan", "x.bak.pdf"}));
    }

    // One named pipe dropped: the document dialog says why it cannot be
    // stored and stays open; nothing is stored and the pipe is left alone.
    void OnePipeDroppedIsRefusedByTheDocumentDialog()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        QVERIFY(ForceDirectories(cab.Env().Dir().Path() + "drop"));
        const std::string pipe = cab.Env().Dir().Path() + "drop/notes.txt";
        // mkfifo returns 0 on success. Nothing ever writes to the pipe, so any read of it that
        // waited for a writer would never finish.
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        bool shown = false;
        WhileShown<TDocumentForm>([&](TDocumentForm& d) {
            shown = true;
            d.cbEncrypt->setChecked(true);
            ClickButton(d, "BitBtn1");
            // After the refusal the dialog is still open and the error has already been logged, so
            // both are checked before the dialog is closed.
            QVERIFY(d.isVisible());
            QCOMPARE(cab.Env().Ui().Calls("ShowError"),
                     std::vector<std::string> {"ShowError(Error Adding Document|Unable to open file \"" + pipe +
                                               "\": it is a named pipe, not a regular file)"});
            // BitBtn2 closes the dialog without adding anything.
            ClickButton(d, "BitBtn2");
        });
        QVERIFY(DropFiles(form.vtFiles->viewport(), {pipe}));
        QTRY_VERIFY(shown);
        QCOMPARE(Number("select count(*) from document"), 0);
        // The folder's directory stays empty, so no partial body was written for the pipe.
        QVERIFY(ListFilesByMask(GetFolderDirName(1), "*").empty());
        struct stat info {};
        // lstat looks at the path itself, which shows that it is still a FIFO and was not replaced
        // by a file.
        QVERIFY(::lstat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    }

    // A named pipe among the files, stored encrypted and compressed: it is
    // reported and left alone, and the others are added. The test finishing
    // at all shows that nothing waited for the pipe's writer.
    void APipeAmongTheFilesIsReportedAndTheOthersAdded()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(2));
        const std::string first = cab.Source("first.txt", "one", "drop");
        const std::string pipe = cab.Env().Dir().Path() + "drop/pipe.txt";
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        const std::string third = cab.Source("third.txt", "three", "drop");
        bool shown = false;
        WhileShown<TAddMultipleFilesForm>([&](TAddMultipleFilesForm& d) {
            shown = true;
            d.cbEncrypt->setChecked(true);
            d.cbCompress->setChecked(true);
            d.cbDeleteOriginal->setChecked(true);
            cab.Env().Ui().AnswerConfirm(true);
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(DropFiles(form.vtFiles->viewport(), {first, pipe, third}));
        QTRY_VERIFY(shown);
        // Two documents and one ShowError show that the pipe is skipped and the third file is
        // still stored after it.
        QTRY_COMPARE(Number("select count(*) from document"), 2);
        QCOMPARE(cab.Env().Ui().Calls("ShowError"),
                 std::vector<std::string> {"ShowError(Ouch...|Could not add file \"" + pipe +
                                           "\" to the cabinet. :-()"});
        // Each entry is name, then encrypted, then compressed: "11" means both flags are set for
        // both documents.
        QCOMPARE(S(Text("select group_concat(name || ':' || encrypted || compressed, ' ') from "
                        "(select * from document order by id)")),
                 QString("first:11 third:11"));
        // Stored bodies are named by document id, so "1" and "2" are the only files; nothing was
        // written for the pipe.
        QCOMPARE(ListFilesByMask(GetFolderDirName(2), "*"), (std::vector<std::string> {"1", "2"}));
        struct stat info {};
        QVERIFY(::lstat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
        QVERIFY(!PathExists(first) && !PathExists(third));
    }

    void LinkedFilesAreLeftWhereTheyLie()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // The folder's compress flag is set in the database and LoadTree makes the form read it
        // again. The dialog therefore starts with compress checked.
        cab.Exec("update folder set compress=1 where id=1");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(1));
        const std::string a = cab.Source("a.txt", "a", "drop");
        const std::string b = cab.Source("b.txt", "b", "drop");
        WhileShown<TAddMultipleFilesForm>([](TAddMultipleFilesForm& d) {
            QVERIFY(d.cbCompress->isChecked());
            // Clicking link clears compress and disables delete-original, because linked files
            // stay where they are.
            d.cbLink->click();
            QVERIFY(!d.cbCompress->isChecked() && !d.cbDeleteOriginal->isEnabled());
            ClickButton(d, "BitBtn1");
        });
        QVERIFY(DropFiles(form.vtFiles->viewport(), {a, b}));
        QTRY_COMPARE(Number("select count(*) from document"), 2);
        // Each entry is link followed by compressed: "10" means linked and not compressed.
        QCOMPARE(S(Text("select group_concat(link || compressed, ' ') from document")), QString("10 10"));
        // Linked documents put nothing in the folder's directory.
        QVERIFY(ListFilesByMask(GetFolderDirName(1), "*").empty());
        QVERIFY(PathExists(a) && PathExists(b));
    }

    void CancelAddsNothingAndADragWithoutFilesIsRefused()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        bool shown = false;
        WhileShown<TAddMultipleFilesForm>([&](TAddMultipleFilesForm& d) {
            shown = true;
            // BitBtn2 cancels the dialog.
            ClickButton(d, "BitBtn2");
        });
        QVERIFY(DropFiles(form.vtFiles->viewport(),
                          {cab.Source("a.txt", "a", "drop"), cab.Source("b.txt", "b", "drop")}));
        QTRY_VERIFY(shown);
        // Waits until the posted events are handled, so an add that was queued after the cancel
        // would already show in the count.
        QVERIFY(PostedEventsHandled());
        QCOMPARE(Number("select count(*) from document"), 0);

        // Plain text carries no file URLs, so Drop reports that the drop was refused.
        QMimeData text;
        text.setText("just some words");
        QVERIFY(!Drop(form.vtFiles->viewport(), text));
        QMimeData web;
        // A URL that is not a local file is refused as well.
        web.setUrls({QUrl("https://example.invalid/file.pdf")});
        QVERIFY(!Drop(form.vtFiles->viewport(), web));
    }
};

BORVIK_FRONTEND_SUITE(DroppedFilesTest);

#include "DroppedFilesTest.moc"
