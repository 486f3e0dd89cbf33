#pragma once

#include "store/WatchReview.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace borvik {

class WatchedRowsModel;

// The review of working copies that were still watched: one row per WATCHLIST
// row, where the user decides to store, discard or keep waiting. It writes
// nothing; its caller applies the decisions after Apply.
class TSaveOrDiscardForm : public QDialog {
    Q_OBJECT
public:
    // Reads the rows (FormCreate); the grid is empty when WATCHLIST is.
    TSaveOrDiscardForm();

    QLabel* Label1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    WatchedRowsModel* mtWatched = nullptr;
    QPushButton* BitBtn1 = nullptr;  // Apply
    QPushButton* BitBtn2 = nullptr;  // Cancel
    QPushButton* BitBtn3 = nullptr;  // Update All
    QPushButton* BitBtn4 = nullptr;  // Discard All

    // Whether there is anything to review.
    [[nodiscard]] bool HasRows() const;
    // The rows with the decisions as they stand.
    [[nodiscard]] const std::vector<TWatchedRow>& Rows() const;

    // A click on a cell of the current row: toggles a decision in the two box columns.
    void DBGrid1CellClick(int Column);
    // 1 marks every row for update, 2 every row for discarding.
    void ToggleAll(int Mode);
    // Esc closes the dialog with Cancel; answers whether the key was used.
    bool FormKeyPress(int Key);
    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Widens the columns where the font in use needs more than their usual widths;
    // answers the width of them all.
    int FitColumns();
    // Widens the dialog so that columns this wide show whole, as far as the screen allows.
    void FitWidth(int columns);
};

}  // namespace borvik
