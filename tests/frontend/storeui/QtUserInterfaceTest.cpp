/*
 * Drives the Qt user interface's dialogs the way a user would. Each slot arms a WhenModal or
 * ModalWatch answer first, then calls the method that runs the dialog, and afterwards checks both
 * what the dialog showed and what the method returned. AnswerBox copies a message box's title,
 * text, icon and button labels into a SeenBox before answering it, so the slot can compare them
 * once the blocking call has returned. Every slot makes a QtUserInterface first, including those
 * that then call free functions such as ShowError, Confirm and InitializeProgresForm instead of
 * its members.
 */
#include "frontend/storeui/ConfigForm.h"
#include "frontend/storeui/ProgressForm.h"
#include "frontend/storeui/QtUserInterface.h"
#include "platform/FileUtils.h"
#include "store/Messages.h"
#include "tests/frontend/support/FrontendTestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace borvik;
using namespace borvik::test;

namespace {

// What one message box showed, captured before it was answered.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Answers the next message box with `button` (or by closing it when none) and records what it showed.
void AnswerBox(SeenBox& seen, QMessageBox::StandardButton button)
{
    // The answer must be armed before the call that shows the box, because that call blocks in
    // exec() until the box is answered.
    WhenModal<QMessageBox>([&seen, button](QMessageBox* box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove('&');
        // NoButton stands for dismissing the box without choosing, which checks the answer given
        // on escape.
        if (button == QMessageBox::NoButton)
            box->close();
        else
            box->button(button)->click();
    });
}

}  // namespace

class QtUserInterfaceTest : public QObject {
    Q_OBJECT
private slots:
    // An error box has the critical icon and a single OK button.
    void ErrorBoxHasCaptionTextIconAndOk()
    {
        QtUserInterface ui;
        SeenBox seen;
        AnswerBox(seen, QMessageBox::Ok);
        ShowError("Ooops!", "Something broke");
        QCOMPARE(seen.title, QString("Ooops!"));
        QCOMPARE(seen.text, QString("Something broke"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QStringList {"OK"});
    }

    void ConfirmIsTrueOnlyForYes()
    {
        QtUserInterface ui;
        struct Case {
            QMessageBox::StandardButton button;
            bool expected;
        } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}, {QMessageBox::NoButton, false}};
        for (const Case& c : cases) {
            SeenBox seen;
            AnswerBox(seen, c.button);
            QCOMPARE(Confirm("Remove document", "Sure?"), c.expected);
            QCOMPARE(seen.icon, QMessageBox::Question);
            QCOMPARE(seen.title, QString("Remove document"));
            QCOMPARE(seen.buttons.size(), 2);
        }
    }

    // Here closing maps to Ignore rather than No, and the box offers three buttons.
    void YesNoIgnoreTreatsClosingAsIgnore()
    {
        QtUserInterface ui;
        struct Case {
            QMessageBox::StandardButton button;
            UserInterface::Answer expected;
        } cases[] = {{QMessageBox::Yes, UserInterface::Answer::Yes},
                     {QMessageBox::Ignore, UserInterface::Answer::Ignore},
                     {QMessageBox::No, UserInterface::Answer::No},
                     {QMessageBox::NoButton, UserInterface::Answer::Ignore}};
        for (const Case& c : cases) {
            SeenBox seen;
            AnswerBox(seen, c.button);
            QVERIFY(ui.AskYesNoIgnore("File Changed!", "Store it?") == c.expected);
            QCOMPARE(seen.buttons.size(), 3);
        }
    }

    void NoticeAndInformationHaveOneOkButton()
    {
        QtUserInterface ui;
        SeenBox notice;
        AnswerBox(notice, QMessageBox::Ok);
        ui.ShowNotice("Invalid password");
        QCOMPARE(notice.text, QString("Invalid password"));
        // A notice has no caption and no icon, only its text and OK.
        QCOMPARE(notice.title, QString());
        QCOMPARE(notice.icon, QMessageBox::NoIcon);
        QCOMPARE(notice.buttons, QStringList {"OK"});

        SeenBox info;
        AnswerBox(info, QMessageBox::Ok);
        ui.ShowInformation("Borvik", "Done");
        QCOMPARE(info.title, QString("Borvik"));
        QCOMPARE(info.icon, QMessageBox::Information);
        QCOMPARE(info.buttons, QStringList {"OK"});
    }

    void PasswordBoxHidesTheTypingAndCancelAnswersNothing()
    {
        QtUserInterface ui;
        QString title, label;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        WhenModal<QInputDialog>([&](QInputDialog* box) {
            title = box->windowTitle();
            label = box->labelText();
            echo = box->textEchoMode();
            // The inner space checks that the password comes back exactly as typed, untrimmed.
            box->setTextValue("Se cret");
            box->accept();
        });
        QCOMPARE(S(ui.AskPassword("Enter Password", "Password")), QString("Se cret"));
        QCOMPARE(title, QString("Enter Password"));
        QCOMPARE(label, QString("Password"));
        QCOMPARE(echo, QLineEdit::Password);

        // Rejecting gives no value even though text was typed.
        WhenModal<QInputDialog>([](QInputDialog* box) {
            box->setTextValue("typed, then cancelled");
            box->reject();
        });
        QVERIFY(!ui.AskPassword("Enter Password", "Password").has_value());
    }

    void PasswordBoxIsWideEnoughForItsCaptionInTheFontInUse()
    {
        QtUserInterface ui;
        // Restores the application font when the slot ends, also when a failed QVERIFY returns
        // early.
        struct FontBack {
            QFont before = QApplication::font();
            ~FontBack() { QApplication::setFont(before); }
        } fontBack;
        // Runs twice, at a small and a large point size, so the width has to follow the font.
        for (int points : {9, 20}) {
            QFont font = fontBack.before;
            font.setPointSize(points);
            QApplication::setFont(font);
            int width = 0;
            int promptWidth = 0;
            WhenModal<QInputDialog>([&](QInputDialog* box) {
                width = box->width();
                if (auto* prompt = box->findChild<QLabel*>())
                    promptWidth = prompt->width();
                box->reject();
            });
            (void)ui.AskPassword("Enter Password", "Password");
            // The caption as a title bar draws it, bold, in the application's font or the
            // theme's title font, whichever is wider, and seven line heights for the title
            // bar's icon, its three buttons and the padding around them.
            int wanted = 0;
            for (QFont title : {QApplication::font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
                title.setBold(true);
                const QFontMetrics metrics(title);
                // For example, a caption advance of 100 and a line height of 15 give 100 + 7 × 15
                // = 205, and the larger result of the two fonts is kept.
                wanted = std::max(wanted, metrics.horizontalAdvance("Enter Password") + 7 * metrics.height());
            }
            QVERIFY2(width >= wanted, qPrintable(QString("%1 pt: %2 < %3").arg(points).arg(width).arg(wanted)));
            // The prompt is measured in the font the slot set, not in the title font.
            QVERIFY(promptWidth >= QFontMetrics(font).horizontalAdvance("Password"));
        }
    }

    void ProgressWindowIsMadeOnceAndKept()
    {
        QtUserInterface ui;
        // No progress form exists until the first InitializeProgresForm call, and hiding before
        // that call changes nothing.
        QVERIFY(ui.ProgressForm() == nullptr);
        HideProgresForm();  // nothing to hide yet
        QVERIFY(ui.ProgressForm() == nullptr);

        InitializeProgresForm("Please wait, decompressing file...", 1000);
        TProgressForm* form = ui.ProgressForm();
        QVERIFY(form != nullptr);
        QVERIFY(form->isVisible());
        QVERIFY(!form->isModal());
        QCOMPARE(form->windowTitle(), QString("Borvik"));
        // Equal minimum and maximum sizes make the window fixed at 505 by 50.
        QCOMPARE(form->size(), QSize(505, 50));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->palette().color(QPalette::Window), QColor(0xDF, 0xEF, 0xF2));
        QCOMPARE(form->lblWhat->text(), QString("Please wait, decompressing file..."));
        QCOMPARE(form->lblWhat->pos(), QPoint(9, 7));
        QCOMPARE(form->lblWhat->palette().color(QPalette::WindowText), QColor(Qt::red));

        // A second initialisation reuses the same form and only relabels it.
        InitializeProgresForm("Please wait, decrypting file...", 1000);
        QCOMPARE(ui.ProgressForm(), form);
        QCOMPARE(form->lblWhat->text(), QString("Please wait, decrypting file..."));
        // Hiding keeps the form object, so a later initialisation can show it again.
        HideProgresForm();
        QVERIFY(!form->isVisible());
        QCOMPARE(ui.ProgressForm(), form);
    }

    void DataLocationDialogAnswersTheTrimmedLocation()
    {
        TempDir dir;
        QtUserInterface ui;
        const std::string location = dir.Path() + "new/place";
        QString offered;
        // "Ready for use" is not the dialog's to say: the start-up says it once it is true.
        ModalWatch<QMessageBox> boxes([](QMessageBox* box) { box->accept(); });
        WhenModal<TConfigForm>([&](TConfigForm* dialog) {
            offered = dialog->eLocation->text();
            // Surrounding spaces check that the answer is trimmed before it is returned.
            dialog->eLocation->setText(S("   " + location + "  "));
            ClickButton(*dialog, "BitBtn2");
        });
        QCOMPARE(S(ui.AskDataLocation("/suggested/Borvik/Data/")), S(location));
        QCOMPARE(offered, QString("/suggested/Borvik/Data/"));
        QCOMPARE(boxes.Count(), 0);
        // Accepting the dialog also creates the chosen directory.
        QVERIFY(DirectoryExists(location));
    }

    void DataLocationDialogClosedAnswersNothing()
    {
        QtUserInterface ui;
        // Closing the dialog instead of clicking BitBtn2 returns no location.
        WhenModal<TConfigForm>([](TConfigForm* dialog) { dialog->close(); });
        QVERIFY(!ui.AskDataLocation("/x/").has_value());
    }
};

// Registers under the name "QtUserInterfaceTest", which is the name used to run this suite alone.
BORVIK_FRONTEND_SUITE(QtUserInterfaceTest);

#include "QtUserInterfaceTest.moc"
