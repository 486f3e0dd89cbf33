/*
 * Checks the main window and the program entry. The window is checked for its frame right after it
 * is built, for whether showing it starts its timer, and for the caption it sets when activated.
 * The entry is checked for ending at once when the user stops at the disclaimer, and for running
 * until the window closes. Each test first builds a StartUpEnvironment. The global CONTINUE flag
 * is read when the window is shown and again when it closes, so each test sets it before the call
 * that reads it.
 */
#include "frontend/app/ProgramEntry.h"
#include "frontend/dialogs/DisclaimerForm.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/mainwindow/ExitStatus.h"
#include "frontend/mainwindow/MainForm.h"
#include "frontend/tree/FolderTreeView.h"
#include "tests/frontend/support/FrontendTestSupport.h"

#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QTimer>

using namespace borvik;
using namespace borvik::test;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The menu bar titles are compared in order, and the first menu must be MenuItem32.
    void FrameIsLaidOutAndEmpty()
    {
        StartUpEnvironment env;
        TMainForm form;
        QCOMPARE(form.windowTitle(), QString("Borvik"));
        QStringList menus;
        for (QAction* action : form.menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus, (QStringList {"Borvik", "Folder", "Document", "Help"}));
        QCOMPARE(form.menuBar()->actions().at(0)->menu(), form.MenuItem32);
        QCOMPARE(form.mnuHelp->title(), QString("Help"));

        // The timer is set to one second but does not run before the window is shown.
        QCOMPARE(form.Timer1->interval(), 1000);
        QVERIFY(!form.Timer1->isActive());

        QCOMPARE(form.Splitter1->count(), 2);
        QCOMPARE(form.Splitter1->widget(0), form.LeftPanel);
        QCOMPARE(form.Splitter1->widget(1), form.RightPanel);
        QCOMPARE(form.LeftPanel->minimumWidth(), 150);
        QCOMPARE(form.RightPanel->minimumWidth(), 150);
        QVERIFY(form.LeftPanel->isAncestorOf(form.Panel2));
        QVERIFY(form.LeftPanel->isAncestorOf(form.tvCabinet));
        QVERIFY(form.LeftPanel->isAncestorOf(form.mFolderInfo));
        QVERIFY(form.RightPanel->isAncestorOf(form.Panel3));
        QVERIFY(form.RightPanel->isAncestorOf(form.vtFiles));
        QVERIFY(form.RightPanel->isAncestorOf(form.mFileDetails));
        for (QGroupBox* box : {form.gbFolderInfo, form.gbFileInfo}) {
            QCOMPARE(box->title(), QString("Details"));
            QCOMPARE(box->height(), 114);
        }
        QVERIFY(form.mFolderInfo->isReadOnly());
        QVERIFY(form.mFileDetails->isReadOnly());
        QCOMPARE(form.tvCabinet->model()->rowCount(), 0);
        QCOMPARE(form.vtFiles->model()->rowCount(), 0);
        // Hidden until a folder below the root, or one row, is selected.
        QVERIFY(form.gbFolderInfo->isHidden());
        QVERIFY(form.gbFileInfo->isHidden());
        form.gbFolderInfo->show();

        form.resize(1200, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // At a width of 1200 the left panel starts at 250.
        QCOMPARE(form.LeftPanel->width(), 250);
        QCOMPARE(form.gbFolderInfo->height(), 114);
        // The left panel keeps its width; the right one takes the rest.
        form.resize(1000, 700);
        QCoreApplication::processEvents();
        QCOMPARE(form.LeftPanel->width(), 250);
        // Vertical order in the left panel: Panel2, then the tree, then the details box.
        QVERIFY(form.Panel2->y() < form.tvCabinet->y());
        QVERIFY(form.tvCabinet->y() < form.gbFolderInfo->y());
        CONTINUE = false;  // nothing to write at close for a window that never started
        form.close();
    }

    void ShowStartsTheTimerOnlyAfterAGoodStart()
    {
        StartUpEnvironment env;
        // Both cases run on fresh windows; the timer runs after show exactly when CONTINUE was
        // true.
        for (bool good : {true, false}) {
            TMainForm form;
            CONTINUE = good;
            form.show();
            QCOMPARE(form.Timer1->isActive(), good);
            // Stopped, and CONTINUE cleared, before the close, so the next case and the close
            // start from nothing.
            form.Timer1->stop();
            CONTINUE = false;
            form.close();
        }
    }

    void ActivationSetsTheCaption()
    {
        StartUpEnvironment env;
        TMainForm form;
        form.setWindowTitle("something else");
        form.FormActivate();
        QCOMPARE(form.windowTitle(), QString("Borvik"));
        QVERIFY(form.FormCloseQuery());
    }

    void ProgramEntryEndsAtOnceAfterAStop()
    {
        StartUpEnvironment env;
        // The dialog handler presses BitBtn1 on the modal disclaimer, which stops the program
        // before any window or configuration exists.
        WhenModal<TDisclaimerForm>([](TDisclaimerForm* dialog) { ClickButton(*dialog, "BitBtn1"); });
        QCOMPARE(RunBorvik(*qApp), static_cast<int>(ExitStatus::StoppedByUser));
        QVERIFY(MainForm == nullptr);
        QVERIFY(!env.ConfigExists());
    }

    void ProgramEntryRunsUntilTheWindowCloses()
    {
        StartUpEnvironment env;
        env.WriteConfiguredCabinet(env.Dir().Path() + "data/", "Sprokel2695");
        bool shownWithTimer = false;
        // Runs once the event loop of RunBorvik is going. It records whether the window is up with
        // its timer running, then closes the window so that RunBorvik returns 0.
        QTimer::singleShot(0, [&] {
            shownWithTimer = MainForm && MainForm->isVisible() && MainForm->Timer1->isActive();
            if (MainForm)
                MainForm->close();
        });
        QCOMPARE(RunBorvik(*qApp), 0);
        QVERIFY(shownWithTimer);
        // The window width is written to the settings when the window closes.
        QCOMPARE(S(env.Setting("MainWindow", "Width")), QString("1200"));
    }
};

BORVIK_FRONTEND_SUITE(MainWindowTest);

#include "MainWindowTest.moc"
