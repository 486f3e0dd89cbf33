/*
 * Serves the review dialog's rows to a Qt table view as a flat table whose Update and Discard
 * columns are check boxes and whose other columns are text. The view cannot check the boxes
 * itself; the dialog calls ToggleCell or ToggleAll, which change the rows through ToggleSave,
 * ToggleDiscard or ToggleAllRows and then emit dataChanged over the decision columns so the view
 * repaints them. Titles and starting widths are static tables indexed by the Column enum.
 */
#include "frontend/watch/WatchedRowsModel.h"

namespace borvik {

namespace {

// A row with no date gives an empty string, so its cell shows blank.
QString DateText(const std::optional<DateTimeDays>& value)
{
    return value ? QString::fromStdString(FormatDateTimeForUser(*value)) : QString();
}

}  // namespace

WatchedRowsModel::WatchedRowsModel(std::vector<TWatchedRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows))
{
}

int WatchedRowsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, so any valid parent answers 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WatchedRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

const char* WatchedRowsModel::ColumnTitle(int column)
{
    // Indexed by the Column enum, so the order here must follow it.
    static const char* const titles[kColumnCount] = {"Update",  "Discard", "Document Name", "Time of change",
                                                     "Original timestamp", "Opened", "Remarks", "External file name"};
    // A column outside the table gets an empty title instead of reading past the array.
    return column >= 0 && column < kColumnCount ? titles[column] : "";
}

int WatchedRowsModel::ColumnWidth(int column)
{
    static const int widths[kColumnCount] = {45, 45, 250, 105, 105, 95, 150, 250};
    // Same order as the titles; a column outside the table gets width 0.
    return column >= 0 && column < kColumnCount ? widths[column] : 0;
}

QVariant WatchedRowsModel::data(const QModelIndex& index, int role) const
{
    // An index whose row is past the end gets nothing instead of reading past rows_.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TWatchedRow& row = rows_[static_cast<std::size_t>(index.row())];
    // Only the two decision columns answer this role, so the view draws boxes there alone.
    if (role == Qt::CheckStateRole) {
        if (index.column() == kUpdate)
            return row.Save ? Qt::Checked : Qt::Unchecked;
        if (index.column() == kDiscard)
            return row.Discard ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // The tooltip repeats the cell's text, so a name cut short by a narrow column can still be
    // read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case kDocumentName:
        return QString::fromStdString(row.DocumentName);
    case kTimeOfChange:
        return DateText(row.DateChanged);
    case kOriginalTimestamp:
        return DateText(row.DateOriginal);
    case kOpened:
        return DateText(row.DateOpened);
    case kRemarks:
        return QString::fromStdString(row.Remarks);
    case kExternalFileName:
        return QString::fromStdString(row.FileName);
    // kUpdate and kDiscard land here, so their boxes carry no text.
    default:
        return {};
    }
}

QVariant WatchedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QString(ColumnTitle(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WatchedRowsModel::flags(const QModelIndex& index) const
{
    // Not user-checkable: a click on a box goes through the dialog's toggle alone.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void WatchedRowsModel::ToggleCell(int row, int column)
{
    // Rows out of range and clicks on text columns are ignored.
    if (row < 0 || row >= rowCount() || (column != kUpdate && column != kDiscard))
        return;
    TWatchedRow& target = rows_[static_cast<std::size_t>(row)];
    if (column == kUpdate)
        ToggleSave(target);
    else
        ToggleDiscard(target);
    // The range spans both decision boxes of the row, so the view repaints whatever the toggle
    // changed in either.
    emit dataChanged(index(row, kUpdate), index(row, kDiscard), {Qt::CheckStateRole});
}

void WatchedRowsModel::ToggleAll(int mode)
{
    ToggleAllRows(rows_, mode);
    // Skipped when there are no rows, where rowCount() - 1 would make an invalid index.
    if (!rows_.empty())
        emit dataChanged(index(0, kUpdate), index(rowCount() - 1, kDiscard), {Qt::CheckStateRole});
}

}  // namespace borvik
