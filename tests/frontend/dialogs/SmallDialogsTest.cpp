/*
 * Tests the add-multiple-files dialog and the about box. The multiple-files dialog is run through
 * AskAddMultipleFiles with a fixed list of three paths and preset storing flags. A handler armed
 * with WhileShown works the dialog while it is up, and the returned optional holds the chosen
 * options, or is empty when the dialog is closed without adding. Questions go to a scripted user
 * interface whose answers are queued in order and whose log is compared against the exact prompt
 * text. The about box is checked for its fixed size, its label layout and that only its OK button
 * closes it.
 */
#include "frontend/dialogs/AboutForm.h"
#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "tests/frontend/support/MenuDriving.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace borvik;
using namespace borvik::test;

namespace {

// This is compared whole against the interface log, so any change to the prompt wording has to be
// made here as well.
const char kDeleteQuestion[] =
    "Confirm(Delete Original Files(s)?|You have checked the option to delete original files on their original "
    "locations after adding them to the archive. You can later restore files to their original locations but please "
    "confirm that you really want to do that. \r\n\r\nAre you sure you want to delete original files?)";

// The paths are deliberately unsorted; the list must show them in this order.
const std::vector<std::string> kPaths {"/home/anna/b.pdf", "/home/anna/a.txt", "/home/anna/c d.odt"};

// These are the four boxes that the link option clears and locks; the link box itself is left out.
std::vector<QCheckBox*> StoringBoxes(TAddMultipleFilesForm& form)
{
    return {form.cbCompress, form.cbEncrypt, form.cbHistory, form.cbDeleteOriginal};
}

// Runs the dialog as both ways of adding several files do, with `act` working it
// while it is up.
std::optional<AddMultipleOptions> RunAddMultiple(const std::function<void(TAddMultipleFilesForm*)>& act,
                                                 bool compress = true, bool encrypt = false, bool history = true)
{
    // The handler is armed before the call because AskAddMultipleFiles shows the dialog and
    // returns only after it closes. Compress and history default on and encrypt off, as the
    // presets the dialog must show.
    WhileShown<TAddMultipleFilesForm>([act](TAddMultipleFilesForm& dialog) { act(&dialog); });
    return AskAddMultipleFiles(kPaths, compress, encrypt, history);
}

// A label shows all of its text when its own size holds what it asks for.
bool ShowsAllOf(const QLabel& label)
{
    // The label's size hint must fit its own size, and its geometry must lie inside the parent, so
    // neither the label nor the window cuts its text.
    return label.sizeHint().width() <= label.width() && label.sizeHint().height() <= label.height() &&
           label.parentWidget()->rect().contains(label.geometry());
}

}  // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void AddMultipleLooksAsItShould()
    {
        TAddMultipleFilesForm form;
        QCOMPARE(form.windowTitle(), QString("Add Multiple Files"));
        QCOMPARE(form.size(), QSize(537, 427));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(0x8C, 0xC5, 0xD0));
        QCOMPARE(form.Label1->text(), QString("You have selected following files to be added to the archive:"));
        QCOMPARE(form.GroupBox1->title(), QString("Options which will be applied to all selected files"));
        QCOMPARE(form.cbCompress->text(), QString("Compress"));
        QCOMPARE(form.cbEncrypt->text(), QString("Encrypt"));
        QCOMPARE(form.cbHistory->text(), QString("Keep File History"));
        QCOMPARE(form.cbLink->text(), QString("Link Files"));
        QCOMPARE(form.cbDeleteOriginal->text(), QString("Delete Source Files"));
        QCOMPARE(form.BitBtn1->text(), QString("Add File(s)"));
        QCOMPARE(form.BitBtn2->text(), QString("Cancel"));
        QVERIFY(!form.BitBtn1->icon().isNull());
        QVERIFY(!form.BitBtn2->icon().isNull());
        QCOMPARE(form.cbCompress->toolTip(),
                 QString("Set this otpion if you want the file in the archive\r\nto be stored compressed."));
        QCOMPARE(form.imgDeleteOriginal1->toolTip(), form.cbLink->toolTip());
        QCOMPARE(form.imgDeleteOriginal->toolTip(), form.cbDeleteOriginal->toolTip());
        QVERIFY(form.cbDeleteOriginal->toolTip().startsWith("Be careful - if you set this option on, \r\n"));
        QVERIFY(!form.imgDeleteOriginal->pixmap().isNull());
        QVERIFY(!form.imgDeleteOriginal1->pixmap().isNull());
        QCOMPARE(form.cbCompress->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        std::vector<QCheckBox*> boxes = StoringBoxes(form);
        boxes.push_back(form.cbLink);
        for (QCheckBox* box : boxes)
            QVERIFY2(!box->isChecked() && box->isEnabled(), qPrintable(box->objectName()));
    }

    void ListsThePathsAndPresetsTheFoldersOptions()
    {
        QStringList listed;
        AddMultipleOptions shown;
        const auto answer = RunAddMultiple([&](TAddMultipleFilesForm* dialog) {
            for (int i = 0; i < dialog->lbFiles->count(); ++i)
                listed << dialog->lbFiles->item(i)->text();
            // Reading the options while the dialog is up shows the presets already applied.
            shown = dialog->Options();
            ClickButton(*dialog, "BitBtn1");
        });
        QCOMPARE(listed, (QStringList {"/home/anna/b.pdf", "/home/anna/a.txt", "/home/anna/c d.odt"}));
        QVERIFY(shown.Compress && !shown.Encrypt && shown.History && !shown.Link && !shown.DeleteOriginal);
        // Without the delete option Add File(s) closes at once with OK, asking nothing.
        QVERIFY(answer.has_value());
        QVERIFY(answer->Compress && !answer->Encrypt && answer->History && !answer->Link && !answer->DeleteOriginal);
    }

    void LinkFilesClearsAndLocksTheStoringOptions()
    {
        TAddMultipleFilesForm form;
        form.show();
        for (QCheckBox* box : StoringBoxes(form))
            box->setChecked(true);
        // Clicking link clears all four storing boxes and locks them, even though each was ticked.
        ClickBox(form.cbLink);
        QVERIFY(form.cbLink->isChecked());
        for (QCheckBox* box : StoringBoxes(form))
            QVERIFY2(!box->isChecked() && !box->isEnabled(), qPrintable(box->objectName()));

        ClickBox(form.cbLink);
        for (QCheckBox* box : StoringBoxes(form))
            QVERIFY2(!box->isChecked() && box->isEnabled(), qPrintable(box->objectName()));

        // Set by a caller rather than clicked, the rule holds just the same.
        AddMultipleOptions linked;
        linked.Compress = linked.DeleteOriginal = linked.Link = true;
        // SetOptions applies the same rule: with link set, compress and delete arrive cleared and
        // the delete box is locked.
        form.SetOptions(linked);
        QVERIFY(!form.Options().Compress && !form.Options().DeleteOriginal && !form.cbDeleteOriginal->isEnabled());
    }

    void DeletingTheSourcesIsConfirmedFirst()
    {
        StartUpEnvironment env;
        // Answers are queued in order: no first, then yes.
        env.Ui().AnswerConfirm(false);
        env.Ui().AnswerConfirm(true);
        bool openAfterNo = false;
        bool stillChecked = false;
        const auto answer = RunAddMultiple([&](TAddMultipleFilesForm* dialog) {
            ClickBox(dialog->cbDeleteOriginal);
            ClickButton(*dialog, "BitBtn1");
            // These are read after the first OK, answered no: the dialog is still up and the
            // delete box is still ticked.
            openAfterNo = dialog->isVisible();
            stillChecked = dialog->cbDeleteOriginal->isChecked();
            ClickButton(*dialog, "BitBtn1");
        });
        QVERIFY(openAfterNo);
        QVERIFY(stillChecked);
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kDeleteQuestion, kDeleteQuestion}));
        QVERIFY(answer.has_value());
        QVERIFY(answer->DeleteOriginal && !answer->Link);
    }

    void CancelEscapeAndTheCloseBoxAddNothing()
    {
        StartUpEnvironment env;  // any question would be unscripted and fail
        // Three ways of closing: Cancel, Escape pressed in the list, and the window's close. With
        // delete ticked, none of them asks, and each returns no options.
        const std::function<void(TAddMultipleFilesForm*)> ways[] = {
            [](TAddMultipleFilesForm* dialog) { ClickButton(*dialog, "BitBtn2"); },
            [](TAddMultipleFilesForm* dialog) { QTest::keyClick(dialog->lbFiles, Qt::Key_Escape); },
            [](TAddMultipleFilesForm* dialog) { dialog->close(); },
        };
        for (const auto& way : ways) {
            bool closed = false;
            const auto answer = RunAddMultiple([&](TAddMultipleFilesForm* dialog) {
                ClickBox(dialog->cbDeleteOriginal);
                way(dialog);
                closed = !dialog->isVisible();
            });
            QVERIFY(closed);
            QVERIFY(!answer.has_value());
        }
        QVERIFY(env.Ui().Log().empty());
    }

    void AboutLooksAsItShouldAndOkCloses()
    {
        TAboutForm form;
        QCOMPARE(form.windowTitle(), QString("About Borvik"));
        QCOMPARE(form.size(), QSize(400, 508));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.Image1->size(), QSize(380, 406));
        QCOMPARE(form.Image1->pixmap().size(), QSize(380, 406));
        QCOMPARE(form.Label1->text(), QString("Borvik"));
        QVERIFY(form.Label1->font().bold());
        QCOMPARE(form.Label1->font().pixelSize(), 16);
        QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        // The title label sits over the picture: its center lies inside the image.
        QVERIFY(form.Image1->geometry().contains(form.Label1->geometry().center()));
        QCOMPARE(form.Label2->text(), QString("Know your stuff and their whereabouts."));
        QCOMPARE(form.Label3->text(), QString("Borvik is here to help you!"));
        QVERIFY(!form.Label4->text().isEmpty() && !form.Label5->text().isEmpty());
        QCOMPARE(form.Button1->text(), QString("OK"));
        for (QLabel* label : {form.Label1, form.Label2, form.Label3, form.Label4, form.Label5})
            QVERIFY2(ShowsAllOf(*label), qPrintable(label->objectName()));
        QVERIFY(form.rect().contains(form.Button1->geometry()));

        // A click on the picture does nothing; OK closes.
        bool openAfterPictureClick = false;
        // exec runs the form modally. The handler clicks the picture, records that the form is
        // still up, then presses OK.
        WhenModal<TAboutForm>([&](TAboutForm* dialog) {
            QTest::mouseClick(dialog->Image1, Qt::LeftButton);
            openAfterPictureClick = dialog->isVisible();
            ClickButton(*dialog, "Button1");
        });
        form.exec();
        QVERIFY(openAfterPictureClick);
        QVERIFY(!form.isVisible());
    }
};

BORVIK_FRONTEND_SUITE(SmallDialogsTest);
#include "SmallDialogsTest.moc"
