#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace borvik {

class SearchGrid;
class SearchResultModel;

// The search window: finds the documents of the whole cabinet whose name or
// description contains a text and, on a double click, shows one of them in the
// main window. It is modeless and made once; closing it only hides it, so the
// text and the last result are still there when it comes back.
class TSearchForm : public QWidget {
    Q_OBJECT
public:
    TSearchForm();

    QGroupBox* GroupBox1 = nullptr;  // "Search"
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Find"
    QGroupBox* GroupBox2 = nullptr;  // "Documents found"
    SearchGrid* DBGrid1 = nullptr;
    // The rows of the last search (the grid's query).
    SearchResultModel* qrySearch = nullptr;

    // Runs the search for the box's text. A database error leaves the grid
    // empty and goes on to the caller.
    void Button1Click();
    // Enter in the box: the search. The key goes on as usual.
    void Edit1KeyPress();
    // Shows the grid's current document in the main window, wherever it lies:
    // selects its folder (the root included) and its row in the list. The
    // search window keeps the focus.
    void DBGrid1DblClick();
};

// The one search window of the run; nothing until the find action first runs.
extern TSearchForm* SearchForm;

// The find action: makes the search window the first time (it then lives as long
// as the main window does), shows it without making it modal and brings it to
// the front. Needs the main window (MainForm).
void ShowSearchForm();

}  // namespace borvik
