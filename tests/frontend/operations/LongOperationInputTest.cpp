// Input given while a large document is stored. It reaches the program
// through the window system at any moment of the store, also in the long
// stretches where the store looks for no events of its own, and must be
// dropped: carried out once the store is over, it would hit whatever the
// reloaded windows then show at that spot.
//
// Another thread gives the input while the store is inside its long stretch:
// through a real X server when the suite runs on one, else through the window
// system's own queue.

#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "frontend/dialogs/DocumentForm.h"
#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/storeui/ProgressForm.h"
#include "frontend/storeui/QtUserInterface.h"
#include "frontend/tree/FolderTreeView.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/DocumentFiles.h"
#include "store/SharedState.h"
#include "store/StepHook.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/InputHandled.h"
#include "tests/frontend/support/LargeFile.h"
#include "tests/frontend/support/MenuDriving.h"
#include "tests/frontend/support/RealWindows.h"
#include "tests/frontend/support/WindowSystemInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace borvik;
using namespace borvik::test;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every window that comes up: counted by kind, and closed at once so that a
// popup menu or a question cannot hold the test.
class WindowsComingUp : public QObject {
public:
    WindowsComingUp() { qApp->installEventFilter(this); }
    ~WindowsComingUp() override { qApp->removeEventFilter(this); }

    int Menus = 0;
    int Questions = 0;
    QStringList Titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow())
            return false;
        if (qobject_cast<QMenu*>(window)) {
            ++Menus;
            QTimer::singleShot(0, window, [window] { window->close(); });
        } else if (auto* box = qobject_cast<QMessageBox*>(window)) {
            ++Questions;
            Titles << box->windowTitle() + ": " + box->text();
            QTimer::singleShot(0, box, [box] { box->reject(); });
        }
        return false;
    }
};

// Counts the times the window, while it is up, draws itself for the window
// system from the moment `from` is set. The window system asks with an expose
// event, which Qt hands to the window as an expose or, once the window has
// been drawn, as a paint event; the window answers from what it last painted.
class RedrawsOf : public QObject {
public:
    RedrawsOf(QWidget& window, const std::atomic<bool>& from) : window_(window), from_(from)
    {
        window.windowHandle()->installEventFilter(this);
    }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool asked = event->type() == QEvent::Expose || event->type() == QEvent::Paint;
        if (asked && from_ && window_.isVisible())
            ++Count;
        return false;
    }

private:
    QWidget& window_;
    const std::atomic<bool>& from_;
};

// Gives `input` on a thread of its own once the store is well into
// compressing the `nth` file (the progress window says so), and tells whether
// that work was still going on when the input had reached the window system.
// Then, for as long as that work goes on, gives `again` every few
// milliseconds.
class InputWhileCompressing : public QObject {
public:
    InputWhileCompressing(QWidget& progress, int nth, std::function<void()> input,
                          std::function<void()> again = [] {})
        : progress_(progress), thread_([this, nth, input = std::move(input), again = std::move(again)] {
              const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!stop_ && shown_ < nth) {
                  if (std::chrono::steady_clock::now() > giveUp)
                      return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
              if (stop_)
                  return;
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
              input();
              GivenWhileCompressing = compressing_.load();
              while (!stop_ && compressing_) {
                  again();
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
        progress_.installEventFilter(this);
    }
    ~InputWhileCompressing() override
    {
        stop_ = true;
        thread_.join();
        progress_.removeEventFilter(this);
    }
    std::atomic<bool> GivenWhileCompressing {false};

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            const auto* text = progress_.findChild<QLabel*>();
            compressing_ = text && text->text().startsWith("Please wait, compressing");
            shown_ += compressing_ ? 1 : 0;
        } else if (event->type() == QEvent::Hide) {
            compressing_ = false;
        }
        return false;
    }

private:
    QWidget& progress_;
    std::atomic<int> shown_ {0};
    std::atomic<bool> compressing_ {false};
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

// The desktop's double-click time, long for as long as it lives: a click given
// seconds after another on the same spot would make a double click with it.
class LongDoubleClickTime {
public:
    LongDoubleClickTime() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000); }
    ~LongDoubleClickTime() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(usual_); }
    LongDoubleClickTime(const LongDoubleClickTime&) = delete;
    LongDoubleClickTime& operator=(const LongDoubleClickTime&) = delete;

private:
    const int usual_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
};

// Close requests that reach the progress window, and the times it goes away
// other than by the program's own hiding.
class ProgressWindowWatch : public QObject {
public:
    ProgressWindowWatch(QWidget& window, const RecordingWindows& windows) : window_(window), windows_(windows)
    {
        window.installEventFilter(this);
        window.windowHandle()->installEventFilter(this);
    }
    ~ProgressWindowWatch() override
    {
        window_.removeEventFilter(this);
        if (window_.windowHandle())
            window_.windowHandle()->removeEventFilter(this);
    }
    int CloseRequests = 0;
    int HiddenByOthers = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched->isWindowType())
            ++CloseRequests;
        else if (event->type() == QEvent::Hide && watched == &window_ && windows_.Hiding == 0)
            ++HiddenByOthers;
        return false;
    }

private:
    QWidget& window_;
    const RecordingWindows& windows_;
};

// Adds a small note and then a large file to the current folder through Add
// Multiple Files; `give` runs once, after the large file's compressing has
// begun, and `again` as long as it lasts. Answers whether `give` came while
// the file was compressed.
bool AddTwoFilesGivingInput(TMainForm& form, const std::string& small, const std::string& large, QWidget& progress,
                            std::function<void()> give, std::function<void()> again = [] {})
{
    InputWhileCompressing whileStoring(progress, 2, std::move(give), std::move(again));
    WhileShown<TAddMultipleFilesForm>([](TAddMultipleFilesForm& d) { ClickButton(d, "BitBtn1"); });
    form.FormDropFiles({small, large});
    return whileStoring.GivenWhileCompressing;
}

// The current folder and the selected documents, as the user sees them.
struct Selection {
    std::int32_t folder = -1;
    std::vector<std::int32_t> documents;
};

Selection SelectionOf(TMainForm& form)
{
    Selection now;
    now.folder = form.SelectedFolderID();
    for (const QModelIndex& row : form.vtFiles->selectionModel()->selectedRows())
        if (const TVTFileItem* item = form.FileModel->ItemOf(row))
            now.documents.push_back(item->ID);
    return now;
}

}  // namespace

class LongOperationInputTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        SetStepHookForTesting({});
    }

    void InputWhileSeveralFilesAreStoredIsDropped_data()
    {
        QTest::addColumn<QString>("given");
        for (const char* kind : {"double click on a row", "right click on a row", "click on another folder",
                                 "close the window", "all of them"})
            QTest::newRow(kind) << QString(kind);
    }

    // While the large one of several files is stored: nothing of the input
    // is carried out, during the store or after it, and the progress window
    // is drawn when the window system asks.
    void InputWhileSeveralFilesAreStoredIsDropped()
    {
        QFETCH(QString, given);
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set encrypt=1, compress=1, history=1 where id=1");
        form.LoadTree();
        // The new files sort first: after the store, other documents stand where these were.
        const std::int32_t m = cab.AddFile(1, "m-letter", "first letter");
        const std::int32_t n = cab.AddFile(1, "n-letter", "second letter");
        const std::int32_t o = cab.AddFile(1, "o-letter", "third letter");
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({n});
        const std::string small = cab.Source("a-note.txt", "a small note", "adding");
        const std::string large = WriteLargeFile(cab.Source("b-scan.bin", "", "adding"));

        RealWindows ui;
        ui.MakeProgressWindow();
        WindowSystemInput input;
        const WindowSystemInput::Target list = input.In(*form.vtFiles->viewport());
        const QPoint onM = form.vtFiles->visualRect(cab.Row(m)).center();
        const QPoint onO = form.vtFiles->visualRect(cab.Row(o)).center();
        const WindowSystemInput::Target tree = input.In(*form.tvCabinet->viewport());
        const QPoint otherFolder = cab.NodePoint(2);
        const WindowSystemInput::Target main = input.In(form);
        const WindowSystemInput::Target progress = input.In(*ui->ProgressForm());
        const auto giving = [&given](const char* kind) { return given == kind || given == "all of them"; };

        std::atomic<bool> redrawAsked {false};
        RedrawsOf redraws(*ui->ProgressForm(), redrawAsked);
        WindowsComingUp comingUp;
        QVERIFY2(AddTwoFilesGivingInput(form, small, large, *ui->ProgressForm(), [&] {
            if (giving("double click on a row"))
                input.DoubleClick(list, onM);
            if (giving("right click on a row"))
                input.RightClick(list, onO);
            if (giving("click on another folder"))
                input.Click(tree, otherFolder);
            if (giving("close the window"))
                input.Close(main);
            input.Flush();
        }, [&] {
            redrawAsked = true;
            input.Redraw(progress);
            input.Flush();
        }), "the input was not given while the file was compressed");
        // The list is reloaded, with nothing selected, in the same folder.
        const Selection afterStore = SelectionOf(form);
        QCOMPARE(afterStore.folder, 1);
        QVERIFY(WindowSystemInputHandled(input, form));  // input kept for later would have been carried out

        QVERIFY2(ui->Opened.empty(), ui->Opened.empty() ? "" : ui->Opened.front().c_str());
        QCOMPARE(Number("select count(*) from watchlist"), 0);
        QCOMPARE(comingUp.Menus, 0);
        QCOMPARE(comingUp.Titles, QStringList());
        const Selection now = SelectionOf(form);
        QCOMPARE(now.folder, afterStore.folder);
        QCOMPARE(now.documents, afterStore.documents);
        QVERIFY(form.isVisible());
        QVERIFY(form.WatchList);  // no shut-down ran
        QVERIFY2(redraws.Count > 0, "the progress window was not drawn while the file was stored");
        // Both files are stored whole.
        QCOMPARE(Number("select count(*) from document"), 5);
        for (const auto& [name, source] : {std::pair {"a-note", small}, std::pair {"b-scan", large}}) {
            const std::int32_t id = Number(std::string("select id from document where name='") + name + "'");
            const std::string copy = GetTempFile(id, 0);
            QVERIFY2(ReadAll(copy) == ReadAll(source), name);
            (void)DeleteFileIfExists(copy);
        }
    }

    // Input given as the store ends, after the last time it let events run:
    // taken in and dropped before the operation is over.
    void InputAtTheEndOfAStoreIsDropped()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t m = cab.AddFile(1, "m-letter", "first letter");
        QVERIFY(form.SelectFolderByID(1));
        const std::string first = cab.Source("a-note.txt", "a small note", "adding");
        const std::string second = cab.Source("b-note.txt", "another note", "adding");

        RealWindows ui;
        WindowSystemInput input;
        const WindowSystemInput::Target list = input.In(*form.vtFiles->viewport());
        const QPoint onM = form.vtFiles->visualRect(cab.Row(m)).center();
        const WindowSystemInput::Target main = input.In(form);
        int bodies = 0;
        SetStepHookForTesting([&](const std::string& step) {
            if (step != "storing: new body ready" || ++bodies != 2)
                return;
            input.DoubleClick(list, onM);
            input.Close(main);
            input.Flush();
        });
        WindowsComingUp comingUp;
        WhileShown<TAddMultipleFilesForm>([](TAddMultipleFilesForm& d) { ClickButton(d, "BitBtn1"); });
        form.FormDropFiles({first, second});
        QCOMPARE(bodies, 2);
        QVERIFY(WindowSystemInputHandled(input, form));  // input kept for later would have been carried out

        QVERIFY2(ui->Opened.empty(), ui->Opened.empty() ? "" : ui->Opened.front().c_str());
        QCOMPARE(comingUp.Titles, QStringList());
        QVERIFY(form.isVisible());
        QCOMPARE(Number("select count(*) from document"), 3);
    }

    // A click on a row while the large file is stored is dropped. The next
    // click on the same spot, once the store is over and well within the
    // double-click time, is a single click: it selects the row now there and
    // opens nothing.
    void TheClickAfterADroppedOneIsASingleClick()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set encrypt=1, compress=1 where id=1");
        form.LoadTree();
        const std::int32_t m = cab.AddFile(1, "m-letter", "first letter");
        (void)cab.AddFile(1, "n-letter", "second letter");
        QVERIFY(form.SelectFolderByID(1));
        const std::string small = cab.Source("a-note.txt", "a small note", "adding");
        const std::string large = WriteLargeFile(cab.Source("b-scan.bin", "", "adding"));

        RealWindows ui;
        ui.MakeProgressWindow();
        LongDoubleClickTime doubleClickTime;
        WindowSystemInput input;
        const WindowSystemInput::Target list = input.In(*form.vtFiles->viewport());
        const QPoint onM = form.vtFiles->visualRect(cab.Row(m)).center();
        WindowsComingUp comingUp;
        QVERIFY2(AddTwoFilesGivingInput(form, small, large, *ui->ProgressForm(), [&] {
            input.Click(list, onM);
            input.Flush();
        }), "the input was not given while the file was compressed");
        QVERIFY(SelectionOf(form).documents.empty());
        const TVTFileItem* there = form.FileModel->ItemOf(form.vtFiles->indexAt(onM));
        QVERIFY(there);
        const std::int32_t thereNow = there->ID;

        input.Click(list, onM);
        input.Flush();
        QTRY_VERIFY(!SelectionOf(form).documents.empty());
        QVERIFY(WindowSystemInputHandled(input, form));  // an open would have run

        QVERIFY2(ui->Opened.empty(), ui->Opened.empty() ? "" : ui->Opened.front().c_str());
        QCOMPARE(SelectionOf(form).documents, std::vector<std::int32_t> {thereNow});
        QCOMPARE(comingUp.Titles, QStringList());
        QCOMPARE(Number("select count(*) from watchlist"), 0);
    }

    // The user selected a row, then pressed on another while the large file
    // was stored, and moves across the rows with the button held once the
    // store is over, letting go on a third. The press was dropped: nothing
    // follows from its moves or its release, no selection from the row
    // selected before to the pointer.
    void NothingFollowsFromADroppedPress()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set encrypt=1, compress=1 where id=1");
        form.LoadTree();
        const std::int32_t m = cab.AddFile(1, "m-letter", "first letter");
        const std::int32_t n = cab.AddFile(1, "n-letter", "second letter");
        const std::int32_t o = cab.AddFile(1, "o-letter", "third letter");
        QVERIFY(form.SelectFolderByID(1));
        const std::string small = cab.Source("a-note.txt", "a small note", "adding");
        const std::string large = WriteLargeFile(cab.Source("b-scan.bin", "", "adding"));

        RealWindows ui;
        ui.MakeProgressWindow();
        WindowSystemInput input;
        const WindowSystemInput::Target list = input.In(*form.vtFiles->viewport());
        input.Click(list, form.vtFiles->visualRect(cab.Row(m)).center());
        input.Flush();
        QTRY_COMPARE(SelectionOf(form).documents, std::vector<std::int32_t> {m});
        const QPoint onN = form.vtFiles->visualRect(cab.Row(n)).center();
        QVERIFY2(AddTwoFilesGivingInput(form, small, large, *ui->ProgressForm(), [&] {
            input.Press(list, onN);
            input.Flush();
        }), "the press was not given while the file was compressed");
        QVERIFY(SelectionOf(form).documents.empty());

        const QPoint onO = form.vtFiles->visualRect(cab.Row(o)).center();
        for (int y = onN.y(); y != onO.y(); y += onO.y() > onN.y() ? 1 : -1)
            input.MoveHolding(list, QPoint(onN.x(), y));
        input.Release(list, onO);
        QVERIFY(WindowSystemInputHandled(input, form));
        QCOMPARE(SelectionOf(form).documents, std::vector<std::int32_t> {});
    }

    // The window manager's close of the progress window (Alt+F4, or its title
    // bar) while the large file is stored: the window stays up until the work
    // is done. It is transient for the main window, so that no window manager
    // puts the main window over it when the user clicks there.
    void TheProgressWindowStaysUpAboveTheMainWindowWhileItWorks()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set encrypt=1, compress=1 where id=1");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(1));
        const std::string small = cab.Source("a-note.txt", "a small note", "adding");
        const std::string large = WriteLargeFile(cab.Source("b-scan.bin", "", "adding"));

        RealWindows ui;
        QWidget& progress = ui.MakeProgressWindow();
        WindowSystemInput input;
        const WindowSystemInput::Target target = input.In(progress);
        ProgressWindowWatch watch(progress, *ui);
        WindowsComingUp comingUp;
        QVERIFY2(AddTwoFilesGivingInput(form, small, large, progress, [&] {
            input.Close(target);
            input.Flush();
        }), "the input was not given while the file was compressed");
        QVERIFY2(watch.CloseRequests > 0, "the close request did not arrive");
        QCOMPARE(watch.HiddenByOthers, 0);
        QCOMPARE(input.TransientFor(target), static_cast<unsigned long>(form.winId()));
        QCOMPARE(comingUp.Titles, QStringList());
        QCOMPARE(Number("select count(*) from document"), 2);
    }

    // The window manager's close of the document dialog while its Save
    // stores a large file: the dialog stays, and when the store then fails it
    // still holds what the user entered.
    void DocumentDialogStaysUpWhileItsSaveRuns()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set encrypt=1, compress=1 where id=1");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(1));
        const std::string large = WriteLargeFile(cab.Source("scan.bin", "", "adding"));
        SetStepHookForTesting([](const std::string& step) {
            if (step == "storing: new body ready")
                throw std::runtime_error("the disk went away");
        });

        RealWindows ui;
        ui.MakeProgressWindow();
        WindowSystemInput input;
        WindowsComingUp comingUp;
        bool upAfterSave = false;
        QString nameAfterSave;
        QString descriptionAfterSave;
        WhileShown<TDocumentForm>([&](TDocumentForm& d) {
            d.eOriginalFile->setText(S(large));
            d.ParseFileData();
            d.eDocumentName->setText("Tax scan");
            d.mFolderDescription->setPlainText("all pages");
            const WindowSystemInput::Target dialog = input.In(d);
            InputWhileCompressing whileStoring(*ui->ProgressForm(), 1, [&] {
                input.Close(dialog);
                input.Flush();
            });
            QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
            QVERIFY2(whileStoring.GivenWhileCompressing, "the input was not given while the file was compressed");
            QVERIFY(WindowSystemInputHandled(input, d));  // a close kept for later would have been carried out
            upAfterSave = d.isVisible();
            nameAfterSave = d.eDocumentName->text();
            descriptionAfterSave = d.mFolderDescription->toPlainText();
        });
        form.AddNewDocument();

        QVERIFY(upAfterSave);
        QCOMPARE(nameAfterSave, QString("Tax scan"));
        QCOMPARE(descriptionAfterSave, QString("all pages"));
        QCOMPARE(comingUp.Titles, QStringList {"Error Adding Document: the disk went away"});
        QCOMPARE(Number("select count(*) from document"), 0);
    }
};

BORVIK_FRONTEND_SUITE(LongOperationInputTest);

#include "LongOperationInputTest.moc"
