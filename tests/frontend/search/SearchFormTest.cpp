/*
 * Drives the search window of one main window that every test shares. initTestCase stores nine
 * documents through direct SQL. Each test then types into the box and presses Enter, or clicks
 * Find, and reads the grid's model row by row, or double-clicks a row and checks what the main
 * window selects. The window, its box text and the database persist from slot to slot, so rows
 * added by one test (10, 11, 20) are still there for the tests after it, and the slots rely on
 * running in the order written.
 */
#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/search/SearchForm.h"
#include "frontend/search/SearchGrid.h"
#include "frontend/search/SearchResultModel.h"
#include "frontend/tree/FolderTreeView.h"
#include "store/Database.h"
#include "tests/frontend/support/CabinetWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace borvik;
using namespace borvik::test;

namespace {

// The box's text as the window opens. Document 9's description contains it, so a Find with the box
// untouched lists exactly that one document.
const char* const kInitialText = "Enter text to search for...";

// `count` plain letters, a to z over and over.
QString Letters(int count)
{
    QString text;
    // Cycles through the alphabet by position, so Letters(28) is the 26 letters followed by "ab";
    // the 255- and 300-character descriptions are built this way.
    for (int i = 0; i < count; ++i)
        text += QChar('a' + i % 26);
    return text;
}

void Insert(CabinetWindow& cab, int id, int folder, const QString& name, const QString& description,
            int history = 0)
{
    // Every row gets the original name /src/<id>.pdf, type .pdf and the same two dates. A null
    // description is stored as SQL NULL and an empty one as '', and SafeString keeps quotes such
    // as the one in O'Brien's letter from ending the literal; only Album passes a nonzero history.
    cab.Exec("insert into document (id, folder_id, name, original_name, description, type, date_added, "
             "date_changed, history) values (" +
             std::to_string(id) + ", " + std::to_string(folder) + ", '" + SafeString(name.toStdString()) + "', '/src/" +
             std::to_string(id) + ".pdf', " +
             (description.isNull() ? std::string("NULL") : "'" + SafeString(description.toStdString()) + "'") +
             ", '.pdf', '20240105093000', '20240301120000', " + std::to_string(history) + ")");
}

// Types into the box as a user does (the box's text selected first) and presses Enter.
void SearchFor(const QString& text)
{
    QLineEdit& box = *SearchForm->Edit1;
    box.selectAll();
    // Typing over the selection replaces it, but typing no characters would leave the old text in
    // place, so an empty search clears the selected text with Delete instead.
    if (text.isEmpty())
        QTest::keyClick(&box, Qt::Key_Delete);
    else
        QTest::keyClicks(&box, text);
    QTest::keyClick(&box, Qt::Key_Return);
}

QStringList Column(int column)
{
    QStringList texts;
    // Reads the display texts in row order, so each comparison also checks the sort order.
    const QAbstractItemModel& grid = *SearchForm->DBGrid1->model();
    for (int row = 0; row < grid.rowCount(); ++row)
        texts << grid.index(row, column).data().toString();
    return texts;
}

void DoubleClickRow(int row)
{
    SearchGrid& grid = *SearchForm->DBGrid1;
    const QModelIndex cell = grid.model()->index(row, kSearchName);
    // The row must be on screen for its visual rect to give a point inside the viewport; the
    // single click comes first because a real double-click also begins with one.
    grid.scrollTo(cell);
    const QPoint at = grid.visualRect(cell).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class SearchFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Nothing is reset between slots, so each test sees the rows and box text that the earlier
        // ones left.
        cab_ = std::make_unique<CabinetWindow>();
        CabinetWindow& cab = *cab_;
        Insert(cab, 1, 1, "O'Brien's letter", "from Dublin");
        Insert(cab, 2, 1, "Budget 2050", "yearly");
        Insert(cab, 3, 2, "Garden", "cut by 50 percent");
        Insert(cab, 4, 1, "apple report", "fruit");
        Insert(cab, 5, 2, "Zebra report", "stripes");
        Insert(cab, 6, 1, "Annual REPORT", "");
        Insert(cab, 7, 1, "Long description", Letters(300));
        Insert(cab, 8, 1, "Exact description", Letters(255));
        // Document 9 sits in folder 0, the root, and its description holds the box's opening text.
        Insert(cab, 9, 0, "Note", QString("left: ") + kInitialText);
        ShowSearchForm();
        QVERIFY(QTest::qWaitForWindowExposed(SearchForm));
    }

    void cleanupTestCase()
    {
        // Destroying the main window takes the search window with it, as the null check confirms.
        cab_.reset();
        QVERIFY(SearchForm == nullptr);  // it goes with the main window
    }

    void TheWindowAsItOpens()
    {
        TSearchForm& form = *SearchForm;
        QCOMPARE(form.windowTitle(), QString("Search The Archive"));
        QCOMPARE(form.GroupBox1->title(), QString("Search"));
        QCOMPARE(form.GroupBox2->title(), QString("Documents found"));
        QCOMPARE(form.Button1->text(), QString("Find"));
        QCOMPARE(form.Label1->text(),
                 QString("Enter the text to search for in the box above and press enter or click \"Find\""));
        QCOMPARE(form.Edit1->text(), QString(kInitialText));
        QCOMPARE(form.focusWidget(), form.Edit1);
        QStringList titles;
        for (int column = 0; column < kSearchColumnCount; ++column)
            titles << form.DBGrid1->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList {"Document Name", "Description", "Added", "Last Change", "Type"}));
        QCOMPARE(form.DBGrid1->columnWidth(kSearchDescription), 250);
        QCOMPARE(form.DBGrid1->model()->rowCount(), 0);

        // Find without touching the box looks for its text as it stands.
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(Column(kSearchName), QStringList {"Note"});
        QCOMPARE(Column(kSearchAdded), QStringList {S(FormatDateFromString("20240105093000"))});
        QCOMPARE(Column(kSearchChanged), QStringList {S(FormatDateFromString("20240301120000"))});
        QCOMPARE(Column(kSearchType), QStringList {".pdf"});
        // Captions and dates show whole in the font in use.
        for (const int column : {kSearchAdded, kSearchChanged})
            QVERIFY(!form.DBGrid1->IsCut(form.DBGrid1->model()->index(0, column)));
        // Each header's size hint fitting its column means no caption is cut at the widths given.
        for (int column = 0; column < kSearchColumnCount; ++column)
            QVERIFY(form.DBGrid1->horizontalHeader()->sectionSizeHint(column) <= form.DBGrid1->columnWidth(column));
    }

    void Results_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("firstDescription");  // null: not checked

        // Names sort by plain character codes, so the capitalised names come before apple report.
        const QStringList everything {"Annual REPORT", "Budget 2050",  "Exact description", "Garden", "Long description",
                                      "Note",          "O'Brien's letter", "Zebra report",   "apple report"};
        QTest::newRow("empty box lists every document") << QString("") << everything << QString();
        QTest::newRow("blanks alone are an empty box") << QString("   ") << everything << QString();
        QTest::newRow("apostrophe") << QString("O'Brien") << QStringList {"O'Brien's letter"} << QString("from Dublin");
        QTest::newRow("blanks around the text are dropped") << QString("  O'Brien  ") << QStringList {"O'Brien's letter"}
                                                            << QString();
        // "50%" matches Budget 2050 by its name and Garden by "50 percent" in its description.
        QTest::newRow("percent sign is a wildcard") << QString("50%") << QStringList {"Budget 2050", "Garden"} << QString("yearly");
        QTest::newRow("any letter case, upper-case first")
            << QString("report") << QStringList {"Annual REPORT", "Zebra report", "apple report"} << QString("");
        // A 300-letter description shows as its first 252 letters plus three dots, 255 characters
        // in all, while one of exactly 255 letters shows whole.
        QTest::newRow("300 characters are cut") << QString("Long desc") << QStringList {"Long description"}
                                                << Letters(252) + "...";
        QTest::newRow("255 characters are whole") << QString("Exact desc") << QStringList {"Exact description"} << Letters(255);
        QTest::newRow("nothing found") << QString("no such thing") << QStringList {} << QString();
    }

    void Results()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QString, firstDescription);

        SearchFor(text);
        QCOMPARE(Column(kSearchName), names);
        // Only a null expected description skips the check; the "report" row passes an empty,
        // non-null string, so Annual REPORT's empty description is still compared.
        if (!firstDescription.isNull())
            QCOMPARE(Column(kSearchDescription).value(0), firstDescription);
        // The first row is the current one.
        QCOMPARE(SearchForm->qrySearch->CurrentRow(), names.isEmpty() ? -1 : 0);
    }

    void CutTextsGetTheirHint()
    {
        SearchFor("desc");
        SearchGrid& grid = *SearchForm->DBGrid1;
        QCOMPARE(Column(kSearchName), (QStringList {"Exact description", "Long description"}));
        // Row 0 is Exact description, whose 255 letters are wider than the 250-pixel description
        // column, so it counts as cut, while ".pdf" in the type column fits.
        QVERIFY(grid.IsCut(grid.model()->index(0, kSearchDescription)));
        QVERIFY(!grid.IsCut(grid.model()->index(0, kSearchType)));
    }

    void DoubleClickSelectsFolderAndDocumentRow()
    {
        CabinetWindow& cab = *cab_;
        TMainForm& main = cab.Form();
        // Pictures: "Album" keeps history and its version has history id 11, the
        // id of the document searched for; Album's rows come first in the list.
        Insert(cab, 10, 2, "Album", "", 1);
        cab.Exec("insert into document_history values (11, 10, 1, 'Album', '', '.pdf', '20240105093000', 0, 0, 0)");
        Insert(cab, 11, 2, "Holiday photo", "beach");
        // Folder 1 is selected first, so ending in folder 2 shows that the double-click changed
        // the folder.
        QVERIFY(main.SelectFolderByID(1));

        SearchFor("Holiday");
        DoubleClickRow(0);
        QCOMPARE(main.SelectedFolderID(), 2);
        QVERIFY(main.FindFileRow(11, 1));  // the version row with the same id number is listed
        const auto selected = main.SelectedFileRows();
        QCOMPARE(selected.size(), std::size_t(1));
        // Of the two rows with id 11, the document at level 0 is the one selected, not Album's
        // version row.
        QCOMPARE(selected[0].Item.ID, 11);
        QCOMPARE(selected[0].Level, 0);
        QCOMPARE(S(selected[0].Item.DocumentName), QString("Holiday photo"));
        QVERIFY(main.actOpenDocument->isEnabled());
        QCOMPARE(main.gbFileInfo->title(), QString("Holiday photo"));
        QVERIFY(SearchForm->isVisible());
    }

    // A document of the root is shown like any other: the root is selected
    // in the tree, whichever folder was, and the document's row in the list.
    void DoubleClickOnADocumentOfTheRoot()
    {
        TMainForm& main = cab_->Form();
        SearchFor("Note");
        // Starts once from another folder and once from the root itself, with row 0 selected
        // beforehand, so the checks show that the old selection gives way to Note alone.
        for (const std::int32_t shown : {2, 0}) {
            QVERIFY(main.SelectFolderByID(shown));
            main.vtFiles->selectionModel()->select(main.FileModel->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
            DoubleClickRow(0);
            QCOMPARE(main.SelectedFolderID(), 0);
            const auto selected = main.SelectedFileRows();
            QCOMPARE(selected.size(), std::size_t(1));
            QCOMPARE(selected[0].Item.ID, 9);
            QCOMPARE(S(selected[0].Item.DocumentName), QString("Note"));
            QVERIFY(main.actOpenDocument->isEnabled());
        }
    }

    void AMovedDocumentSelectsItsOldFolderAndNoRow()
    {
        CabinetWindow& cab = *cab_;
        TMainForm& main = cab.Form();
        QVERIFY(main.SelectFolderByID(1));
        SearchFor("Garden");
        cab.Exec("update document set folder_id = 1 where id = 3");  // moved after the search
        DoubleClickRow(0);
        // The double-click goes by the folder recorded in the results, folder 2, where the
        // document no longer is, so no row is selected.
        QCOMPARE(main.SelectedFolderID(), 2);
        QVERIFY(main.SelectedFileRows().empty());
    }

    void ClosingAndReopeningKeepsTextAndResults()
    {
        SearchFor("report");
        TSearchForm* before = SearchForm;
        SearchForm->close();
        QVERIFY(!SearchForm->isVisible());
        // It is stored after the search, so it must not show until Find is clicked again; then its
        // capital R places it between Annual REPORT and Zebra report.
        Insert(*cab_, 20, 1, "Report added later", "");

        ShowSearchForm();
        QVERIFY(QTest::qWaitForWindowExposed(SearchForm));
        // Reopening brings back the same window object, not a new one.
        QCOMPARE(SearchForm, before);
        QCOMPARE(SearchForm->Edit1->text(), QString("report"));
        QCOMPARE(Column(kSearchName), (QStringList {"Annual REPORT", "Zebra report", "apple report"}));
        // Only a new search shows what changed since.
        QTest::mouseClick(SearchForm->Button1, Qt::LeftButton);
        QCOMPARE(Column(kSearchName), (QStringList {"Annual REPORT", "Report added later", "Zebra report", "apple report"}));
    }

    void AStoredDateThatIsNoTimeIsReportedAndTheGridStaysEmpty()
    {
        CabinetWindow& cab = *cab_;
        // February 30 is no valid date, so the value cannot be turned into a time, and the error
        // must quote the stored text.
        cab.Exec("update document set date_added = '20240230120000' where id = 2");
        cab.Env().Ui().ClearLog();
        SearchFor("Budget");
        QCOMPARE(SearchForm->DBGrid1->model()->rowCount(), 0);
        const auto errors = cab.Env().Ui().Calls("ShowError");
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY2(errors[0].find("20240230120000") != std::string::npos, errors[0].c_str());
        // Restores the valid date so the shared database stays usable for anything that runs
        // after.
        cab.Exec("update document set date_added = '20240105093000' where id = 2");
    }

private:
    std::unique_ptr<CabinetWindow> cab_;
};

BORVIK_FRONTEND_SUITE(SearchFormTest);

#include "SearchFormTest.moc"
