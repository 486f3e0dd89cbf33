#pragma once

#include "store/WatchReview.h"

#include <QAbstractTableModel>

#include <vector>

namespace borvik {

// The review dialog's rows (the in-memory table mtWatched) for its grid: the
// two decision columns as check boxes, the rest as text. Nothing is typed in;
// the dialog changes the decisions.
class WatchedRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kUpdate = 0, kDiscard, kDocumentName, kTimeOfChange, kOriginalTimestamp, kOpened, kRemarks,
                  kExternalFileName, kColumnCount };

    explicit WatchedRowsModel(std::vector<TWatchedRow> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The column's title and the width it starts with.
    static const char* ColumnTitle(int column);
    static int ColumnWidth(int column);

    const std::vector<TWatchedRow>& Rows() const { return rows_; }
    // Changes one row's decision by a click on `column`; other columns change nothing.
    void ToggleCell(int row, int column);
    // Marks every row for update (1) or discarding (2).
    void ToggleAll(int mode);

private:
    std::vector<TWatchedRow> rows_;
};

}  // namespace borvik
