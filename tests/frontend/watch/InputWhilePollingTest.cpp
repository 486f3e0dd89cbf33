// Input while the watched copies are polled. A tick that finds no change
// takes nothing from the user; the question of a tick that finds one takes
// its answer from the keyboard and the mouse, whatever the user had open.
//
// The input arrives the way a user's does, through the window system: through
// a real X server when the suite runs on one, else through the window
// system's own queue, from another thread while the program ticks.

#include "frontend/list/DocumentListView.h"
#include "frontend/search/SearchForm.h"
#include "platform/FileUtils.h"
#include "store/DocumentFiles.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/Joined.h"
#include "tests/frontend/support/QuestionBoxes.h"
#include "tests/frontend/support/RealWindows.h"
#include "tests/frontend/support/WindowSystemInput.h"
#include "tests/frontend/support/WorkingCopies.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace borvik;
using namespace borvik::test;

namespace {

// Counts the ticks of the poll's timer.
class Ticks {
public:
    explicit Ticks(QTimer& timer) { QObject::connect(&timer, &QTimer::timeout, &context_, [this] { ++count_; }); }
    int Count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// Answers the poll's question the way the user would, through the window
// system, once it is up: with Return, or with a click on Yes. When the
// question takes no notice of that, it is closed as Ignore after a while, so
// that the test ends and tells.
class AnswerTheQuestion : public QObject {
public:
    AnswerTheQuestion(WindowSystemInput& input, bool byKey) : input_(input), byKey_(byKey)
    {
        qApp->installEventFilter(this);
        connect(&look_, &QTimer::timeout, this, [this] { Look(); });
        look_.setInterval(20);
    }
    ~AnswerTheQuestion() override { qApp->removeEventFilter(this); }

    bool Asked() const { return asked_; }
    bool Closed() const { return closed_; }
    // The question closed before it had to be closed for the user.
    bool TookTheAnswer() const { return closed_ && !forced_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || box->windowTitle() != "File Changed!")
            return false;
        if (event->type() == QEvent::Show && !box_) {
            asked_ = true;
            box_ = box;
            look_.start();
        } else if (event->type() == QEvent::Hide && box == box_) {
            closed_ = true;
            look_.stop();
        }
        return false;
    }

private:
    void Look()
    {
        if (!box_)
            return;
        ++looks_;
        if (!answered_) {
            // A key goes where the keyboard is: wait for the box to have it,
            // or, should it never get it, give the key all the same.
            if (!box_->windowHandle() || !box_->windowHandle()->isExposed())
                return;
            // It takes an answer only once the user can have read it.
            if (!QuestionBoxes::Ready(*box_))
                return;
            if (byKey_ && !box_->isActiveWindow() && looks_ < 100)
                return;
            if (byKey_) {
                input_.Key(input_.In(*box_), Qt::Key_Return);
            } else {
                QPushButton* yes = qobject_cast<QPushButton*>(box_->button(QMessageBox::Yes));
                input_.Click(input_.In(*yes), yes->rect().center());
            }
            input_.Flush();
            answered_ = true;
            looks_ = 0;
        } else if (looks_ > 500) {
            forced_ = true;
            box_->done(QMessageBox::Ignore);
        }
    }

    WindowSystemInput& input_;
    const bool byKey_;
    QTimer look_;
    QPointer<QMessageBox> box_;
    int looks_ = 0;
    std::atomic<bool> asked_ {false};  // read on the typist's thread
    bool answered_ = false;
    std::atomic<bool> forced_ {false};
    std::atomic<bool> closed_ {false};
};

}  // namespace

class InputWhilePollingTest : public QObject {
    Q_OBJECT
private slots:
    // A few thousand keys typed into the search box a millisecond or two
    // apart while an opened document is watched: every one arrives, in order.
    void EveryKeyTypedWhileThePollTicksArrives()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = cab.AddFile(1, "notes", "first content");
        form.CheckOutFile(id, 0);
        QCOMPARE(Awaiting(*form.WatchList), 1);
        // Far more often than once a second, so that the ticks meet the keys
        // at every kind of moment.
        form.Timer1->setInterval(5);
        Ticks ticks(*form.Timer1);

        form.actFindDocumentExecute();
        QLineEdit& box = *SearchForm->Edit1;
        box.setFocus();
        QTRY_VERIFY(SearchForm->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), &box);

        constexpr int kKeys = 3000;
        QString typed;
        for (int i = 0; i < kKeys; ++i)
            typed += QChar('a' + i % 26);
        WindowSystemInput input;
        const WindowSystemInput::Target target = input.In(box);
        std::atomic<bool> done {false};
        {
            Joined typist(std::thread([&] {
                for (const QChar letter : typed) {
                    input.Key(target, static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - 'a')));
                    std::this_thread::sleep_for(std::chrono::microseconds(1500));
                }
                input.Flush();
                done = true;
            }));
            QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(box.text().size(), typed.size(), 10000);
        QCOMPARE(box.text(), typed);
        QVERIFY2(ticks.Count() > 100, qPrintable(QString::number(ticks.Count())));
        QCOMPARE(Awaiting(*form.WatchList), 1);
    }

    // The user saves an edit into the working copy and goes on typing into
    // the search box. The question waits until the typing pauses: keys meant
    // for the box never answer it (an "n" would have thrown the edit away),
    // and every one arrives in the box. Then it is asked, and the edit stored.
    void TheQuestionWaitsWhileTheUserTypes()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = cab.AddFile(1, "notes", "first content");
        RealWindows ui;
        form.CheckOutFile(id, 0);
        const std::string copy = form.WatchList->WatchedFiles.back().FFileName;
        form.actFindDocumentExecute();
        QLineEdit& box = *SearchForm->Edit1;
        box.setFocus();
        QTRY_VERIFY(SearchForm->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), &box);

        WindowSystemInput input;
        AnswerTheQuestion answering(input, true);
        Ticks ticks(*form.Timer1);
        WriteTextFile(copy, "edited, then typing on");
        SetFileModificationTime(copy, kEdited);
        const QString typed = "no yes ignore no no no yes";
        const WindowSystemInput::Target target = input.In(box);
        std::atomic<bool> done {false};
        std::atomic<bool> askedWhileTyping {false};
        {
            Joined typist(std::thread([&] {
                // Word by word, at a typist's pace, for some seconds.
                for (int round = 0; round < 4; ++round)
                    for (const QChar letter : typed) {
                        input.Key(target, letter == ' ' ? Qt::Key_Space
                                                        : static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - 'a')));
                        input.Flush();
                        std::this_thread::sleep_for(std::chrono::milliseconds(letter == ' ' ? 250 : 40));
                    }
                askedWhileTyping = answering.Asked();
                done = true;
            }));
            QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
        }
        QVERIFY2(ticks.Count() > 0, "the poll did not tick while the user typed");
        QVERIFY2(!askedWhileTyping, "the question was asked while the user typed");
        QTRY_COMPARE_WITH_TIMEOUT(box.text(), typed.repeated(4), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(answering.Closed(), 60000);
        QVERIFY(answering.TookTheAnswer());
        QCOMPARE(S(ReadBack(id)), QString("edited, then typing on"));
        QCOMPARE(Awaiting(*form.WatchList), 0);
    }

    void TheQuestionTakesItsAnswerWhateverMenuWasOpen_data()
    {
        QTest::addColumn<bool>("menuBar");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("menu bar, Return") << true << true;
        QTest::newRow("menu bar, click on Yes") << true << false;
        QTest::newRow("list's popup menu, Return") << false << true;
        QTest::newRow("list's popup menu, click on Yes") << false << false;
    }

    // A menu of the menu bar, or the list's popup menu, is open when the user
    // saves an edit into the working copy. Nothing locks up: the question
    // takes its answer from the keyboard or the mouse, and the edit is stored.
    void TheQuestionTakesItsAnswerWhateverMenuWasOpen()
    {
        QFETCH(bool, menuBar);
        QFETCH(bool, byKey);
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = cab.AddFile(1, "notes", "first content");
        QVERIFY(form.SelectFolderByID(1));
        RealWindows ui;
        form.CheckOutFile(id, 0);
        QCOMPARE(Awaiting(*form.WatchList), 1);
        const std::string copy = form.WatchList->WatchedFiles.back().FFileName;
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());

        WindowSystemInput input;
        if (menuBar) {
            QMenuBar& bar = *form.menuBar();
            input.Click(input.In(bar), bar.actionGeometry(form.mnuDocument->menuAction()).center());
        } else {
            input.RightClick(input.In(*form.vtFiles->viewport()), form.vtFiles->visualRect(cab.Row(id)).center());
        }
        input.Flush();
        QTRY_VERIFY(QApplication::activePopupWidget());
        const QPointer<QWidget> menu = QApplication::activePopupWidget();

        AnswerTheQuestion answering(input, byKey);
        Ticks ticks(*form.Timer1);
        WriteTextFile(copy, "edited with a menu open");
        SetFileModificationTime(copy, kEdited);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.Count() >= 2, 60000);
        if (!answering.Asked()) {
            // The poll waits while the menu is open; the user closes it.
            QVERIFY(menu && menu->isVisible());
            input.Key(input.In(*menu), Qt::Key_Escape);
            input.Flush();
        }
        QTRY_VERIFY_WITH_TIMEOUT(answering.Closed(), 60000);
        QVERIFY2(answering.TookTheAnswer(), "the question took no answer from the keyboard or the mouse");
        QCOMPARE(S(ReadBack(id)), QString("edited with a menu open"));
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QVERIFY(!PathExists(copy));
        QVERIFY(form.Timer1->isActive());
    }
};

BORVIK_FRONTEND_SUITE(InputWhilePollingTest);

#include "InputWhilePollingTest.moc"
