/*
 * Serves a two-level tree from a flat vector of DocumentListEntry records. Each entry is a
 * document row at the top level, and its Versions vector supplies that row's children. The
 * internal id of an index encodes the level: 0 for a document, and the document's row + 1 for a
 * version. This lets index, parent, rowCount and ItemOf reach any record without parent pointers.
 * data works out text, image, colour and font from the record on every request, and a drag carries
 * only a marker that names its kind.
 */
#include "frontend/list/DocumentListModel.h"

#include "frontend/tree/FolderTreeModel.h"
#include "platform/FileUtils.h"
#include "store/DocumentListRules.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QMimeData>

namespace borvik {

namespace {

// A version row's internal id is its document's row + 1; a document row's is 0.
constexpr quintptr kTopLevel = 0;

// For example, 0x00FF0000 gives red 0, green 0 and blue 255.
QColor ColourOf(std::uint32_t value)
{
    // Blue in the high byte, red in the low byte.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

DocumentListModel::DocumentListModel(QObject* parent) : QAbstractItemModel(parent) {}

void DocumentListModel::SetRows(std::vector<DocumentListEntry> rows)
{
    // A full reset, because every index and every count may change; attached views rebuild from
    // scratch.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QModelIndex DocumentListModel::AppendDocument(const TVTFileItem& item)
{
    const int row = static_cast<int>(rows_.size());
    // Announced before the push so attached views stay in step; the new row has no versions, so no
    // children appear under it.
    beginInsertRows({}, row, row);
    rows_.push_back({item, {}});
    endInsertRows();
    return index(row, kColumnName);
}

void DocumentListModel::UpdateRecord(const QModelIndex& at, const TVTFileItem& item)
{
    // An index that is invalid, belongs to another model or is out of range is ignored.
    if (!ItemOf(at))
        return;
    const std::size_t row = static_cast<std::size_t>(at.row());
    // For a version, the internal id minus one is its document's row, and at.row() is its place
    // among that document's versions.
    if (IsVersion(at))
        rows_[at.internalId() - 1].Versions[row] = item;
    else
        rows_[row].Document = item;
    // Every column of that one row is reported changed, under the row's own parent.
    emit dataChanged(index(at.row(), 0, at.parent()), index(at.row(), kDocumentColumnCount - 1, at.parent()));
}

const TVTFileItem* DocumentListModel::ItemOf(const QModelIndex& at) const
{
    if (!at.isValid() || at.model() != this)
        return nullptr;
    const std::size_t row = static_cast<std::size_t>(at.row());
    if (at.internalId() == kTopLevel)
        return row < rows_.size() ? &rows_[row].Document : nullptr;
    // A version index whose document or version no longer exists answers null rather than reading
    // past the end of the vectors.
    const std::size_t document = at.internalId() - 1;
    if (document >= rows_.size() || row >= rows_[document].Versions.size())
        return nullptr;
    return &rows_[document].Versions[row];
}

bool DocumentListModel::IsVersion(const QModelIndex& at)
{
    return at.isValid() && at.internalId() != kTopLevel;
}

QModelIndex DocumentListModel::Find(std::int32_t ID, std::int32_t Version) const
{
    // A linear scan. With Version at 0 or below only document ids are compared, otherwise only
    // version ids, and the first match wins.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (Version <= 0) {
            if (rows_[row].Document.ID == ID)
                return index(static_cast<int>(row), kColumnName);
            continue;
        }
        const auto& versions = rows_[row].Versions;
        for (std::size_t v = 0; v < versions.size(); ++v)
            if (versions[v].ID == ID)
                return index(static_cast<int>(v), kColumnName, index(static_cast<int>(row), 0));
    }
    return {};
}

std::size_t DocumentListModel::TotalRows() const
{
    std::size_t total = rows_.size();
    for (const auto& row : rows_)
        total += row.Versions.size();
    return total;
}

QModelIndex DocumentListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= kDocumentColumnCount)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(rows_.size()) ? createIndex(row, column, kTopLevel) : QModelIndex();
    // Only document rows have children, so a version used as a parent yields no index.
    if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(rows_.size()))
        return {};
    const auto& versions = rows_[static_cast<std::size_t>(parent.row())].Versions;
    if (row >= static_cast<int>(versions.size()))
        return {};
    // For example, row 2 under document row 4 gets internal id 5, and parent() turns 5 back into
    // row 4.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex DocumentListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    // Parents are always given as column 0, matching the parent index that Find builds for version
    // rows.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(rows_.size());
    // Any column of a document row answers for its versions.
    if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(rows_.size()))
        return 0;
    return static_cast<int>(rows_[static_cast<std::size_t>(parent.row())].Versions.size());
}

int DocumentListModel::columnCount(const QModelIndex&) const
{
    return kDocumentColumnCount;
}

bool DocumentListModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant DocumentListModel::data(const QModelIndex& at, int role) const
{
    const TVTFileItem* item = ItemOf(at);
    if (!item)
        return {};
    const bool version = IsVersion(at);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(DocumentColumnText(*item, at.column()));
    case Qt::DecorationRole: {
        if (at.column() != kColumnName)
            return {};
        // DocumentRowImage answers a position in images_; a position past the images given to
        // SetImages leaves the cell without an image.
        const std::size_t image = static_cast<std::size_t>(DocumentRowImage(*item, version));
        return image < images_.size() ? QVariant(images_[image]) : QVariant();
    }
    case Qt::TextAlignmentRole:
        if (at.column() == kColumnLinked)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        // Asked at every paint: a linked file deleted meanwhile turns grey on the next one.
        const bool exists = !item->Link || FileExists(item->OriginalName);
        const RowLook look = DocumentRowLook(*item, version, exists, false, false);
        if (role == Qt::ForegroundRole)
            return QBrush(ColourOf(look.Colour));
        // A default QFont with only its italic set from the look; bold for selected rows is
        // applied later by the delegate.
        QFont font;
        font.setItalic(look.Italic);
        return font;
    }
    default:
        return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return QString(DocumentColumnTitle(section));
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& at) const
{
    if (!at.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsDropEnabled: rows can be dragged out, but nothing is dropped onto the
    // list.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList DocumentListModel::mimeTypes() const
{
    return {FolderTreeModel::kDocumentMimeType};
}

QMimeData* DocumentListModel::mimeData(const QModelIndexList&) const
{
    // The drop reads the list's selected rows itself; the data only names the kind of drag.
    auto* data = new QMimeData;
    data->setData(FolderTreeModel::kDocumentMimeType, QByteArray("rows"));
    return data;
}

Qt::DropActions DocumentListModel::supportedDragActions() const
{
    // Move only, matching the single action that the view's startDrag offers.
    return Qt::MoveAction;
}

}  // namespace borvik
