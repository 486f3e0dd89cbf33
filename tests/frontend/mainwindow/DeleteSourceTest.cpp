// "Delete Source File" in the real program: through the document dialog (from
// its menu item, and from one dropped file), Add Multiple Files and a drop of
// several files, the editor saves a source again right after the new row is
// in, in place or by renaming a new file over it. That source keeps the
// edits and the user is told; the document holds what was stored, and a
// source left alone beside it goes as asked.

#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "frontend/dialogs/DocumentForm.h"
#include "frontend/list/DocumentListView.h"
#include "platform/FileUtils.h"
#include "store/DocumentFiles.h"
#include "store/StepHook.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/MenuDriving.h"
#include "tests/frontend/support/WorkingCopies.h"

#include <QCheckBox>
#include <QTest>

using namespace borvik;
using namespace borvik::test;

namespace {

// The source's content when the add reads it; the stored document must read back as exactly this.
const char kStored[] = "the letter as it was stored";
// What the hook writes into the source after the row is in; the source must still hold this once
// the add is over.
const char kEditedLetter[] = "the letter with the edits saved right after the row went in";

// Saves `path` again the first time the add of it has inserted its row.
class SaveAfterTheRowInsert {
public:
    // The hook is called with every step name but acts only on "add: row inserted", only once, and
    // only when the newest document row by id belongs to `path`. With several files, that lets the
    // row of the other file pass by untouched.
    SaveAfterTheRowInsert(const std::string& path, bool byRename)
    {
        SetStepHookForTesting([this, path, byRename](const std::string& step) {
            if (step != "add: row inserted" || saved_ ||
                Text("select original_name from document order by id desc limit 1") != path)
                return;
            // Set before the write, so a later matching step never saves a second time.
            saved_ = true;
            if (!byRename) {
                WriteTextFile(path, kEditedLetter);
                return;
            }
            // Replaces the source with a new file: the text goes to a ".new" sibling that is then
            // renamed over `path`, and a failed rename throws out of the hook.
            WriteTextFile(path + ".new", kEditedLetter);
            if (!RenameFile(path + ".new", path))
                throw std::runtime_error("rename failed");
        });
    }
    // The hook captures `this`, so it is cleared here and never outlives the object. For the same
    // reason copies are deleted, since a copy would hold a hook pointing at the original.
    ~SaveAfterTheRowInsert() { SetStepHookForTesting({}); }
    SaveAfterTheRowInsert(const SaveAfterTheRowInsert&) = delete;
    SaveAfterTheRowInsert& operator=(const SaveAfterTheRowInsert&) = delete;

    bool Saved() const { return saved_; }

private:
    bool saved_ = false;
};

// The exact entry the scripted user interface logs for the notice, as "ShowError(title|text)".
std::string Kept(const std::string& path)
{
    return "ShowError(Source file kept|The file \"" + path +
           "\" was not deleted: it changed after it was stored, so the cabinet holds it as it was before that change.)";
}

// The document a user opening it would get.
}  // namespace

class DeleteSourceTest : public QObject {
    Q_OBJECT
private slots:
    // Eight rows: each of the four ways of adding, once with the source saved in place and once
    // with it replaced by a rename.
    void ASourceSavedAgainAfterItsRowIsInIsKept_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("byRename");
        for (const char* way : {"document dialog", "one dropped file", "add multiple files", "several dropped files"}) {
            QTest::newRow((std::string(way) + ", saved in place").c_str()) << QString(way) << false;
            QTest::newRow((std::string(way) + ", replaced by rename").c_str()) << QString(way) << true;
        }
    }

    void ASourceSavedAgainAfterItsRowIsInIsKept()
    {
        QFETCH(QString, way);
        QFETCH(bool, byRename);
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        ScriptedUserInterface& ui = cab.Env().Ui();
        const std::string dir = cab.Env().Dir().Path() + "sources/";
        // Both sources go into the "sources/" directory; their full paths are what original_name
        // is later matched against.
        const std::string letter = cab.Source("letter.txt", kStored);
        const std::string other = cab.Source("other.txt", "left alone");
        // Only the two multi-file ways add other.txt as well, and only then is it asked to be
        // deleted.
        const bool several = way == "add multiple files" || way == "several dropped files";
        // Installed before any dialog runs, so the hook is in place when the add reaches its row
        // insert.
        SaveAfterTheRowInsert editor(letter, byRename);

        // Ticks the box for deleting the source and scripts a yes for the confirmation the program
        // asks.
        auto askToDelete = [&](QCheckBox* box) {
            box->setChecked(true);
            ui.AnswerConfirm(true);
        };
        if (way == "document dialog") {
            // WhileShown is set up before the action that opens the dialog; its body fills the
            // dialog and presses the button once it is shown.
            WhileShown<TDocumentForm>([&](TDocumentForm& d) {
                InNextFileDialog(dir, {"letter.txt"});
                ClickButton(d, "btnSelectFile");
                d.cbEncrypt->setChecked(true);
                askToDelete(d.cbDeleteOriginal);
                ClickButton(d, "BitBtn1");
            });
            QVERIFY(Choose(*form.mnuDocument, "Add Document to Archive"));
        } else if (way == "one dropped file") {
            WhileShown<TDocumentForm>([&](TDocumentForm& d) {
                d.cbCompress->setChecked(true);
                askToDelete(d.cbDeleteOriginal);
                ClickButton(d, "BitBtn1");
            });
            // One dropped file brings up the document dialog, with the file already chosen.
            QVERIFY(DropFiles(form.vtFiles->viewport(), {letter}));
        } else {
            WhileShown<TAddMultipleFilesForm>([&](TAddMultipleFilesForm& d) {
                d.cbEncrypt->setChecked(true);
                d.cbCompress->setChecked(true);
                askToDelete(d.cbDeleteOriginal);
                ClickButton(d, "BitBtn1");
            });
            if (way == "add multiple files") {
                InNextFileDialog(dir, {"other.txt", "letter.txt"});
                QVERIFY(Choose(*form.mnuDocument, "Add multiple documents"));
            } else {
                // Several dropped files bring up the Add Multiple Files form instead.
                QVERIFY(DropFiles(form.vtFiles->viewport(), {other, letter}));
            }
        }
        // Waits for the rows: 2 when both files were added, else 1.
        QTRY_COMPARE(Number("select count(*) from document"), several ? 2 : 1);
        QTRY_VERIFY(editor.Saved());
        // Exactly one error, the notice for letter: nothing is reported for other.txt.
        QTRY_COMPARE(ui.Calls("ShowError"), std::vector<std::string> {Kept(letter)});

        QCOMPARE(S(ReadTextFile(letter)), QString(kEditedLetter));
        const std::int32_t stored = Number("select id from document where original_name='" + letter + "'");
        QCOMPARE(S(ReadBack(stored)), QString(kStored));
        // other.txt is gone only when it was part of the add; in the single-file ways it was never
        // touched.
        QCOMPARE(FileExists(other), !several);
        const std::vector<std::string> left =
            several ? std::vector<std::string> {"letter.txt"} : std::vector<std::string> {"letter.txt", "other.txt"};
        // The "*" listing also proves that no ".new" file was left behind by the rename way.
        QCOMPARE(ListFilesByMask(dir, "*"), left);
    }
};

BORVIK_FRONTEND_SUITE(DeleteSourceTest);

#include "DeleteSourceTest.moc"
