/*
 * Sets up a read-only, single-selection tree view whose node colours come from FolderTreeDelegate
 * and whose highlight colour is swapped through the palette on focus changes. Only drags carrying
 * the folder or document mime type are handled here: entering is always accepted, but each move
 * and the final drop are put to the DragOver and DragDrop callbacks, each called inside Guarded.
 * The delegate clears the selected state while the view lacks focus, so the bold blue node stays
 * but its background goes.
 */
#include "frontend/tree/FolderTreeView.h"

#include "frontend/operations/HandlerGuard.h"
#include "frontend/tree/FolderTreeModel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>

namespace borvik {

namespace {

constexpr int kItemHeight = 18;

}  // namespace

FolderTreeView::FolderTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setMouseTracking(true);  // hot tracking
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(true);  // a drop lands on a node, never between two
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setItemDelegate(new FolderTreeDelegate(*this));
    // Saved before ShowHighlight changes the palette, so every later call tints the original
    // colour rather than an already tinted one.
    normalHighlight_ = palette().color(QPalette::Highlight);
    ShowHighlight(false);
}

void FolderTreeView::ShowHighlight(bool shown)
{
    // The whole row, branch lines included, takes this colour: a light tint of
    // the system highlight (the blue text stays readable), or none at all.
    QPalette colours = palette();
    QColor light = normalHighlight_;
    if (shown) {
        const QColor base = colours.color(QPalette::Base);
        // Three parts base to one part highlight: a highlight of (0, 120, 215) over a white base
        // gives (191, 221, 245).
        light = QColor((light.red() + 3 * base.red()) / 4, (light.green() + 3 * base.green()) / 4,
                       (light.blue() + 3 * base.blue()) / 4);
    } else {
        light = colours.color(QPalette::Base);
    }
    // The Disabled group keeps its own colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::Highlight, light);
    setPalette(colours);
}

void FolderTreeView::mousePressEvent(QMouseEvent* event)
{
    // A right click selects the node under the pointer before any popup opens.
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid())
            setCurrentIndex(at);
        // The base handler is skipped, so a right press never starts a drag.
        return;
    }
    QTreeView::mousePressEvent(event);
}

void FolderTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    auto* drag = new QDrag(this);
    // Only the current node is dragged, whatever actions were requested.
    drag->setMimeData(model()->mimeData({current}));
    const QRect rect = visualRect(current);
    // An empty visual rect would make an empty pixmap; 1×1 keeps it drawable.
    QPixmap image(rect.size().isEmpty() ? QSize(1, 1) : rect.size());
    image.fill(Qt::transparent);
    {
        // The painter is scoped so painting ends before the pixmap is handed to the drag.
        QPainter painter(&image);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, current.data().toString());
    }
    drag->setPixmap(image);
    // exec blocks until the drop finishes or is abandoned.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool FolderTreeView::IsOurDrag(const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    return data && (data->hasFormat(FolderTreeModel::kFolderMimeType) ||
                    data->hasFormat(FolderTreeModel::kDocumentMimeType));
}

void FolderTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!IsOurDrag(*event)) {
        event->ignore();  // files from the desktop go to the window
        return;
    }
    QTreeView::dragEnterEvent(event);
    // Entering is always accepted; whether a spot takes the drop is decided on each move.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FolderTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!IsOurDrag(*event)) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);  // scrolling at the edges, the node marked under the pointer
    // The move is refused when DragOver is unset or the guarded call leaves accept false, and this
    // decision overrides the base handler's.
    bool accept = false;
    const QPoint at = event->position().toPoint();
    if (DragOver)
        Guarded([&] { accept = DragOver(event->source(), at); });
    if (accept) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FolderTreeView::dropEvent(QDropEvent* event)
{
    if (!IsOurDrag(*event)) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    QObject* source = event->source();
    // The drag is over for the view before the handler reloads anything.
    stopAutoScroll();
    // The base dropEvent is never called, so the view's dragging state is ended here instead.
    setState(NoState);
    viewport()->update();
    event->setDropAction(Qt::MoveAction);
    // The drop is accepted even when no DragDrop handler is set.
    event->accept();
    if (DragDrop)
        Guarded([&] { DragDrop(source, at); });
}

void FolderTreeView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    ShowHighlight(true);
}

void FolderTreeView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    ShowHighlight(false);  // the bold blue node stays
}

FolderTreeDelegate::FolderTreeDelegate(QTreeView& view) : QStyledItemDelegate(&view), view_(view) {}

void FolderTreeDelegate::Style(QStyleOptionViewItem& option, const QModelIndex& index) const
{
    initStyleOption(&option, index);
    // Read before the state is trimmed below, so the bold blue look stays after focus is lost.
    const bool selected = option.state & QStyle::State_Selected;
    option.font.setBold(selected);
    const QColor text = selected ? QColor(0, 0, 255) : QColor(0, 0, 0);
    option.palette.setColor(QPalette::Text, text);
    // Setting HighlightedText as well keeps the selected text blue over the highlight.
    option.palette.setColor(QPalette::HighlightedText, text);
    // No focus rectangle is drawn on any node.
    option.state &= ~QStyle::State_HasFocus;
    if (!view_.hasFocus())
        option.state &= ~QStyle::State_Selected;
}

void FolderTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem styled = option;
    Style(styled, index);
    const QWidget* widget = styled.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &styled, painter, widget);
}

QSize FolderTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row is at least 18 pixels high.
    size.setHeight(std::max(kItemHeight, size.height()));
    return size;
}

bool FolderTreeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // A tool tip only for a node whose text does not fit.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        QStyleOptionViewItem styled = option;
        Style(styled, index);
        // A row starting at 40 whose text needs 300 pixels needs 348 in all, so it gets a tip in a
        // 320-pixel viewport.
        const int needed = QFontMetrics(styled.font).horizontalAdvance(styled.text) + 8;
        if (option.rect.left() + needed > view->viewport()->width()) {
            QToolTip::showText(event->globalPos(), styled.text, view);
            return true;
        }
        QToolTip::hideText();
        // Returning true in both cases keeps the base tip away, and hideText closes a tip left
        // over from another node.
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace borvik
