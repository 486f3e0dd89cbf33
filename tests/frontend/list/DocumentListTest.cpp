/*
 * Drives the main window's document list, vtFiles, through a CabinetWindow harness that owns a
 * scratch environment and a TMainForm. Rows are written into the document and document_history
 * tables with SQL, and selecting folder 1 then loads them into the list. Tests read the model's
 * data per role (text, foreground, font, decoration) for document rows and their version children,
 * check which of five document actions the selection enables, and check column widths kept in the
 * FileList settings group. cab.Row(id[, version]) finds a row's index, and most tests start from
 * FillFolder's fixed set of four documents and three versions.
 */
#include "frontend/dialogs/DocumentForm.h"
#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/mainwindow/DialogDrivers.h"
#include "frontend/tree/FolderTreeModel.h"
#include "frontend/tree/FolderTreeView.h"
#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DocumentListRules.h"
#include "store/SharedState.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/MenuDriving.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>

#include <algorithm>

using namespace borvik;
using namespace borvik::test;

namespace {

// Reads the display text of another column on the same row, so one index per row serves every
// column check.
QString Text(const QModelIndex& row, int column)
{
    return row.sibling(row.row(), column).data().toString();
}

// Foreground colour as the model's brush gives it.
QColor Colour(const QModelIndex& row)
{
    return row.data(Qt::ForegroundRole).value<QBrush>().color();
}

// Compares what is drawn: both icons are rendered at 16 pixels and their images compared, rather
// than the icon objects.
bool SameImage(const QModelIndex& row, const QIcon& expected)
{
    const QIcon shown = row.data(Qt::DecorationRole).value<QIcon>();
    return shown.pixmap(16).toImage() == expected.pixmap(16).toImage();
}

// Expected text for a stored timestamp, formatted by the same function the list uses, so the
// checks do not depend on the date format.
QString DateText(const char* stored)
{
    return QString::fromStdString(FormatDateFromString(stored));
}

// Report (id 1) with two versions, in folder 1; a plain and two linked documents.
void FillFolder(CabinetWindow& cab, const std::string& presentLink)
{
    // The description's two lines are joined by CR LF. The list is expected to show them as
    // "Quarterly/ second line" and the details panel as two separate lines.
    cab.Exec("insert into document values (1, 1, 'Report', '/home/u/report.pdf', 'Quarterly' || char(13) || char(10) "
             "|| 'second line', '.pdf', '20240105093000', '20240301120000', 0, 0, 0, 1, 0)");
    // Two versions of document 1, history ids 7 and 9 with version numbers 1 and 2.
    cab.Exec("insert into document_history values (7, 1, 1, 'Report', 'first', '.doc', '20240105093000', 0, 1, 0), "
             "(9, 1, 2, 'Report', 'second', '.pdf', '20240201080000', 0, 0, 1)");
    // The invoice has a NULL description and equal added and changed times, which is why its
    // Changed column is expected to be empty.
    cab.Exec("insert into document values (2, 1, 'invoice', '/home/u/inv.odt', NULL, '.odt', '20240310000000', "
             "'20240310000000', 0, 1, 1, 0, 0)");
    // The path comes from the caller, so a test can make this link present by writing the file, or
    // missing by passing a path that does not exist.
    cab.Exec("insert into document values (3, 1, 'Linked notes', '" + presentLink +
             "', 'a link', '.txt', '20240311101010', '20240311101010', 0, 0, 0, 1, 1)");
    cab.Exec("insert into document values (4, 1, 'Gone link', '/nowhere/at/all.txt', 'missing', '.txt', "
             "'20240311101010', '20240311101010', 0, 0, 0, 0, 1)");
    // The linked document's single version, history id 11.
    cab.Exec("insert into document_history values (11, 3, 1, 'Linked notes', '', '.txt', '20240102000000', 0, 0, 0)");
}

}  // namespace

class DocumentListTest : public QObject {
    Q_OBJECT
private slots:
    // Covers ordering, the folder count, version children, per-column text, images, colours and
    // fonts.
    void DocumentWithTwoVersionsColoursAndImages()
    {
        CabinetWindow cab;
        const std::string present = cab.Env().Dir().Path() + "notes.txt";
        WriteTextFile(present, "notes");
        FillFolder(cab, present);
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        QAbstractItemModel& model = *form.vtFiles->model();

        // Ordered by the upper-case name: Gone link, invoice, Linked notes, Report.
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << Text(model.index(row, kColumnName), kColumnName);
        QCOMPARE(names, (QStringList {"Gone link", "invoice", "Linked notes", "Report"}));
        // The folder node's caption carries the number of documents the list holds.
        QCOMPARE(QString::fromStdString(form.SelectedFolderNode()->Text), QString("Documents (4)"));

        const QModelIndex report = cab.Row(1);
        // Versions are children of their document, listed newest first, and start collapsed.
        QCOMPARE(model.rowCount(report), 2);
        QVERIFY(!form.vtFiles->isExpanded(report.siblingAtColumn(0)));
        const QModelIndex newest = model.index(0, kColumnName, report);
        const QModelIndex oldest = model.index(1, kColumnName, report);
        // A version's name is the document name followed by its version number in parentheses.
        QCOMPARE(Text(newest, kColumnName), QString("Report (2)"));
        QCOMPARE(Text(oldest, kColumnName), QString("Report (1)"));
        QCOMPARE(Text(newest, kColumnType), QString(".pdf"));
        QCOMPARE(Text(oldest, kColumnType), QString(".doc"));
        QCOMPARE(Text(newest, kColumnAdded), DateText("20240201080000"));
        // Versions have no Changed date, and a document whose change time equals its added time
        // shows none either.
        QCOMPARE(Text(newest, kColumnChanged), QString());
        QCOMPARE(Text(report, kColumnChanged), DateText("20240301120000"));
        QCOMPARE(Text(report, kColumnDescription), QString("Quarterly/ second line"));
        QCOMPARE(Text(cab.Row(2), kColumnChanged), QString());  // never changed since it was added
        QCOMPARE(Text(report, kColumnLinked), QString());
        // The Linked column is filled in the model but kept hidden in the view.
        QVERIFY(form.vtFiles->isColumnHidden(kColumnLinked));

        // Rows: images 3 for versions, 2 for links, 0 for the rest, in the Name column only.
        QVERIFY(SameImage(newest, form.ilSmallDocs[3]));
        QVERIFY(SameImage(report, form.ilSmallDocs[0]));
        QVERIFY(SameImage(cab.Row(3), form.ilSmallDocs[2]));
        QVERIFY(SameImage(model.index(0, kColumnName, cab.Row(3)), form.ilSmallDocs[3]));
        // Images appear only in the Name column.
        QVERIFY(report.sibling(report.row(), kColumnType).data(Qt::DecorationRole).isNull());

        // Colours: teal versions, black documents, navy present links (their versions too), grey italic missing ones.
        QCOMPARE(Colour(newest), QColor(0x00, 0x80, 0x80));
        QCOMPARE(Colour(report), QColor(Qt::black));
        QCOMPARE(Colour(cab.Row(3)), QColor(0x00, 0x00, 0x80));
        QCOMPARE(Colour(model.index(0, kColumnName, cab.Row(3))), QColor(0x00, 0x00, 0x80));
        QCOMPARE(Colour(cab.Row(4)), QColor(0x80, 0x80, 0x80));
        QVERIFY(cab.Row(4).data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(!cab.Row(3).data(Qt::FontRole).value<QFont>().italic());

        // A history switched off hides the versions although they stay stored.
        cab.Exec("update document set history=0 where id=1");
        form.ReloadDocuments();
        QCOMPARE(model.rowCount(cab.Row(1)), 0);
    }

    // A removal cut short (an older program's, whose statement for the
    // versions failed) left Report's two version rows without their document.
    // A document added through the dialog gets an id of its own, and the list
    // shows none of Report's versions under it.
    void AVersionLeftByARemovalCutShortShowsUnderNoNewDocument()
    {
        CabinetWindow cab;
        const std::string present = cab.Env().Dir().Path() + "notes.txt";
        WriteTextFile(present, "notes");
        FillFolder(cab, present);
        // All four documents go, leaving history rows that belong to no document.
        cab.Exec("delete from document where id in (1, 2, 3, 4)");
        cab.Exec("update document_history set doc_id=4 where doc_id=3");  // the largest document id left behind
        // With history on for the folder, the new document is expected to get history 1, so any
        // versions the list tied to it would show.
        cab.Exec("update folder set history=1 where id=1");
        cab.Form().LoadTree();
        QVERIFY(cab.Form().SelectFolderByID(1));

        const std::string source = cab.Source("letter.txt", "Dear Anna");
        // WhileShown clicks BitBtn1 once the document dialog is up; EditDocument with id -1 then
        // adds the source file as a new document.
        WhileShown<TDocumentForm>([](TDocumentForm& d) { ClickButton(d, "BitBtn1"); });
        EditDocument(Shared().Connection, cab.Form(), -1, source);
        QCOMPARE(Number("select count(*) from document"), 1);
        // 5 is one past 4, the largest document id still named by a leftover version row, not one
        // past the now-empty document table.
        QCOMPARE(Number("select id from document"), 5);
        QCOMPARE(Number("select history from document"), 1);
        const QModelIndex added = cab.Row(5);
        QVERIFY(added.isValid());
        QCOMPARE(cab.Form().vtFiles->model()->rowCount(added), 0);
    }

    // Checks the details group box that shows the single selected row.
    void DetailsOfTheOneSelectedRow()
    {
        CabinetWindow cab;
        FillFolder(cab, "/also/missing.txt");
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        // With no row selected the details are hidden.
        QVERIFY(form.gbFileInfo->isHidden());

        QVERIFY(form.SelectFileRow(4, 0));
        QVERIFY(form.gbFileInfo->isVisibleTo(&form));
        QCOMPARE(form.gbFileInfo->title(), QString("Gone link"));
        // The Type line carries "(linked/external)" for links and is followed by a warning when
        // the linked file cannot be reached; a blank line separates these from the description.
        QCOMPARE(form.mFileDetails->toPlainText(),
                 "Type: .txt (linked/external) added " + DateText("20240311101010") +
                     "\nWarning: Original linked file is not accessible from current user account.\n\nmissing");
        // The cursor is left at the start so the text shows from its top.
        QCOMPARE(form.mFileDetails->textCursor().position(), 0);

        // An unlinked document that was changed adds ", last change:", and its CR LF becomes a
        // plain line break.
        QVERIFY(form.SelectFileRow(1, 0));
        QCOMPARE(form.mFileDetails->toPlainText(), "Type: .pdf added " + DateText("20240105093000") +
                                                       ", last change: " + DateText("20240301120000") +
                                                       "\n\nQuarterly\nsecond line");
        // Selecting a version expands its document, adds the version number to the title, and says
        // "saved" instead of "added".
        QVERIFY(form.SelectFileRow(11, 1));
        QVERIFY(form.vtFiles->isExpanded(cab.Row(3).siblingAtColumn(0)));
        QCOMPARE(form.gbFileInfo->title(), QString("Linked notes (1)"));
        QCOMPARE(form.mFileDetails->toPlainText().section('\n', 0, 1),
                 "Type: .txt (linked/external) saved " + DateText("20240102000000") +
                     "\nWarning: Original linked file is not accessible from current user account.");

        // Copies of the selected rows survive a reload.
        const auto rows = form.SelectedFileRows();
        form.ReloadDocuments();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].Level, 1);
        QCOMPARE(rows[0].Item.ID, 11);
        QCOMPARE(rows[0].Item.Version, 1);
        QVERIFY(rows[0].Item.Link);
        QVERIFY(form.gbFileInfo->isHidden());
    }

    // Table-driven: each selection is set up and vtFilesChange is called, then the five actions
    // and the details box are compared with the case.
    void ActionsFollowTheSelection()
    {
        CabinetWindow cab;
        FillFolder(cab, "/missing.txt");
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        struct Case {
            const char* what;
            std::vector<std::pair<std::int32_t, std::int32_t>> rows;  // (id, version)
            bool open, properties, remove, restore, saveAs;
            int details;  // 0 unchanged, 1 hidden, 2 shown
        };
        // Links disable Restore and Save As, versions disable Properties and Restore, two rows
        // leave only Remove, and no selection disables all five; the details hide for none or
        // many.
        const Case cases[] = {
            {"one document", {{1, 0}}, true, true, true, true, true, 2},
            {"one linked document", {{3, 0}}, true, true, true, false, false, 2},
            {"one version", {{9, 1}}, true, false, true, false, true, 2},
            {"one version of a linked document", {{11, 1}}, true, false, true, false, false, 2},
            {"two rows", {{1, 0}, {2, 0}}, false, false, true, false, false, 1},
            {"none", {}, false, false, false, false, false, 1},
        };
        for (const Case& c : cases) {
            form.gbFileInfo->setVisible(c.details == 1);  // so that a change shows
            form.ClearFileSelection();
            for (const auto& [id, version] : c.rows) {
                const QModelIndex row = cab.Row(id, version);
                // A version row can be selected only once its document is expanded.
                form.vtFiles->expand(row.parent());
                form.vtFiles->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            // vtFilesChange is called directly, given the first selected row or, with nothing
            // selected, row 1.
            form.vtFilesChange(c.rows.empty() ? cab.Row(1) : cab.Row(c.rows[0].first, c.rows[0].second));
            QVERIFY2(form.actOpenDocument->isEnabled() == c.open, c.what);
            QVERIFY2(form.actDocumentProperties->isEnabled() == c.properties, c.what);
            QVERIFY2(form.actRemoveDocument->isEnabled() == c.remove, c.what);
            QVERIFY2(form.actRestoreOriginalFile->isEnabled() == c.restore, c.what);
            QVERIFY2(form.actSaveAs->isEnabled() == c.saveAs, c.what);
            QVERIFY2(form.gbFileInfo->isHidden() == (c.details == 1), c.what);
        }

        // The focus leaving the list: all five off, the details as they were.
        QVERIFY(form.SelectFileRow(1, 0));
        QVERIFY(form.actOpenDocument->isEnabled());
        // vtFilesExit and vtFilesEnter stand in for focus leaving and returning. Entering
        // re-enables the actions from the selection, which is still there.
        form.vtFilesExit();
        for (QAction* action : {form.actOpenDocument, form.actDocumentProperties, form.actRemoveDocument,
                                form.actRestoreOriginalFile, form.actSaveAs})
            QVERIFY(!action->isEnabled());
        QVERIFY(!form.gbFileInfo->isHidden());
        form.vtFilesEnter();
        QVERIFY(form.actDocumentProperties->isEnabled());

        // A double click with two rows selected opens nothing.
        int opened = 0;
        // Counts Open triggers; a double click opens only when exactly one row is selected.
        connect(form.actOpenDocument, &QAction::triggered, [&] { ++opened; });
        cab.SelectDocuments({1, 2});
        form.vtFilesDblClick();
        QCOMPARE(opened, 0);
        cab.SelectDocuments({2});
        form.vtFilesDblClick();
        QCOMPARE(opened, 1);
    }

    // Uses the real menu bar. Moving to it by keyboard or mouse must leave the actions enabled,
    // while giving focus to the folder tree disables them.
    void TheMenuBarLeavesTheDocumentActionsAsTheRowsSetThem()
    {
        CabinetWindow cab;
        FillFolder(cab, "/missing.txt");
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QMenuBar* bar = form.menuBar();
        const QAction* five[] = {form.actOpenDocument, form.actDocumentProperties, form.actRemoveDocument,
                                 form.actRestoreOriginalFile, form.actSaveAs};
        // How many of the five actions are enabled.
        auto enabled = [&] {
            return int(std::count_if(std::begin(five), std::end(five), [](const QAction* a) { return a->isEnabled(); }));
        };
        // The same count, read from the Document menu's items found by caption.
        auto documentMenuEnabled = [&] {
            int n = 0;
            for (const char* item : {"Open Document", "View/Edit Document Properties", "Remove selected document",
                                     "Restore Original File", "Save As..."})
                n += MenuItem(*form.mnuDocument, item).isEnabled() ? 1 : 0;
            return n;
        };
        // A bare Alt press and release gives the menu bar keyboard focus.
        auto pressAlt = [&] {
            QTest::keyPress(&form, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(&form, Qt::Key_Alt);
        };
        auto clickList = [&] {
            QTest::mouseClick(form.vtFiles->viewport(), Qt::LeftButton, {},
                              form.vtFiles->visualRect(cab.Row(1)).center());
        };
        clickList();
        QCOMPARE(QApplication::focusWidget(), form.vtFiles);
        QCOMPARE(enabled(), 5);

        // Alt pressed and released: the menu bar has the keyboard, the actions stay.
        pressAlt();
        QCOMPARE(QApplication::focusWidget(), bar);
        QCOMPARE(enabled(), 5);
        // The arrow keys on to the Document menu and down into it.
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Down);
        // QTRY_ retries because the popup opens through the event loop.
        QTRY_COMPARE(QApplication::activePopupWidget(), form.mnuDocument);
        QCOMPARE(documentMenuEnabled(), 5);
        // Escape twice: the menu closes, then the keyboard goes back to the list.
        QTest::keyClick(form.mnuDocument, Qt::Key_Escape);
        QTRY_VERIFY(!form.mnuDocument->isVisible());
        QTest::keyClick(bar, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), form.vtFiles);
        QCOMPARE(enabled(), 5);

        // The menu opened with the mouse.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form.mnuDocument->menuAction()).center());
        QTRY_COMPARE(QApplication::activePopupWidget(), form.mnuDocument);
        QCOMPARE(documentMenuEnabled(), 5);
        form.mnuDocument->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(enabled(), 5);

        // From the menu bar to the tree, and from the list to the tree: the list was left.
        pressAlt();
        QCOMPARE(QApplication::focusWidget(), bar);
        // Clicks folder node 1 in the tree.
        QTest::mouseClick(form.tvCabinet->viewport(), Qt::LeftButton, {}, cab.NodePoint(1));
        QCOMPARE(QApplication::focusWidget(), form.tvCabinet);
        QCOMPARE(enabled(), 0);
        clickList();
        QCOMPARE(enabled(), 5);
        QTest::mouseClick(form.tvCabinet->viewport(), Qt::LeftButton, {}, cab.NodePoint(1));
        QCOMPARE(QApplication::focusWidget(), form.tvCabinet);
        QCOMPARE(enabled(), 0);
        // The menu bar taken from the tree gives the list nothing back.
        pressAlt();
        QCOMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(bar, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), form.tvCabinet);
        QCOMPARE(enabled(), 0);
    }

    // Checks how right clicks and typed searches change the selection.
    void RightClickAndTypingSelect()
    {
        CabinetWindow cab;
        FillFolder(cab, "/missing.txt");
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({1, 2});

        const QPoint onInvoice = form.vtFiles->visualRect(cab.Row(2)).center();
        // A right click on the invoice replaces the two-row selection with that row alone.
        QTest::mouseClick(form.vtFiles->viewport(), Qt::RightButton, {}, onInvoice);
        QCOMPARE(form.SelectedFileRows().size(), std::size_t(1));
        QCOMPARE(form.SelectedFileRows()[0].Item.ID, 2);
        // Three pixels above the viewport's bottom, below the four rows, so the click hits no row
        // and clears the selection.
        QTest::mouseClick(form.vtFiles->viewport(), Qt::RightButton, {}, QPoint(5, form.vtFiles->viewport()->height() - 3));
        QVERIFY(form.SelectedFileRows().empty());

        // Typing searches collapsed versions too.
        form.vtFiles->keyboardSearch("report (1");
        const auto found = form.FirstSelectedFileRow();
        QVERIFY(found.has_value());
        QCOMPARE(found->Item.ID, 7);
        QCOMPARE(found->Level, 1);
    }

    // Document b's stored times name a day that does not exist. The rows are ordered a, b, c, so
    // the reload keeps only a, and exactly one ShowError names the bad value.
    void ABadStoredDateStopsTheReloadWithTheRowsBeforeIt()
    {
        CabinetWindow cab;
        cab.Exec("insert into document values (1, 1, 'a', '', '', '', '20240101000000', '20240101000000', 0,0,0,0,0)");
        cab.Exec("insert into document values (2, 1, 'b', '', '', '', '20240230000000', '20240230000000', 0,0,0,0,0)");
        cab.Exec("insert into document values (3, 1, 'c', '', '', '', '20240101000000', '20240101000000', 0,0,0,0,0)");
        cab.Env().Ui().ClearLog();
        QVERIFY(cab.Form().SelectFolderByID(1));  // through the selection handler's guard
        QCOMPARE(cab.Form().vtFiles->model()->rowCount(), 1);
        const auto errors = cab.Env().Ui().Calls("ShowError");
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY(errors[0].find("20240230000000") != std::string::npos);
    }

    void ColumnWidthsAreKeptAcrossRestarts()
    {
        CabinetWindow cab;
        // Settings written before the form starts: 5 is below the minimum checked later and "wide"
        // is not a number, so Type and Added are expected to fall back to their defaults.
        cab.Restart([&] {
            cab.Env().SetSetting("FileList", "Column2", "5");
            cab.Env().SetSetting("FileList", "Column3", "wide");
        });
        QVERIFY(cab.Form().SelectFolderByID(1));
        QHeaderView* header = cab.Form().vtFiles->header();
        // A resize by the user is stored at once, under the column's setting key (Column1 for
        // Name, Column5 for Description here).
        header->resizeSection(kColumnName, 200);  // as the user leaves it
        QCOMPARE(S(cab.Env().Setting("FileList", "Column1")), QString("200"));
        header->resizeSection(kColumnDescription, 333);
        QCOMPARE(S(cab.Env().Setting("FileList", "Column5")), QString("333"));
        cab.Restart();
        DocumentListView& list = *cab.Form().vtFiles;
        header = list.header();
        QCOMPARE(header->sectionSize(kColumnName), 200);
        // The last column may be drawn wider to fill the list; its own width is the stored one.
        QCOMPARE(list.ColumnWidth(kColumnDescription), 333);
        QVERIFY(header->sectionSize(kColumnDescription) >= 333);
        QCOMPARE(header->sectionSize(kColumnType), list.DefaultColumnWidth(kColumnType));
        QCOMPARE(header->sectionSize(kColumnAdded), list.DefaultColumnWidth(kColumnAdded));
        QVERIFY(list.DefaultColumnWidth(kColumnType) >= 50);
        QVERIFY(list.DefaultColumnWidth(kColumnAdded) >= 120);
        // The rejected value stays in the settings as it was; it is not overwritten with the
        // default.
        QCOMPARE(S(cab.Env().Setting("FileList", "Column2")), QString("5"));
    }

    void TheLastColumnFillsTheListWithoutBecomingTheStoredWidth()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        QVERIFY(form.SelectFolderByID(1));
        DocumentListView& list = *form.vtFiles;
        QHeaderView* header = list.header();
        // The last column reaches the right edge when the others leave room, else keeps its own width.
        auto fills = [&](int last) {
            const int others = header->length() - header->sectionSize(last);
            return header->sectionSize(last) == std::max(list.ColumnWidth(last), list.viewport()->width() - others);
        };
        const int own = list.ColumnWidth(kColumnDescription);
        // A wide window stretches Description beyond its own width, so the header spans the whole
        // viewport.
        form.resize(1400, 700);
        QCoreApplication::processEvents();
        QVERIFY(fills(kColumnDescription));
        QVERIFY(header->sectionSize(kColumnDescription) > own);
        QCOMPARE(header->length(), list.viewport()->width());
        // In a narrower window the stretch is no longer needed, and Description falls back to its
        // own width.
        form.resize(900, 700);
        QCoreApplication::processEvents();
        QVERIFY(fills(kColumnDescription));
        QCOMPARE(header->sectionSize(kColumnDescription), own);
        // Following the window is not a resize by the user: nothing is stored.
        QVERIFY(!cab.Env().Setting("FileList", "Column5"));

        // A column dragged to the end takes over the filling; Description gets its own width back.
        form.resize(1400, 700);
        QCoreApplication::processEvents();
        // Moves Type to the last visual position, so Type becomes the column that fills.
        header->moveSection(header->visualIndex(kColumnType), header->count() - 1);
        QCOMPARE(header->sectionSize(kColumnDescription), own);
        QVERIFY(fills(kColumnType));
        QVERIFY(!cab.Env().Setting("FileList", "Column2"));
        QVERIFY(!cab.Env().Setting("FileList", "Column5"));
    }

    // Checks that the default widths leave room for a bold selected row's text and for every
    // column caption.
    void DefaultWidthsFitTheCaptionsAndABoldDate()
    {
        CabinetWindow cab;
        // The dates fall late in a month in the evening, so both the date and time parts are long.
        cab.Exec("insert into document values (1, 1, 'Report', '/home/u/report.pdf', '', '.docx', '20281228205858', "
                 "'20281229215959', 0, 0, 0, 0, 0)");
        QVERIFY(cab.Form().SelectFolderByID(1));
        DocumentListView& list = *cab.Form().vtFiles;
        QHeaderView* header = list.header();
        const QModelIndex row = cab.Row(1);
        // A selected row is drawn bold; its dates and type must not be cut.
        QFont bold = list.font();
        bold.setBold(true);
        // Leaves the focus-frame margin plus one pixel on each side of the text.
        const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
        for (const int column : {kColumnType, kColumnAdded, kColumnChanged}) {
            const QString text = Text(row, column);
            QVERIFY(!text.isEmpty());
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(text) + margins <= header->sectionSize(column),
                     qPrintable(text));
        }
        // Each section must be at least as wide as its size hint, which covers its caption; the
        // column's title is the failure message.
        for (int column = kColumnName; column < kDocumentColumnCount; ++column)
            QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column), DocumentColumnTitle(column));
    }
};

BORVIK_FRONTEND_SUITE(DocumentListTest);

#include "DocumentListTest.moc"
