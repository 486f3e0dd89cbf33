/*
 * Paints check box cells with the box centred in the cell rather than where the style would place
 * it; every other cell goes to the base delegate, and CellWidth sizes a column to just hold the
 * box.
 */
#include "frontend/look/CentredCheckDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace borvik {

void CentredCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (!(cell.features & QStyleOptionViewItem::HasCheckIndicator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    // The cell's background and selection first, without the box the style would put at the left.
    QStyleOptionViewItem background = cell;
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionViewItem box = cell;
    const QSize size = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, widget).size();
    box.rect = QStyle::alignedRect(cell.direction, Qt::AlignCenter, size, cell.rect);
    // Focus is cleared so the box draws no focus frame; Checked maps to On, PartiallyChecked to
    // NoChange, and anything else to Off.
    box.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    box.state |= cell.checkState == Qt::Checked          ? QStyle::State_On
                 : cell.checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                           : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

int CentredCheckDelegate::CellWidth(const QWidget& view)
{
    QStyle* style = view.style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // Two margins on each side of the indicator, each margin being the focus frame margin plus
    // one: an indicator of 13 with a margin of 2 gives 21.
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) + 4 * margin;
}

}  // namespace borvik
