#pragma once

#include <QStyledItemDelegate>

namespace borvik {

// Draws a cell that carries a check state as a check box in the middle of the
// cell, as a grid shows a yes/no column; other cells are drawn as usual.
class CentredCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width a check box cell needs in `view`.
    [[nodiscard]] static int CellWidth(const QWidget& view);
};

}  // namespace borvik
