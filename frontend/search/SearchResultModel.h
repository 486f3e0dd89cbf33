#pragma once

#include "store/DocumentSearch.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace borvik {

// The search window's grid columns, by position.
enum SearchColumn { kSearchName, kSearchDescription, kSearchAdded, kSearchChanged, kSearchType, kSearchColumnCount };

// The rows of the last search. A row's texts are worked out the first time the
// grid asks for one of them (the rows it shows), then kept; the grid's row
// indicator marks the current row.
class SearchResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SearchResultModel(QObject* parent = nullptr);

    // Replaces every row; no row is current afterwards.
    void SetRows(std::vector<SearchRow> rows);
    void Clear() { SetRows({}); }
    [[nodiscard]] const SearchRow* RowAt(int row) const;
    [[nodiscard]] int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);
    // The grid's text of a cell (the calculated field), as shown.
    [[nodiscard]] QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const SearchFields& FieldsOf(int row) const;

    std::vector<SearchRow> rows_;
    mutable std::vector<std::optional<SearchFields>> fields_;
    int current_ = -1;
};

// The title and the starting width of a grid column.
[[nodiscard]] const char* SearchColumnTitle(int column);
[[nodiscard]] int SearchColumnWidth(int column);

}  // namespace borvik
