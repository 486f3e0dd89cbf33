/*
 * Sets up a read-only table for the search results, with one cell selected at a time, and sizes
 * its columns once a result model is attached. It passes each change of the current cell's row to
 * that model, so the model's row indicator follows the cursor. A hint with the whole text is shown
 * only over cells whose text is cut. SetResultModel must run before the current cell changes;
 * until then resultModel_ is null and no row is marked.
 */
#include "frontend/search/SearchGrid.h"

#include "frontend/look/CellWidths.h"
#include "frontend/search/SearchResultModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace borvik {

namespace {

const QColor kOtherRowColour(0xF8, 0xF8, 0xF8);
constexpr int kIndicatorWidth = 14;

}  // namespace

SearchGrid::SearchGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);
    setAlternatingRowColors(true);

    QPalette colours = palette();
    colours.setColor(QPalette::AlternateBase, kOtherRowColour);
    // The inactive highlight colours are copied from the active ones, so the selected cell looks
    // the same when the focus is in another window.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setSectionsClickable(false);  // a title click does not sort
    titles->setStretchLastSection(true);  // no bare strip right of the last column
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QHeaderView* indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus 6 pixels; for example, a 16-pixel font gives rows 22
    // pixels high.
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    indicator->setSectionsClickable(false);
    indicator->setHighlightSections(false);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setFixedWidth(kIndicatorWidth);
}

void SearchGrid::SetResultModel(SearchResultModel* model)
{
    resultModel_ = model;
    setModel(model);
    // The usual widths are the least: the captions and a date show whole in the font in use.
    for (int column = 0; column < kSearchColumnCount; ++column) {
        // The width is the larger of the table's starting width and the header's hint for its
        // caption; the two date columns also fit the widest date text. For example, 120 from the
        // table, a 90-pixel hint and a 140-pixel date give 140.
        int width = std::max(SearchColumnWidth(column), horizontalHeader()->sectionSizeHint(column));
        if (column == kSearchAdded || column == kSearchChanged)
            width = std::max(width, CellWidthFor(*this, font(), WideDateText()));
        horizontalHeader()->resizeSection(column, width);
    }
}

void SearchGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid current index is passed on as -1, which makes the model clear its row mark.
    if (resultModel_)
        resultModel_->SetCurrentRow(current.isValid() ? current.row() : -1);
}

bool SearchGrid::IsCut(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QString text = index.data().toString();
    if (text.contains(QChar('\n')) || text.contains(QChar('\r')))
        return true;  // shown as its first line only
    // The room the item delegate leaves for the text: the cell less a margin at each side.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // For example, a 200-pixel column with a 3-pixel margin leaves 194 pixels for the text.
    const int room = columnWidth(index.column()) - 2 * margin;
    return fontMetrics().horizontalAdvance(text) > room;
}

bool SearchGrid::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (IsCut(index))
        QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
    else
        QToolTip::hideText();
    // Every tooltip event is treated as handled here; hideText removes a hint still showing from a
    // cell that was cut before.
    return true;
}

}  // namespace borvik
