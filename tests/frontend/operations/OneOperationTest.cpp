// One store operation at a time: a click, drop or poll that arrives while a
// document is being stored waits or is dropped, and never runs inside it.
//
// The input is queued the way a real user's arrives, through the window
// system, at the moment the store lets waiting events run (the progress
// window's event processing), so that the store's own event processing is what
// would handle it.

#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "frontend/dialogs/DocumentForm.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/operations/OperationFence.h"
#include "frontend/storeui/QtUserInterface.h"
#include "frontend/tree/FolderTreeModel.h"
#include "frontend/tree/FolderTreeView.h"
#include "frontend/watch/SaveOrDiscardForm.h"
#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "store/StepHook.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/InputHandled.h"
#include "tests/frontend/support/MenuDriving.h"
#include "tests/frontend/support/WorkingCopies.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <map>

using namespace borvik;
using namespace borvik::test;
using Answer = UserInterface::Answer;

namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// A left click on the middle of `target`, queued in the window system's event
// queue: it is handled whenever the program next lets events run.
void QueueClick(QWidget* target)
{
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    const QPointF local = target->mapTo(top, target->rect().center());
    const QPointF global = top->mapToGlobal(local);
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
}

// Files from the desktop dropped on the middle of `target`, posted so that
// they arrive, as the window system's drag messages do, when the program next
// lets events run.
void QueueDrop(QWidget* target, const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(S(path));
    QPointer<QWidget> guard(target);
    QMetaObject::invokeMethod(
        qApp,
        [guard, urls] {
            if (!guard)
                return;
            QWidget* top = guard->window();
            const QPoint at = guard->mapTo(top, guard->rect().center());
            QMimeData data;
            data.setUrls(urls);
            const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
            (void)QWindowSystemInterface::handleDrag(top->windowHandle(), &data, at, offered, Qt::LeftButton, {});
            // The button is up by the time the desktop drops, as the window system then says.
            (void)QWindowSystemInterface::handleDrop(top->windowHandle(), &data, at, offered, Qt::NoButton, {});
        },
        Qt::QueuedConnection);
}

// While the store works: the first time it lets events run, `arrive` queues
// the user's input; every time, the waiting events then run, as the progress
// window has them run.
void WhileStoring(CabinetWindow& cab, std::function<void()> arrive)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(arrive));
    cab.Env().Ui().ObserveCalls([pending](const std::string& line) {
        if (line != "ProcessEvents()")
            return;
        if (*pending) {
            (*pending)();
            *pending = nullptr;
        }
        QApplication::processEvents();
    });
}

// Answers every modal window of kind W that comes up while it lives; counts them.
template <typename W>
class AnswerEach {
public:
    explicit AnswerEach(std::function<void(W&)> act)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, act] {
            if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
                if (window != last_) {
                    last_ = window;
                    ++count_;
                    act(*window);
                }
            }
        });
        poll_.start(0);
    }
    int Count() const { return count_; }

private:
    QTimer poll_;
    QPointer<W> last_;
    int count_ = 0;
};

// Every row names a complete body: each document reads back as its source
// held it (`contents`: source path to content).
void CheckEveryRowComplete(const std::map<std::string, std::string>& contents)
{
    TKXSQLQuery query(Shared().Connection, "select id, original_name from document order by id", "rows");
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const std::int32_t id = query.Field(0).AsInteger();
        const std::string source = query.Field(1).AsString();
        QVERIFY2(contents.count(source) == 1, source.c_str());
        QVERIFY2(PathExists(GetCabinetFileName(id, 0)), ("no body for document " + std::to_string(id)).c_str());
        QCOMPARE(S(ReadBack(id)), S(contents.at(source)));
    }
}

// What a control of Qt's own keeps to itself, read the way its subclasses may.
struct ItemViewPeek : QAbstractItemView {
    // Whether the view is in the midst of a drag over it, drop mark and all.
    static bool Dragging(const QAbstractItemView& view) { return (view.*(&ItemViewPeek::state))() == DraggingState; }
};
struct ScrollBarPeek : QScrollBar {
    using QAbstractSlider::repeatAction;
    using QScrollBar::initStyleOption;
};

// The middle of the scroll bar's arrow that scrolls down.
QPoint DownArrow(const QScrollBar& bar)
{
    QStyleOptionSlider option;
    (bar.*(&ScrollBarPeek::initStyleOption))(&option);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).center();
}

void QueueKey(QWidget& window, QEvent::Type type, Qt::Key key, const QString& text)
{
    QWindowSystemInterface::handleKeyEvent<Async>(window.windowHandle(), type, key, Qt::NoModifier, text);
}

void QueueMouse(QWidget& target, QPoint at, QEvent::Type type)
{
    QWidget* top = target.window();
    const QPointF local = target.mapTo(top, at);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QWindowSystemInterface::handleMouseEvent<Async>(top->windowHandle(), local, top->mapToGlobal(local), buttons,
                                                    Qt::LeftButton, type);
}

bool IsStored(const std::string& source)
{
    return Number("select count(*) from document where original_name='" + SafeString(source) + "'") > 0;
}

}  // namespace

class OneOperationTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        SetStepHookForTesting({});
    }

    // The fence itself: windows up when the operation began take no input,
    // windows it opens do, and afterwards everything does again.
    void InputWaitsOnlyForTheWindowsUpWhenTheOperationBegan()
    {
        QPushButton before("before");
        before.show();
        QVERIFY(QTest::qWaitForWindowExposed(&before));
        int beforeClicks = 0;
        connect(&before, &QPushButton::clicked, [&] { ++beforeClicks; });
        int deferred = 0;  // work held back until no operation runs

        QueueClick(&before);
        QApplication::processEvents();
        QCOMPARE(beforeClicks, 1);  // the queued click itself arrives

        {
            OperationFence operation;
            QVERIFY(OperationRunning());
            QPushButton question("question");  // the operation's own window
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
            int questionClicks = 0;
            connect(&question, &QPushButton::clicked, [&] { ++questionClicks; });
            QueueClick(&before);
            QueueClick(&question);
            QApplication::processEvents();
            QCOMPARE(beforeClicks, 1);
            QCOMPARE(questionClicks, 1);

            WhenNoOperation(&before, [&] { ++deferred; });
            {
                OperationFence inner;  // the question is up now: it waits too
                QueueClick(&question);
                QApplication::processEvents();
                QCOMPARE(questionClicks, 1);
            }
            QCOMPARE(deferred, 0);
            QueueClick(&question);
            QApplication::processEvents();
            QCOMPARE(questionClicks, 2);
            QCOMPARE(deferred, 0);
        }
        QVERIFY(!OperationRunning());
        QueueClick(&before);
        QApplication::processEvents();
        QCOMPARE(beforeClicks, 2);
        QTRY_COMPARE(deferred, 1);
    }

    // The button held down when the operation began is not clicked by its
    // release, nor left drawn pressed, and the next click afterwards goes
    // where the user clicks.
    void ReleaseDuringTheOperationClicksNothing()
    {
        QWidget window;
        auto* held = new QPushButton("held", &window);
        auto* other = new QPushButton("other", &window);
        other->move(0, 60);
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int heldClicks = 0;
        int otherClicks = 0;
        connect(held, &QPushButton::clicked, [&] { ++heldClicks; });
        connect(other, &QPushButton::clicked, [&] { ++otherClicks; });

        QWindow* handle = window.windowHandle();
        const QPointF at = held->geometry().center();
        QWindowSystemInterface::handleMouseEvent<Async>(handle, at, window.mapToGlobal(at), Qt::LeftButton,
                                                        Qt::LeftButton, QEvent::MouseButtonPress);
        QApplication::processEvents();
        QVERIFY(held->isDown());
        {
            OperationFence operation;
            QWindowSystemInterface::handleMouseEvent<Async>(handle, at, window.mapToGlobal(at), Qt::NoButton,
                                                            Qt::LeftButton, QEvent::MouseButtonRelease);
            QApplication::processEvents();
        }
        QCOMPARE(heldClicks, 0);
        QVERIFY(!held->isDown());
        QueueClick(other);
        QApplication::processEvents();
        QCOMPARE(otherClicks, 1);
        QCOMPARE(heldClicks, 0);
    }

    void AControlWhoseReleaseIsDroppedComesUp_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("button held down with Space") << "button";
        QTest::newRow("scroll-bar arrow held down with the mouse") << "arrow";
        // Every store starts from a dialog; the window system hands a release
        // aimed at a window that a dialog blocks to nobody.
        QTest::newRow("scroll-bar arrow held down as a dialog comes up") << "arrow, dialog";
    }

    // A control held down before the operation, let go during it: it comes
    // up without acting, and does not go on repeating afterwards.
    void AControlWhoseReleaseIsDroppedComesUp()
    {
        QFETCH(QString, held);
        QWidget window;
        auto* button = new QPushButton("held", &window);
        auto* bar = new QScrollBar(Qt::Vertical, &window);
        bar->setGeometry(150, 0, 20, 200);
        bar->setRange(0, 100000);
        window.resize(200, 220);
        window.show();
        window.activateWindow();
        button->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });

        if (held == "button") {
            QueueKey(window, QEvent::KeyPress, Qt::Key_Space, " ");
            QApplication::processEvents();
            QVERIFY(button->isDown());
            {
                OperationFence operation;
                QueueKey(window, QEvent::KeyRelease, Qt::Key_Space, " ");
                QApplication::processEvents();
            }
            QVERIFY(!button->isDown());
            QCOMPARE(clicks, 0);
        } else {
            QueueMouse(*bar, DownArrow(*bar), QEvent::MouseButtonPress);
            QApplication::processEvents();
            QCOMPARE(bar->value(), bar->singleStep());
            QDialog dialog;
            if (held == "arrow, dialog") {
                dialog.setWindowModality(Qt::ApplicationModal);
                dialog.show();
                QApplication::processEvents();
            }
            {
                OperationFence operation;
                QueueMouse(*bar, DownArrow(*bar), QEvent::MouseButtonRelease);
                QApplication::processEvents();
            }
            dialog.hide();
            const int afterOperation = bar->value();
            // Nothing left to repeat the arrow, and nothing repeated it meanwhile.
            QCOMPARE((bar->*(&ScrollBarPeek::repeatAction))(), QAbstractSlider::SliderNoAction);
            QVERIFY(PostedEventsHandled());
            QCOMPARE(bar->value(), afterOperation);
        }
    }

    // A drag of a folder onto another, dropped while an operation runs: the
    // drop is refused, nothing moves, and no drop mark stays on the tree.
    void ADropRefusedDuringAnOperationLeavesNoMark()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("insert into folder (id, name, parent_id) values (3, 'Reports', 0)");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(3));
        const QPoint onto = cab.NodePoint(1);
        std::unique_ptr<QMimeData> dragged(form.FolderModel->mimeData({form.FolderModel->IndexOf(form.FindNodeByID(3))}));
        QWidget* top = form.tvCabinet->window();
        const QPoint at = form.tvCabinet->viewport()->mapTo(top, onto);
        (void)QWindowSystemInterface::handleDrag(top->windowHandle(), dragged.get(), at, Qt::MoveAction,
                                                 Qt::LeftButton, {});
        QVERIFY(ItemViewPeek::Dragging(*form.tvCabinet));
        {
            OperationFence operation;
            (void)QWindowSystemInterface::handleDrop(top->windowHandle(), dragged.get(), at, Qt::MoveAction,
                                                     Qt::NoButton, {});
        }
        QVERIFY(!ItemViewPeek::Dragging(*form.tvCabinet));
        QCOMPARE(Number("select parent_id from folder where id=3"), 0);
        QCOMPARE(form.FindNodeByID(3)->FParent_ID, 0);
    }

    // A menu open when an operation begins would hold the pointer and the
    // keyboard: it closes, and the operation's own window takes a click.
    void AMenuOpenWhenAnOperationBeginsCloses()
    {
        QWidget window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu menu(&window);
        menu.addAction("an item");
        menu.popup(window.mapToGlobal(QPoint(20, 20)));
        QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
        {
            OperationFence operation;
            QPushButton question("question");  // the operation's own window
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
            int clicks = 0;
            connect(&question, &QPushButton::clicked, [&] { ++clicks; });
            QueueClick(&question);
            QApplication::processEvents();
            QCOMPARE(clicks, 1);
            QVERIFY(!menu.isVisible());
        }
        QVERIFY(!QApplication::activePopupWidget());
    }

    // A tick of the poll that finds no copy changed is no operation: a click
    // and a key given just before it are handled after it, as usual.
    void AQuietTickTakesNoInput()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = cab.AddFile(1, "notes", "first content");
        form.CheckOutFile(id, 0);
        QCOMPARE(Awaiting(*form.WatchList), 1);
        QWidget window;
        auto* button = new QPushButton("button", &window);
        button->setFocusPolicy(Qt::NoFocus);  // the keys stay in the box
        auto* box = new QLineEdit(&window);
        box->move(0, 50);
        window.show();
        window.activateWindow();
        box->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });

        QueueClick(button);
        QueueKey(window, QEvent::KeyPress, Qt::Key_K, "k");
        QueueKey(window, QEvent::KeyRelease, Qt::Key_K, "k");
        form.Timer1Timer();  // with the input still waiting
        QApplication::processEvents();
        QCOMPARE(clicks, 1);
        QCOMPARE(box->text(), QString("k"));
        QVERIFY(cab.Env().Ui().Calls("AskYesNoIgnore").empty());
        QVERIFY(form.Timer1->isActive());
    }

    // The store's own event processing lets no click in, and no poll, even
    // where no handler has said that an operation runs.
    void TheProgramsEventProcessingLetsNoInputIn()
    {
        QtUserInterface ui;
        QPushButton button("button");
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        int clicks = 0;
        bool runningInside = false;
        connect(&button, &QPushButton::clicked, [&] { ++clicks; });
        QTimer::singleShot(0, [&] { runningInside = OperationRunning(); });
        QueueClick(&button);
        ui.ShowProgress("Please wait, encrypting file...");
        ui.ProcessEvents();
        ui.HideProgress();
        QCOMPARE(clicks, 0);
        QVERIFY(runningInside);
    }

    void SecondSaveWhileAnEncryptedDocumentIsStored_data()
    {
        QTest::addColumn<bool>("deleteSource");
        QTest::newRow("source kept") << false;
        QTest::newRow("source deleted") << true;
    }

    void SecondSaveWhileAnEncryptedDocumentIsStored()
    {
        QFETCH(bool, deleteSource);
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set encrypt=1 where id=1");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(1));
        const std::string source = cab.Source("contract.txt", "the signed contract");
        // Enough answers for a second save too, should one run.
        cab.Env().Ui().AnswerConfirm(true);
        cab.Env().Ui().AnswerConfirm(true);

        WhileShown<TDocumentForm>([&](TDocumentForm& d) {
            d.eOriginalFile->setText(S(source));
            d.ParseFileData();
            QVERIFY(d.cbEncrypt->isChecked());
            d.cbDeleteOriginal->setChecked(deleteSource);
            WhileStoring(cab, [&d] { QueueClick(d.BitBtn1); });
            QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        });
        form.AddNewDocument();
        cab.Env().Ui().ObserveCalls({});

        QCOMPARE(Number("select count(*) from document"), 1);
        CheckEveryRowComplete({{source, "the signed contract"}});
        QCOMPARE(PathExists(source), !deleteSource);
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());
        QCOMPARE(cab.Env().Ui().Calls("Confirm").size(), std::size_t {deleteSource ? 1u : 0u});
        QCOMPARE(ListedNames(form), QStringList {"contract"});
    }

    void DropWhileSeveralEncryptedFilesAreAdded()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set encrypt=1 where id=1");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(1));
        const std::string a = cab.Source("a.txt", "first file", "drop");
        const std::string b = cab.Source("b.txt", "second file", "drop");
        const std::string late = cab.Source("late.txt", "dropped while adding", "later");
        const std::map<std::string, std::string> contents = {
            {a, "first file"}, {b, "second file"}, {late, "dropped while adding"}};
        // Should the drop's dialog come up inside the add, it is saved, deleting its source.
        AnswerEach<TDocumentForm> dropDialogs([](TDocumentForm& d) {
            d.cbDeleteOriginal->setChecked(true);
            ClickButton(d, "BitBtn1");
        });
        for (int i = 0; i < 3; ++i)
            cab.Env().Ui().AnswerConfirm(true);

        WhileShown<TAddMultipleFilesForm>([&](TAddMultipleFilesForm& d) {
            QVERIFY(d.cbEncrypt->isChecked());
            d.cbDeleteOriginal->setChecked(true);
            WhileStoring(cab, [&form, late] { QueueDrop(form.vtFiles->viewport(), {late}); });
            ClickButton(d, "BitBtn1");
        });
        form.FormDropFiles({a, b});
        cab.Env().Ui().ObserveCalls({});
        QVERIFY(PostedEventsHandled());  // a drop kept for later would have run

        CheckEveryRowComplete(contents);
        for (const auto& [path, content] : contents)
            QVERIFY2(PathExists(path) || IsStored(path), path.c_str());
        QVERIFY(IsStored(a) && IsStored(b));
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());
        // The drop was not handled inside the add (it was dropped).
        QCOMPARE(dropDialogs.Count(), 0);
    }

    void WatchListButtonWhileThePollChecksAChangeIn()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::string source = cab.Source("notes.txt", "first content");
        const std::int32_t id = AddDocument(1, "notes", source, 0, true, true, true, false);
        QVERIFY(id > 0);
        QVERIFY(form.SelectFolderByID(1));
        form.CheckOutFile(id, 0);
        const std::string copy = form.WatchList->WatchedFiles.back().FFileName;
        WriteTextFile(copy, "second content");
        SetFileModificationTime(copy, 1710000000);

        AnswerEach<TSaveOrDiscardForm> reviews([](TSaveOrDiscardForm& d) {
            d.ToggleAll(1);
            ClickButton(d, "BitBtn1");
        });
        std::vector<bool> timerDuringCheckIn;
        SetStepHookForTesting([&](const std::string&) { timerDuringCheckIn.push_back(form.Timer1->isActive()); });
        cab.Env().Ui().AnswerQuestion(Answer::Yes);
        WhileStoring(cab, [&form] { QueueClick(form.btnWatchList); });
        Tick(form);
        cab.Env().Ui().ObserveCalls({});
        SetStepHookForTesting({});
        QVERIFY(PostedEventsHandled());  // a click kept for later would have run

        QCOMPARE(Number("select count(*) from document_history where doc_id=" + std::to_string(id)), 1);
        QCOMPARE(S(ReadBack(id)), QString("second content"));
        QVERIFY(!timerDuringCheckIn.empty());
        QVERIFY(std::none_of(timerDuringCheckIn.begin(), timerDuringCheckIn.end(), [](bool on) { return on; }));
        QVERIFY(form.Timer1->isActive());
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());
        QCOMPARE(Number("select count(*) from watchlist"), 0);
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QVERIFY(!PathExists(copy));
        // The click was not handled inside the poll (it was dropped).
        QCOMPARE(reviews.Count(), 0);
    }

    // The window system's close request while an operation runs leaves the
    // program running; the shut-down never runs inside the operation.
    void ClosingTheMainWindowWaitsForTheOperation()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        {
            OperationFence operation;
            (void)QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                form.windowHandle());
            QVERIFY(form.isVisible());
            QVERIFY(form.WatchList);  // the shut-down did not run
        }
        QVERIFY(form.Timer1->isActive());
    }
};

BORVIK_FRONTEND_SUITE(OneOperationTest);

#include "OneOperationTest.moc"
