#include "frontend/dialogs/DocumentForm.h"
#include "frontend/mainwindow/DialogDrivers.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/watch/SaveOrDiscardForm.h"
#include "frontend/watch/WatchedRowsModel.h"
#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "platform/MonotonicClock.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/FileTransforms.h"
#include "store/SharedState.h"
#include "store/WatchPoll.h"
#include "store/WatchReview.h"
#include "store/WorkingCopyRecords.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/MenuDriving.h"
#include "tests/frontend/support/WorkingCopies.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HoldAtStep.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/SecondConnection.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <ctime>

using namespace borvik;
using namespace borvik::test;
using Answer = UserInterface::Answer;

namespace {

// The user edits a working copy: new content and a new modification time.
void Edit(const std::string& path, const std::string& content)
{
    WriteTextFile(path, content);
    SetFileModificationTime(path, kEdited);
}

// The WATCHLIST rows as "id|path", in table order.
QStringList WatchRows()
{
    TKXSQLQuery query(Shared().Connection, "select file_id, file_name from watchlist", "rows");
    query.Open();
    QStringList rows;
    for (; !query.Eof(); query.Next())
        rows << S(query.Field(0).AsString() + "|" + query.Field(1).AsString());
    return rows;
}

QString Row(std::int32_t id, const std::string& path)
{
    return S(std::to_string(id) + "|" + path);
}

// What the encrypted, compressed document holds now, decoded beside the
// cabinet (a working copy made now could take the name of a watched one).
std::string Content(std::int32_t id)
{
    const std::string path = Shared().FilesDir + "content-check";
    ExtractFileFromCabinet(GetCabinetFileName(id, 0), path);
    if (!DecompressFile(path) || !DecryptFile(ENCRYPTION_KEY, path))
        throw std::runtime_error("cannot decode document " + std::to_string(id));
    const std::string text = ReadTextFile(path);
    (void)DeleteFileIfExists(path);
    return text;
}

// A compressed, encrypted document with history in folder 1, body `content`.
std::int32_t AddKept(CabinetWindow& cab, const std::string& name, const std::string& content = "first content")
{
    const std::string source = cab.Source(name + ".txt", content);
    const std::int32_t id = AddDocument(1, name, source, 0, true, true, true, false);
    if (id < 0)
        throw std::runtime_error("cannot add " + name);
    return id;
}

// The clock moves one second per opening, so that opening one document twice
// gives two working copies.
class SteppingClock {
public:
    explicit SteppingClock(UnixSeconds start = 1709649000) : now_(start)
    {
        SetClockForTesting([this] { return now_++; });
        // Time itself moves with it, as long as the test does not set it back.
        SetMonotonicClockForTesting([this] { return MonotonicTime {} + std::chrono::seconds(now_); });
    }
    ~SteppingClock()
    {
        SetClockForTesting({});
        SetMonotonicClockForTesting({});
    }
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    // Goes on from `time`.
    void Set(UnixSeconds time) { now_ = time; }

private:
    UnixSeconds now_;
};

// The watched path of the last entry opened.
std::string LastWatched(TMainForm& form)
{
    return form.WatchList->WatchedFiles.back().FFileName;
}

// Opens the document as the open action does; answers the working copy now watched.
std::string OpenWatched(TMainForm& form, std::int32_t id)
{
    form.CheckOutFile(id, 0);
    return LastWatched(form);
}

void ClickCell(TSaveOrDiscardForm& dialog, int row, int column)
{
    const QModelIndex cell = dialog.mtWatched->index(row, column);
    QTest::mouseClick(dialog.DBGrid1->viewport(), Qt::LeftButton, {}, dialog.DBGrid1->visualRect(cell).center());
}

// What a document is in the cabinet: its body's bytes, its dates and its versions.
QString Stored(std::int32_t id)
{
    const std::string where = " where id=" + std::to_string(id);
    return S(ReadTextFile(GetCabinetFileName(id, 0)) + "|" + Text("select date_added || date_changed from document" +
                                                                  where) +
             "|" + std::to_string(Number("select count(*) from document_history where doc_id=" + std::to_string(id))));
}

const char* const kGoneInReview = "The documents these files were opened from are no longer in the cabinet";

QString Decisions(const std::vector<TWatchedRow>& rows)
{
    QStringList marks;
    for (const TWatchedRow& row : rows)
        marks << (row.Save ? "U" : row.Discard ? "D" : "-");
    return marks.join("");
}

}  // namespace

class WatchListTest : public QObject {
    Q_OBJECT
private slots:
    void OpenedDocumentIsWatchedAndYesStoresTheChange()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddKept(cab, "Contract");
        QVERIFY(form.SelectFolderByID(1));
        const std::string body = GetCabinetFileName(id, 0);
        const std::string previousBody = ReadTextFile(body);

        const std::string copy = OpenWatched(form, id);
        QCOMPARE(S(ReadTextFile(copy)), QString("first content"));
        QCOMPARE(cab.Env().Ui().Calls("OpenWithDesktop"), std::vector<std::string> {"OpenWithDesktop(" + copy + ")"});
        QCOMPARE(WatchRows(), QStringList {Row(id, copy)});
        QVERIFY(S(copy).startsWith(S(cab.FilesDir() + "watchdir/BORVIK-" + std::to_string(id) + "-")));

        Tick(form);  // unchanged: nothing is asked
        QVERIFY(cab.Env().Ui().Calls("AskYesNoIgnore").empty());
        QVERIFY(form.Timer1->isActive());

        Edit(copy, "second content");
        cab.Env().Ui().AnswerQuestion(Answer::Yes);
        Tick(form);
        QCOMPARE(cab.Env().Ui().Calls("AskYesNoIgnore").size(), std::size_t {1});
        QCOMPARE(S(cab.Env().Ui().Calls("AskYesNoIgnore")[0]),
                 QString("AskYesNoIgnore(File Changed!|The file \"Contract\" (in folder \"Documents\") has been changed "
                         "from outside. Do you want to update the archive?)"));
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());
        QCOMPARE(ReadTextFile(GetCabinetFileName(id, 0) + ".1"), previousBody);
        QCOMPARE(S(Content(id)), QString("second content"));
        QVERIFY(!PathExists(copy));
        QVERIFY(WatchRows().isEmpty());
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QVERIFY(form.Timer1->isActive());
        // The list was read again: the document shows its new time and its version.
        const std::optional<TVTFileItem> shown = form.FindFileRow(id, 0);
        QVERIFY(shown);
        QCOMPARE(shown->TimeChanged, DateTimeFromString(FormatTime14(kEdited)));
        QVERIFY(form.FindFileRow(Number("select id from document_history where doc_id=" + std::to_string(id)), 1));
    }

    // The user answers Yes and goes on writing in the editor, which saves
    // again under the same name: that save is asked about too, and stored.
    void ASaveAgainAfterYesIsAskedAbout()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddKept(cab, "Letter");
        const std::string copy = OpenWatched(form, id);
        Edit(copy, "the first save");
        cab.Env().Ui().AnswerQuestion(Answer::Yes);
        Tick(form);
        QCOMPARE(S(Content(id)), QString("the first save"));
        QVERIFY(!PathExists(copy));

        WriteTextFile(copy, "the second save, written on after Yes");
        cab.Env().Ui().AnswerQuestion(Answer::Yes);
        Tick(form);
        QCOMPARE(cab.Env().Ui().Calls("AskYesNoIgnore").size(), std::size_t {2});
        QCOMPARE(S(Content(id)), QString("the second save, written on after Yes"));
        QVERIFY(!PathExists(copy));
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());
        QVERIFY(form.Timer1->isActive());
    }

    void NoDiscardsAndIgnoreLeavesTheCopyForTheNextStart()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t discarded = AddKept(cab, "Discarded");
        const std::int32_t ignored = AddKept(cab, "Ignored");
        const std::string discardedCopy = OpenWatched(form, discarded);
        const std::string ignoredCopy = OpenWatched(form, ignored);
        Edit(discardedCopy, "unwanted");
        Edit(ignoredCopy, "maybe later");

        cab.Env().Ui().AnswerQuestion(Answer::No);
        cab.Env().Ui().AnswerQuestion(Answer::Ignore);
        Tick(form);
        QCOMPARE(cab.Env().Ui().Calls("AskYesNoIgnore").size(), std::size_t {2});
        QVERIFY(!PathExists(discardedCopy));
        QCOMPARE(S(Content(discarded)), QString("first content"));
        QCOMPARE(Number("select count(*) from document_history"), 0);
        QCOMPARE(WatchRows(), QStringList {Row(ignored, ignoredCopy)});
        QCOMPARE(Awaiting(*form.WatchList), 0);
        Tick(form);  // set aside: not asked again in this run
        QCOMPARE(cab.Env().Ui().Calls("AskYesNoIgnore").size(), std::size_t {2});

        // The next start shows it for review before the window appears; Cancel keeps everything.
        bool shownBeforeWindow = false;
        QString decisions, remarks;
        WhenModal<TSaveOrDiscardForm>([&](TSaveOrDiscardForm* dialog) {
            shownBeforeWindow = !MainForm || !MainForm->isVisible();
            decisions = Decisions(dialog->Rows());
            remarks = S(dialog->Rows()[0].Remarks);
            ClickButton(*dialog, "BitBtn2");
        });
        cab.Restart();
        QVERIFY(shownBeforeWindow);
        QCOMPARE(decisions, QString("U"));
        QCOMPARE(remarks, QString());
        QCOMPARE(S(ReadTextFile(ignoredCopy)), QString("maybe later"));
        QCOMPARE(WatchRows(), QStringList {Row(ignored, ignoredCopy)});
        QCOMPARE(Awaiting(*cab.Form().WatchList), 0);
        QVERIFY(cab.Form().Timer1->isActive());

        // Esc cancels as well.
        WhenModal<TSaveOrDiscardForm>([](TSaveOrDiscardForm* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        cab.Form().CheckWatchedFiles();
        QCOMPARE(WatchRows(), QStringList {Row(ignored, ignoredCopy)});
        QVERIFY(PathExists(ignoredCopy));
        QVERIFY(cab.Form().Timer1->isActive());
    }

    void ReviewAppliesEachDecision()
    {
        SteppingClock clock;
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddKept(cab, "Shared");
        const std::int32_t other = AddKept(cab, "Other");
        const std::string update = OpenWatched(form, id);
        const std::string discard = OpenWatched(form, id);
        const std::string undecided = OpenWatched(form, other);
        const std::string missing = OpenWatched(form, other);
        QCOMPARE(Awaiting(*form.WatchList), 4);
        Edit(update, "reviewed");
        Edit(discard, "thrown away");
        QVERIFY(DeleteFileIfExists(missing));

        QString initial, afterClicks, title, instructions;
        QStringList columns;
        QList<int> widths, needed;
        WhenModal<TSaveOrDiscardForm>([&](TSaveOrDiscardForm* dialog) {
            title = dialog->windowTitle();
            instructions = dialog->Label1->text();
            QTableView& grid = *dialog->DBGrid1;
            const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
            for (int c = 0; c < dialog->mtWatched->columnCount(); ++c) {
                columns << dialog->mtWatched->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                widths << grid.columnWidth(c);
                // The caption, and every row's text, must show uncut.
                int least = grid.horizontalHeader()->sectionSizeHint(c);
                for (int r = 0; r < dialog->mtWatched->rowCount(); ++r)
                    least = std::max(least, grid.fontMetrics().horizontalAdvance(
                                                dialog->mtWatched->index(r, c).data().toString()) + margins);
                needed << least;
            }
            initial = Decisions(dialog->Rows());
            ClickCell(*dialog, 1, WatchedRowsModel::kDiscard);      // the second copy: discard
            ClickCell(*dialog, 3, WatchedRowsModel::kDocumentName); // no change
            afterClicks = Decisions(dialog->Rows());
            ClickButton(*dialog, "BitBtn1");
        });
        cab.Restart();

        QCOMPARE(title, QString("Wathced Files"));
        QVERIFY(instructions.startsWith("These files have been opened from Borvik for editing and have been changed.  "
                                        "Please decide"));
        QVERIFY(instructions.endsWith("\n\nTo postpone your decision for all files and do nothing, click \"Cancel\"."));
        QCOMPARE(columns, (QStringList {"Update", "Discard", "Document Name", "Time of change", "Original timestamp",
                                        "Opened", "Remarks", "External file name"}));
        // The usual widths are the least; the font in use may need more.
        const QList<int> usual {45, 45, 250, 105, 105, 95, 150, 250};
        for (int c = 0; c < usual.size(); ++c) {
            QVERIFY2(widths[c] >= usual[c], qPrintable(columns[c]));
            QVERIFY2(widths[c] >= needed[c], qPrintable(columns[c]));
        }
        QCOMPARE(initial, QString("UU-D"));
        QCOMPARE(afterClicks, QString("UD-D"));

        TMainForm& next = cab.Form();
        QCOMPARE(S(Content(id)), QString("reviewed"));
        QCOMPARE(Number("select count(*) from document_history where doc_id=" + std::to_string(id)), 1);
        QVERIFY(!PathExists(update));
        QVERIFY(!PathExists(discard));
        QVERIFY(PathExists(undecided));
        QCOMPARE(WatchRows(), QStringList {Row(other, undecided)});
        QCOMPARE(Awaiting(*next.WatchList), 1);
        QCOMPARE(S(LastWatched(next)), S(undecided));
        QVERIFY(next.Timer1->isActive());
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());

        // The undecided copy is polled again; its change is asked about at the next tick.
        Tick(next);
        QVERIFY(cab.Env().Ui().Calls("AskYesNoIgnore").empty());
        Edit(undecided, "changed after the review");
        cab.Env().Ui().AnswerQuestion(Answer::Yes);
        Tick(next);
        QCOMPARE(S(Content(other)), QString("changed after the review"));
        QVERIFY(WatchRows().isEmpty());
    }

    void UpdateAllAndDiscardAllMarkEveryRow()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t a = AddKept(cab, "A");
        const std::int32_t b = AddKept(cab, "B");
        const std::string copyA = OpenWatched(form, a);
        const std::string copyB = OpenWatched(form, b);
        Edit(copyA, "new A");

        QString initial, allUpdate, allDiscard, toggledOff;
        WhenModal<TSaveOrDiscardForm>([&](TSaveOrDiscardForm* dialog) {
            initial = Decisions(dialog->Rows());
            ClickButton(*dialog, "BitBtn3");
            allUpdate = Decisions(dialog->Rows());
            ClickButton(*dialog, "BitBtn4");
            allDiscard = Decisions(dialog->Rows());
            ClickCell(*dialog, 0, WatchedRowsModel::kDiscard);  // a checked box clicked again: undecided
            toggledOff = Decisions(dialog->Rows());
            ClickCell(*dialog, 0, WatchedRowsModel::kUpdate);
            ClickButton(*dialog, "BitBtn1");
        });
        form.CheckWatchedFiles();  // what the watch-list button runs
        QCOMPARE(initial, QString("U-"));
        QCOMPARE(allUpdate, QString("UU"));
        QCOMPARE(allDiscard, QString("DD"));
        QCOMPARE(toggledOff, QString("-D"));
        QCOMPARE(S(Content(a)), QString("new A"));
        QCOMPARE(S(Content(b)), QString("first content"));
        QVERIFY(!PathExists(copyA));
        QVERIFY(!PathExists(copyB));
        QVERIFY(WatchRows().isEmpty());
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QVERIFY(form.Timer1->isActive());
    }

    void FailedCheckInKeepsTheCopyAndRowAndLeavesPollingOff()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddKept(cab, "Big");
        const std::string copy = OpenWatched(form, id);
        std::string big;
        for (int i = 0; big.size() < 256 * 1024; ++i)
            big += "line " + std::to_string(i * 7919 % 100003) + " of the big document\n";
        Edit(copy, big);

        cab.Env().Ui().AnswerQuestion(Answer::Yes);
        {
            FileSizeLimit full(64 * 1024);  // the disk fills up while storing
            Tick(form);
        }
        const std::vector<std::string> errors = cab.Env().Ui().Calls("ShowError");
        QVERIFY(!errors.empty());
        QCOMPARE(S(errors.back()),
                 QString("ShowError(Aaargh!|Error copying changed document back to the cabinet. Is the file locked?)"));
        QCOMPARE(ReadTextFile(copy), big);
        QCOMPARE(WatchRows(), QStringList {Row(id, copy)});
        QCOMPARE(Awaiting(*form.WatchList), 1);
        QCOMPARE(S(Content(id)), QString("first content"));
        QVERIFY(!form.Timer1->isActive());

        // The review switches polling on again and can store the change now.
        WhenModal<TSaveOrDiscardForm>([](TSaveOrDiscardForm* dialog) { ClickButton(*dialog, "BitBtn1"); });
        form.CheckWatchedFiles();
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(Content(id), big);
        QVERIFY(!PathExists(copy));
        QVERIFY(WatchRows().isEmpty());
    }

    void FailedCheckInDuringReviewIsReportedAndKept()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddKept(cab, "Gone");
        const std::string copy = OpenWatched(form, id);
        Edit(copy, "edited");
        cab.Exec("delete from document where id=" + std::to_string(id));  // removed meanwhile

        // Kept at first, since its document is gone; the user ticks Update all the same.
        WhenModal<TSaveOrDiscardForm>([](TSaveOrDiscardForm* dialog) {
            ClickCell(*dialog, 0, WatchedRowsModel::kUpdate);
            ClickButton(*dialog, "BitBtn1");
        });
        form.CheckWatchedFiles();
        const std::vector<std::string> errors = cab.Env().Ui().Calls("ShowError");
        QCOMPARE(errors.size(), std::size_t {1});
        QVERIFY(S(errors[0]).startsWith(S(std::string("ShowError(Aaargh!|") + kGoneInReview)));
        QVERIFY(S(errors[0]).contains(S(copy)));
        QCOMPARE(S(ReadTextFile(copy)), QString("edited"));
        QCOMPARE(WatchRows(), QStringList {Row(id, copy)});
        QVERIFY(form.Timer1->isActive());
    }

    // The user removes the document with the largest id while its copy is
    // open, then adds one through the document dialog: the new one gets an id
    // of its own, and neither the poll nor the next start's review writes the
    // copy into it. The poll asks nothing about the copy: it tells where the
    // copy is kept, and the review shows it under its file name.
    void ACopyOfARemovedDocumentGoesIntoNoOtherDocument()
    {
        SteppingClock clock;
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        ScriptedUserInterface& ui = cab.Env().Ui();
        const std::int32_t old = AddKept(cab, "Old");
        QVERIFY(form.SelectFolderByID(1));
        const std::string copy = OpenWatched(form, old);
        Edit(copy, "edits of the removed document");
        cab.SelectDocuments({old});
        ui.AnswerConfirm(true);
        QVERIFY(Choose(*form.mnuDocument, "Remove selected document"));
        QCOMPARE(Number("select count(*) from document"), 0);

        const std::string source = cab.Source("New.txt", "the new document");
        WhileShown<TDocumentForm>([](TDocumentForm& d) { ClickButton(d, "BitBtn1"); });
        EditDocument(Shared().Connection, form, -1, source);
        const std::int32_t added = Number("select max(id) from document");
        QCOMPARE(added, old + 1);
        const QString stored = Stored(added);

        ui.ClearLog();
        Tick(form);
        QVERIFY(ui.Calls("AskYesNoIgnore").empty());  // nothing to ask: Yes could not store it, No would delete it
        const std::vector<std::string> errors = ui.Calls("ShowError");
        QCOMPARE(errors.size(), std::size_t {1});
        QCOMPARE(S(errors[0]), S("ShowError(Aaargh!|" + DocumentGoneMessage(copy) + ")"));
        QVERIFY(S(errors[0]).contains(S(copy)));
        QCOMPARE(S(ReadTextFile(copy)), QString("edits of the removed document"));
        QCOMPARE(WatchRows(), QStringList {Row(old, copy)});
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QVERIFY(form.Timer1->isActive());  // the other files are still polled
        QCOMPARE(Stored(added), stored);
        Tick(form);  // set aside: not told again in this run
        QCOMPARE(ui.Calls("ShowError").size(), std::size_t {1});

        // Every start offers it under its file name and keeps it, saying why:
        // there is no document to update. Apply goes through and stores nothing.
        for (int start = 1; start <= 2; ++start) {
            QString name, remarks, decisions;
            WhenModal<TSaveOrDiscardForm>([&](TSaveOrDiscardForm* dialog) {
                name = dialog->mtWatched->index(0, WatchedRowsModel::kDocumentName).data().toString();
                remarks = dialog->mtWatched->index(0, WatchedRowsModel::kRemarks).data().toString();
                decisions = Decisions(dialog->Rows());
                ClickButton(*dialog, "BitBtn1");
            });
            cab.Restart();
            QCOMPARE(name, S(FileNameOf(copy)));
            QCOMPARE(remarks, QString(kDocumentGoneRemark));
            QCOMPARE(decisions, QString("-"));
            QVERIFY2(cab.Env().Ui().Calls("ShowError").empty(), qPrintable(QString::number(start)));
            QCOMPARE(S(ReadTextFile(copy)), QString("edits of the removed document"));
            QCOMPARE(WatchRows(), QStringList {Row(old, copy)});
            QCOMPARE(Stored(added), stored);
        }
    }

    // Local times move back. A document added under Tokyo time and opened
    // after a restart under Los Angeles time, or added at 02:30 summer time in
    // Berlin and opened 40 minutes later at 02:10 winter time, was opened at a
    // local time before the one it was added at. Its copy goes back into it
    // all the same, through the poll and through the next start's review.
    void ACopyGoesBackIntoItsDocumentWhateverTheClocksDid()
    {
        struct Case {
            const char* what;
            const char* addZone;
            UnixSeconds addAt;
            const char* openZone;
            UnixSeconds openAt;
        };
        const Case cases[] = {
            {"Tokyo, then Los Angeles", "Asia/Tokyo", 1709640000, "America/Los_Angeles", 1709643600},
            {"Berlin, the night the clocks go back", "Europe/Berlin", 1729989000, "Europe/Berlin", 1729991400},
        };
        for (const Case& c : cases) {
            ScopedTimeZone zone(c.addZone);
            SteppingClock clock(c.addAt);
            CabinetWindow cab;
            const std::int32_t id = AddKept(cab, "Contract");
            cab.Restart([&] {
                zone.Switch(c.openZone);
                clock.Set(c.openAt);
            });
            TMainForm& form = cab.Form();
            const std::string polled = OpenWatched(form, id);
            const std::string reviewed = OpenWatched(form, id);
            QVERIFY2(Text("select min(open_ts) from watchlist") <
                         Text("select date_added from document where id=" + std::to_string(id)),
                     c.what);

            Edit(polled, "saved through the poll");
            cab.Env().Ui().AnswerQuestion(Answer::Yes);
            Tick(form);
            QCOMPARE(cab.Env().Ui().Calls("AskYesNoIgnore"),
                     std::vector<std::string> {"AskYesNoIgnore(File Changed!|The file \"Contract\" (in folder "
                                               "\"Documents\") has been changed from outside. Do you want to update "
                                               "the archive?)"});
            QVERIFY2(cab.Env().Ui().Calls("ShowError").empty(), c.what);
            QCOMPARE(S(Content(id)), QString("saved through the poll"));

            Edit(reviewed, "saved before the review");
            QString name, decisions;
            WhenModal<TSaveOrDiscardForm>([&](TSaveOrDiscardForm* dialog) {
                name = dialog->mtWatched->index(0, WatchedRowsModel::kDocumentName).data().toString();
                decisions = Decisions(dialog->Rows());
                ClickButton(*dialog, "BitBtn1");
            });
            cab.Restart();
            QCOMPARE(name, QString("Contract"));
            QCOMPARE(decisions, QString("U"));
            QVERIFY2(cab.Env().Ui().Calls("ShowError").empty(), c.what);
            QCOMPARE(S(Content(id)), QString("saved before the review"));
            QVERIFY(!PathExists(reviewed));
            QVERIFY(WatchRows().isEmpty());
        }
    }

    // The user opens two documents under Berlin time and saves one of them an
    // hour later, as the other program's clock shows it; the program next
    // starts under UTC. The save's time then prints as the time its copy had
    // when it was opened, and the untouched copy's an hour earlier than its
    // recorded time. The review offers the save and not the untouched copy;
    // Apply stores one version, and the untouched copy is polled quietly.
    void AReviewUnderAnotherTimeZoneOffersTheSaveAndNotTheUntouchedCopy()
    {
        ScopedTimeZone zone("Europe/Berlin");
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t untouched = AddKept(cab, "Untouched");
        const std::int32_t saved = AddKept(cab, "Saved");
        const std::string untouchedCopy = OpenWatched(form, untouched);
        const std::string savedCopy = OpenWatched(form, saved);
        const std::time_t opened = static_cast<std::time_t>(FileModificationTime(savedCopy));
        std::tm berlin {};
        QVERIFY(::localtime_r(&opened, &berlin));
        WriteTextFile(savedCopy, "FIRST CONTENT");  // the same size
        QVERIFY(SetFileModificationTime(savedCopy, opened + berlin.tm_gmtoff));

        QString decisions;
        WhenModal<TSaveOrDiscardForm>([&](TSaveOrDiscardForm* dialog) {
            decisions = Decisions(dialog->Rows());
            ClickButton(*dialog, "BitBtn1");
        });
        const std::string recorded = Text("select orig_ts from watchlist where file_id=" + std::to_string(saved));
        std::string printed;
        cab.Restart([&] {
            zone.Switch("UTC");
            printed = FormatTime14(FileModificationTime(savedCopy));
        });
        QCOMPARE(S(printed), S(recorded));
        QCOMPARE(decisions, QString("-U"));
        QVERIFY(cab.Env().Ui().Calls("ShowError").empty());
        QCOMPARE(S(Content(saved)), QString("FIRST CONTENT"));
        QCOMPARE(S(Content(untouched)), QString("first content"));
        QCOMPARE(Number("select count(*) from document_history"), 1);
        QCOMPARE(WatchRows(), QStringList {Row(untouched, untouchedCopy)});
        TMainForm& next = cab.Form();
        QCOMPARE(Awaiting(*next.WatchList), 1);
        Tick(next);
        QVERIFY(cab.Env().Ui().Calls("AskYesNoIgnore").empty());
    }

    // Another program takes the cabinet's database for itself while the
    // review's decisions are applied, just after the first copy was stored.
    // The user is told; polling goes on, and the next tick asks about the
    // edit of the copy the review did not reach. The stored copy stays while
    // its row names it; a minute later the row goes, then the copy.
    void AReviewAppliedWhileAnotherProgramHoldsTheDatabaseGoesOnWatching()
    {
        SteppingClock clock;
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        ScriptedUserInterface& ui = cab.Env().Ui();
        const std::int32_t first = AddKept(cab, "First");
        const std::int32_t second = AddKept(cab, "Second");
        const std::string stored = OpenWatched(form, first);
        const std::string notReached = OpenWatched(form, second);
        Edit(stored, "stored by the review");
        Edit(notReached, "asked about at the next tick");
        SecondConnection other(Shared().DBName);

        WhenModal<TSaveOrDiscardForm>([](TSaveOrDiscardForm* dialog) { ClickButton(*dialog, "BitBtn1"); });
        {
            HoldAtStep hold("check-in: date changed", [&] { other.HoldExclusive(); });
            // As the watch-list button runs it: the reload of the list after
            // Apply meets the held database too.
            (void)Guarded([&] { form.CheckWatchedFiles(); });
            QVERIFY(hold.Held());
        }
        other.Release();
        const std::vector<std::string> errors = ui.Calls("ShowError");
        QVERIFY(!errors.empty());
        QVERIFY(S(errors.back()).contains("database is locked"));
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(S(Content(first)), QString("stored by the review"));
        QCOMPARE(WatchRows(), (QStringList {Row(first, stored), Row(second, notReached)}));
        QCOMPARE(S(ReadTextFile(stored)), QString("stored by the review"));

        ui.AnswerQuestion(Answer::Yes);
        Tick(form);
        QCOMPARE(ui.Calls("AskYesNoIgnore"),
                 std::vector<std::string> {"AskYesNoIgnore(File Changed!|The file \"Second\" (in folder "
                                           "\"Documents\") has been changed from outside. Do you want to update "
                                           "the archive?)"});
        QCOMPARE(S(Content(second)), QString("asked about at the next tick"));
        QVERIFY(PathExists(stored));

        clock.Set(1709649000 + 24 * 3600);
        Tick(form);
        QVERIFY(!PathExists(stored));
        QVERIFY(WatchRows().isEmpty());
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QCOMPARE(ui.Calls("AskYesNoIgnore").size(), std::size_t {1});
        QVERIFY(form.Timer1->isActive());
    }

    // Another program holds the cabinet's database while a document is opened.
    // For a moment: the open waits for it, and the copy is watched with its
    // row. Beyond the wait: the user is told, nothing is opened or watched, and
    // the fresh copy, which no application has had, is not left behind; a
    // linked document's own file stays as it is. Once the other program lets
    // go, documents open as usual.
    void AnOpenWhoseWatchListRowCannotBeWrittenIsTakenBack()
    {
        SteppingClock clock;  // every copy a name of its own
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        ScriptedUserInterface& ui = cab.Env().Ui();
        const std::int32_t kept = AddKept(cab, "Contract");
        const std::string mine = cab.Env().Dir().Path() + "my notes.txt";
        WriteTextFile(mine, "mine");
        const std::int32_t linked = AddDocument(1, "Notes", mine, 0, false, false, false, true);
        const std::string watchDir = cab.FilesDir() + "watchdir/";
        SecondConnection other(Shared().DBName);

        other.HoldRead();
        other.ReleaseAfter(std::chrono::milliseconds(500));
        const std::string copy = OpenWatched(form, kept);
        QCOMPARE(WatchRows(), QStringList {Row(kept, copy)});
        QCOMPARE(ui.Calls("OpenWithDesktop"), std::vector<std::string> {"OpenWithDesktop(" + copy + ")"});
        const std::vector<std::string> copies = ListFilesByMask(watchDir, "*");

        for (const std::int32_t id : {kept, linked}) {
            ui.ClearLog();
            other.HoldWrite();
            QVERIFY(!Guarded([&] { form.CheckOutFile(id, 0); }));
            other.Release();
            QCOMPARE(ui.Calls("ShowError"),
                     std::vector<std::string> {"ShowError(Ooops!|" +
                                               UnwatchedOpenMessage("SqliteConnection : database is locked") + ")"});
            QVERIFY(ui.Calls("OpenWithDesktop").empty());
            QCOMPARE(Awaiting(*form.WatchList), 1);
            QCOMPARE(WatchRows(), QStringList {Row(kept, copy)});
            QCOMPARE(ListFilesByMask(watchDir, "*"), copies);
            QCOMPARE(S(ReadTextFile(mine)), QString("mine"));
        }

        ui.ClearLog();
        form.CheckOutFile(linked, 0);
        QCOMPARE(ui.Calls("OpenWithDesktop"), std::vector<std::string> {"OpenWithDesktop(" + mine + ")"});
        QCOMPARE(WatchRows(), (QStringList {Row(kept, copy), Row(linked, mine)}));
    }

    // Another program holds the cabinet's database beyond the wait while the
    // timer's tick looks at an edited copy: the user is told. Watching goes on
    // all the same: once the other program lets go, the next edit is asked
    // about and stored.
    void WatchingGoesOnAfterATickMetABusyDatabase()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        ScriptedUserInterface& ui = cab.Env().Ui();
        const std::int32_t id = AddKept(cab, "Contract");
        const std::string copy = OpenWatched(form, id);
        QVERIFY(form.Timer1->isActive());
        ui.ClearLog();
        {
            SecondConnection other(Shared().DBName);
            other.HoldExclusive();
            Edit(copy, "edited while the database was held");
            QTRY_VERIFY_WITH_TIMEOUT(!ui.Calls("ShowError").empty(), 30000);  // a tick of the timer's own
        }
        QVERIFY(ui.Calls("AskYesNoIgnore").empty());

        WriteTextFile(copy, "edited once the database was free");
        SetFileModificationTime(copy, kEdited + 60);
        ui.AnswerQuestion(Answer::Yes);
        QTRY_COMPARE_WITH_TIMEOUT(ui.Calls("AskYesNoIgnore").size(), std::size_t {1}, 30000);
        QCOMPARE(S(Content(id)), QString("edited once the database was free"));
        QVERIFY(WatchRows().isEmpty());
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QVERIFY(form.Timer1->isActive());
    }

    // A document of type ".borvik-new-draft" gets a working copy whose name
    // holds the safe writer's marker. Set aside with Ignore, it and its row
    // outlast the next start's clean-up, which still removes a real leftover
    // of a cut-off write.
    void AWatchedCopyWhoseNameHoldsTheMarkerSurvivesTheNextStart()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id =
            AddDocument(1, "Draft", cab.Source("notes.borvik-new-draft", "first draft"), 0, false, false, false, false);
        QVERIFY(id > 0);
        const std::string copy = OpenWatched(form, id);
        QVERIFY(S(copy).endsWith(".borvik-new-draft"));
        Edit(copy, "unsaved edits");
        cab.Env().Ui().AnswerQuestion(Answer::Ignore);
        Tick(form);
        QCOMPARE(WatchRows(), QStringList {Row(id, copy)});

        const std::string leftover = cab.FilesDir() + "watchdir/.borvik-new-a1B2c3";
        WhenModal<TSaveOrDiscardForm>([](TSaveOrDiscardForm* dialog) { ClickButton(*dialog, "BitBtn2"); });
        cab.Restart([&] {
            WriteTextFile(leftover, "cut off");
            SetFileModificationTime(leftover, kEdited);
        });
        QCOMPARE(S(ReadTextFile(copy)), QString("unsaved edits"));
        QCOMPARE(WatchRows(), QStringList {Row(id, copy)});
        QVERIFY(!PathExists(leftover));
    }

    // The user linked a working copy they kept in the temporary directory, and
    // keeps notes there named "borvik-notes.txt". Neither the close nor the
    // next start deletes them; a stale copy beside them goes.
    void TheUsersFilesInTheTemporaryDirectoryOutlastCloseAndStart()
    {
        CabinetWindow cab;
        const std::int32_t kept = AddKept(cab, "Contract");
        const std::string temp = SystemTempDir();
        const std::string linkedCopy = temp + "BORVIK-" + std::to_string(kept) + "-20240101120000.txt";
        const std::string notes = temp + "borvik-notes.txt";
        const std::string stale = temp + "BORVIK-" + std::to_string(kept) + "-20240101120001.txt";
        WriteTextFile(linkedCopy, "the only copy of my edits");
        WriteTextFile(notes, "my notes");
        WriteTextFile(stale, "stale");
        RecordWorkingCopy(stale);  // as if the program had written it
        const std::int32_t linked = AddDocument(1, "Kept edits", linkedCopy, 0, false, false, false, true);
        QVERIFY(linked > 0);

        bool keptAtClose = false;
        bool staleGoneAtClose = false;
        cab.Restart([&] {
            keptAtClose = FileExists(linkedCopy) && FileExists(notes);
            staleGoneAtClose = !PathExists(stale);
            WriteTextFile(stale, "stale again");
            RecordWorkingCopy(stale);
        });
        QVERIFY(keptAtClose);
        QVERIFY(staleGoneAtClose);
        QVERIFY(FileExists(linkedCopy) && FileExists(notes));
        QCOMPARE(S(ReadTextFile(linkedCopy)), QString("the only copy of my edits"));
        QCOMPARE(S(ReadTextFile(notes)), QString("my notes"));
        QVERIFY(!PathExists(stale));
        cab.Form().CheckOutFile(linked, 0);
        QCOMPARE(cab.Env().Ui().Calls("OpenWithDesktop"), std::vector<std::string> {"OpenWithDesktop(" + linkedCopy + ")"});
    }

    void HistoryVersionIsOpenedButNotWatched()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = AddKept(cab, "Versioned");
        Edit(OpenWatched(form, id), "second");
        cab.Env().Ui().AnswerQuestion(Answer::Yes);
        Tick(form);
        const std::int32_t version = Number("select id from document_history where doc_id=" + std::to_string(id));
        QVERIFY(version > 0);
        cab.Env().Ui().ClearLog();

        form.CheckOutFile(version, 1);
        QCOMPARE(cab.Env().Ui().Calls("ShowInformation"),
                 std::vector<std::string> {"ShowInformation(Warning|Files from history are not tracked for changes. "
                                           "You must take care of eventual changes manually.)"});
        const std::vector<std::string> opened = cab.Env().Ui().Calls("OpenWithDesktop");
        QCOMPARE(opened.size(), std::size_t {1});
        const std::string path = opened[0].substr(std::string("OpenWithDesktop(").size(),
                                                  opened[0].size() - std::string("OpenWithDesktop()").size());
        QCOMPARE(S(ReadTextFile(path)), QString("first content"));
        QCOMPARE(Awaiting(*form.WatchList), 0);
        QVERIFY(WatchRows().isEmpty());
    }

    void LinkedDocumentIsWatchedWhereItLiesAndNeverDeleted()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::string present = cab.Env().Dir().Path() + "my notes.txt";
        WriteTextFile(present, "mine");
        const std::int32_t linked = AddDocument(1, "Notes", present, 0, false, false, false, true);
        const std::int32_t gone = AddDocument(1, "Gone", "/nowhere/at/all.txt", 0, false, false, false, true);

        QVERIFY(!Guarded([&] { form.CheckOutFile(gone, 0); }));
        QCOMPARE(cab.Env().Ui().Calls("ShowError"),
                 std::vector<std::string> {"ShowError(Ooops!|Linked file \"/nowhere/at/all.txt\" is not accessible "
                                           "from current user account. Please check locations and/or user rights.)"});
        QVERIFY(cab.Env().Ui().Calls("OpenWithDesktop").empty());
        QCOMPARE(Awaiting(*form.WatchList), 0);

        form.CheckOutFile(linked, 0);
        form.CheckOutFile(linked, 0);  // opened again: still one file, watched once
        QCOMPARE(cab.Env().Ui().Calls("OpenWithDesktop").size(), std::size_t {2});
        QCOMPARE(Awaiting(*form.WatchList), 1);
        QCOMPARE(S(LastWatched(form)), S(present));
        QCOMPARE(WatchRows(), QStringList {Row(linked, present)});
        QCOMPARE(Number("select link from watchlist"), 1);
        Edit(present, "my own edits");
        cab.Env().Ui().AnswerQuestion(Answer::No);
        Tick(form);
        QCOMPARE(cab.Env().Ui().Calls("AskYesNoIgnore").size(), std::size_t {1});
        QCOMPARE(S(ReadTextFile(present)), QString("my own edits"));
        QVERIFY(WatchRows().isEmpty());
    }

    void TickWithNothingWatchedLeavesTheTimerAlone()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        form.Timer1->stop();
        Tick(form);
        QVERIFY(!form.Timer1->isActive());
        // An empty table shows no review, and the timer is on afterwards.
        form.CheckWatchedFiles();
        QVERIFY(form.Timer1->isActive());
    }
};

BORVIK_FRONTEND_SUITE(WatchListTest);
#include "WatchListTest.moc"
