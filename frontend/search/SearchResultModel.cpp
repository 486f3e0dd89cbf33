/*
 * Holds the rows of the last search and, for each row, its display texts. Those texts are worked
 * out by qrySearchCalcFields on first request and cached in fields_, which runs in step with
 * rows_. Cell text for the five columns, the column titles from kColumns, and a mark on the
 * current row's header all come from here. SetRows resets the model and the cache together, so
 * fields_ is always the same length as rows_.
 */
#include "frontend/search/SearchResultModel.h"

namespace borvik {

namespace {

struct ColumnSpec {
    const char* title;
    int width;
};

// The order must match the SearchColumn enum. The widths are the starting widths, which SearchGrid
// uses as the least width of each column.
const ColumnSpec kColumns[kSearchColumnCount] = {
    {"Document Name", 200}, {"Description", 250}, {"Added", 120}, {"Last Change", 120}, {"Type", 65},
};

// The grid's row indicator on the current row.
const char* const kCurrentRowMark = "\u25B8";

}  // namespace

const char* SearchColumnTitle(int column)
{
    // A section out of range gives an empty title rather than a null pointer, so headerData always
    // has a string to convert.
    return column >= 0 && column < kSearchColumnCount ? kColumns[column].title : "";
}

int SearchColumnWidth(int column)
{
    return column >= 0 && column < kSearchColumnCount ? kColumns[column].width : 0;
}

SearchResultModel::SearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void SearchResultModel::SetRows(std::vector<SearchRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // Clearing before resizing drops every cached text; resize alone would keep the old rows'
    // texts for the indices the new rows reuse.
    fields_.clear();
    fields_.resize(rows_.size());
    // This is reset inside the model reset, so the view asks again for all header texts and the
    // old mark goes away.
    current_ = -1;
    endResetModel();
}

const SearchRow* SearchResultModel::RowAt(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

void SearchResultModel::SetCurrentRow(int row)
{
    // An unknown row counts as no current row; for example, row 7 of a 5-row result becomes -1.
    if (!RowAt(row))
        row = -1;
    if (row == current_)
        return;
    const int before = current_;
    current_ = row;
    // Both the old and the new header section are repainted: a move from 2 to 4 signals sections 2
    // and 4, and a move from -1 to 3 signals only section 3.
    for (int changed : {before, row})
        if (changed >= 0)
            emit headerDataChanged(Qt::Vertical, changed, changed);
}

const SearchFields& SearchResultModel::FieldsOf(int row) const
{
    // The caller must pass a valid row, as CellText does after its RowAt check. fields_ is mutable
    // so that the const data() can fill the cache.
    auto& fields = fields_[static_cast<std::size_t>(row)];
    if (!fields)
        fields = qrySearchCalcFields(rows_[static_cast<std::size_t>(row)]);
    return *fields;
}

QString SearchResultModel::CellText(int row, int column) const
{
    if (!RowAt(row))
        return {};
    const SearchFields& fields = FieldsOf(row);
    const std::string* text = nullptr;
    switch (column) {
    case kSearchName: text = &fields.NAME_short; break;
    case kSearchDescription: text = &fields.DESCRIPTION_short; break;
    case kSearchAdded: text = &fields.DATE_ADDED_short; break;
    case kSearchChanged: text = &fields.DATE_CHANGED_short; break;
    case kSearchType: text = &fields.TYPE_short; break;
    default: return {};
    }
    return QString::fromStdString(*text);
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kSearchColumnCount;
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role != Qt::DisplayRole)
        return {};
    // The search has checked every row's dates, so working out the texts does
    // not fail; nothing may leave here for the view in any case.
    try {
        return CellText(index.row(), index.column());
    } catch (...) {
        return {};
    }
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return QString::fromUtf8(SearchColumnTitle(section));
    // Only the current row shows the mark; every other row header is an empty string.
    return section == current_ ? QString::fromUtf8(kCurrentRowMark) : QString();
}

Qt::ItemFlags SearchResultModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // read-only
}

}  // namespace borvik
