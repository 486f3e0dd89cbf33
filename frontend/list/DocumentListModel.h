#pragma once

#include "store/DocumentRows.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <vector>

namespace borvik {

// The document list's model: documents at the top level, their versions as
// children. The records are our own; texts, images, colours and fonts are
// answered when the view asks for them, so a list of thousands of rows costs one
// record per row and nothing per cell.
class DocumentListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit DocumentListModel(QObject* parent = nullptr);

    // The small document images by index (0 document, 2 linked, 3 version).
    void SetImages(std::vector<QIcon> images) { images_ = std::move(images); }

    // Replaces every row.
    void SetRows(std::vector<DocumentListEntry> rows);
    const std::vector<DocumentListEntry>& Rows() const { return rows_; }

    // Appends a document row at the end of the top level (no versions) and answers its index.
    QModelIndex AppendDocument(const TVTFileItem& item);
    // Replaces the record of the row at `index`.
    void UpdateRecord(const QModelIndex& index, const TVTFileItem& item);

    [[nodiscard]] const TVTFileItem* ItemOf(const QModelIndex& index) const;
    [[nodiscard]] static bool IsVersion(const QModelIndex& index);
    // The document row (level 0) with this id, or a version row (level 1) with this
    // history id when Version is above 0; invalid when there is none.
    [[nodiscard]] QModelIndex Find(std::int32_t ID, std::int32_t Version) const;
    // The number of rows, versions included.
    [[nodiscard]] std::size_t TotalRows() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    std::vector<DocumentListEntry> rows_;
    std::vector<QIcon> images_;
};

}  // namespace borvik
