/*
 * A tree view for the document list that keeps the column widths the user chose and stretches the
 * last visible column to fill the viewport. It searches rows by typed prefix, including collapsed
 * versions, and reports focus changes and mouse actions through the Entered, Exited,
 * RightButtonDown and DoubleClicked callbacks. widths_ holds each column's own width:
 * SetColumnWidth and SectionResized write it, and FitColumns applies it while fitting_ shields it
 * from its own resize signals. The selection highlight turns grey when the list loses the focus,
 * and lentToMenuBar_ with FocusMoved decides when a visit to the menu bar counts as leaving the
 * list. DocumentListDelegate draws selected rows in bold and lets a text spill into the empty
 * cells to its right.
 */
#include "frontend/list/DocumentListView.h"

#include "frontend/list/DocumentListModel.h"
#include "frontend/look/CellWidths.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

namespace borvik {

namespace {

// The minimum row height that the delegate's sizeHint enforces; the drag image uses the same step
// for each row.
constexpr int kRowHeight = 20;
constexpr int kIndent = 15;

}  // namespace

DocumentListView::DocumentListView(QWidget* parent) : QTreeView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setIndentation(kIndent);
    setAllColumnsShowFocus(true);
    setMouseTracking(true);  // hot tracking
    setSortingEnabled(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::MoveAction);
    setItemDelegate(new DocumentListDelegate(*this));
    // Saved before QuietHighlight replaces it, as the colour to bring back when the list gets the
    // focus.
    normalHighlight_ = palette().color(QPalette::Highlight);
    // Starts with the quiet look, since the list has no focus yet.
    QuietHighlight(true);

    QHeaderView* titles = header();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(false);  // a title click does not sort
    titles->setStretchLastSection(false);
    titles->setMinimumSectionSize(5);
    // At least 17 pixels, or the font's height plus 4 when that is more.
    titles->setFixedHeight(std::max(17, titles->fontMetrics().height() + 4));
    // When the user drags a title edge, the new width becomes that column's own width; resizes
    // made while fitting are ignored in SectionResized.
    connect(titles, &QHeaderView::sectionResized, this,
            [this](int column, int, int newWidth) { SectionResized(column, newWidth); });
    connect(titles, &QHeaderView::sectionMoved, this, [this] { FitColumns(); });
    // Application-wide, so the list can see where the focus lands after it lent the keyboard to
    // the menu bar.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusMoved(now); });
}

void DocumentListView::QuietHighlight(bool quiet)
{
    // Without the focus the selected rows keep a light grey highlight, branch lines included.
    QPalette colours = palette();
    // Set in both groups, so an inactive window shows the same colour as an active one.
    const QColor highlight = quiet ? colours.color(QPalette::Midlight) : normalHighlight_;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::Highlight, highlight);
    setPalette(colours);
}

void DocumentListView::SetListModel(DocumentListModel* model)
{
    listModel_ = model;
    setModel(model);
    // Done here rather than in the constructor, because the header has no sections until a model
    // is set.
    setTreePosition(kColumnName);  // the Name column carries the lines, buttons and images
    setColumnHidden(kColumnLinked, true);
    // Each call also refits, so the last visible column ends up stretched to the viewport.
    for (int column = 0; column < kDocumentColumnCount; ++column)
        SetColumnWidth(column, DefaultColumnWidth(column));
}

int DocumentListView::DefaultColumnWidth(int column) const
{
    // The linked column and out-of-range columns keep the table width; the others grow to fit
    // their header title and, for dates and type, a sample of the widest text.
    int width = DocumentColumnDefaultWidth(column);
    if (column == kColumnLinked || column < 0 || column >= kDocumentColumnCount)
        return width;
    if (model())
        width = std::max(width, header()->sectionSizeHint(column));
    QString widest;
    if (column == kColumnAdded || column == kColumnChanged)
        widest = WideDateText();
    else if (column == kColumnType)
        widest = ".docx";
    if (widest.isEmpty())
        return width;
    QFont bold = font();
    bold.setBold(true);
    QFont boldItalic = bold;
    boldItalic.setItalic(true);
    // Measured in bold and in bold italic, since selected rows are bold and some rows are italic,
    // so such values are not cut off.
    return std::max({width, CellWidthFor(*this, bold, widest), CellWidthFor(*this, boldItalic, widest)});
}

int DocumentListView::ColumnWidth(int column) const
{
    // Answers the stored own width, not the section's current size, which may be stretched.
    return column >= 0 && column < kDocumentColumnCount ? widths_[static_cast<std::size_t>(column)] : 0;
}

void DocumentListView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= kDocumentColumnCount)
        return;
    widths_[static_cast<std::size_t>(column)] = width;
    header()->resizeSection(column, width);
    FitColumns();
}

void DocumentListView::SectionResized(int column, int newWidth)
{
    // Ignored while FitColumns is resizing, so the stretch of the last column is never stored as
    // its own width.
    if (fitting_ || column < 0 || column >= kDocumentColumnCount)
        return;
    widths_[static_cast<std::size_t>(column)] = newWidth;
    FitColumns();
}

void DocumentListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitColumns();
}

void DocumentListView::FitColumns()
{
    // fitting_ also stops re-entry, since the resizeSection calls below emit sectionResized and
    // can cause resize events.
    if (fitting_ || !model())
        return;
    QHeaderView* titles = header();
    fitting_ = true;
    // A scroll bar that comes or goes while the widths change moves the right edge: fit again.
    for (int round = 0; round < 3; ++round) {
        const int room = viewport()->width();
        int last = -1;
        // The last visible column is found in display order, because sections may have been moved.
        for (int visual = titles->count() - 1; visual >= 0 && last < 0; --visual)
            if (!titles->isSectionHidden(titles->logicalIndex(visual)))
                last = titles->logicalIndex(visual);
        int others = 0;
        for (int column = 0; column < titles->count() && column < kDocumentColumnCount; ++column) {
            if (column == last || titles->isSectionHidden(column))
                continue;
            // A column that was last before it was moved goes back to its own width.
            const int own = widths_[static_cast<std::size_t>(column)];
            if (titles->sectionSize(column) != own)
                titles->resizeSection(column, own);
            others += own;
        }
        if (last >= 0 && last < kDocumentColumnCount) {
            // For example, with a 600-pixel viewport and the other columns taking 450, a last
            // column whose own width is 100 gets 150; with only 50 left over it keeps 100 and a
            // scroll bar appears.
            const int wanted = std::max(widths_[static_cast<std::size_t>(last)], room - others);
            if (titles->sectionSize(last) != wanted)
                titles->resizeSection(last, wanted);
        }
        // Stops as soon as the viewport width held steady through a round, after at most three
        // rounds.
        if (viewport()->width() == room)
            break;
    }
    fitting_ = false;
}

void DocumentListView::keyboardSearch(const QString& search)
{
    if (!listModel_ || search.isEmpty())
        return;
    // Keys that arrive within the platform's keyboard input interval extend the typed text;
    // otherwise the search starts over.
    const bool goesOn =
        sinceLastKey_.isValid() && sinceLastKey_.elapsed() < QApplication::keyboardInputInterval() && !typed_.isEmpty();
    sinceLastKey_.start();
    typed_ = goesOn ? typed_ + search : search;

    // The same letter again moves on to the next row with that letter.
    const bool sameLetter = typed_.size() > 1 && typed_.count(typed_.front()) == typed_.size();
    // For example, typing "aa" quickly makes typed_ "aa", which is all one letter, so the search
    // looks for "a" and starts after the current row.
    const QString wanted = sameLetter ? typed_.left(1) : typed_;
    // A fresh search or a repeated letter starts after the current row; a growing prefix checks
    // the current row first, so "ab" can stay on the row that "a" found.
    const bool startAfterCurrent = !goesOn || sameLetter;

    // Every row in display order, versions under their document whether expanded or not.
    const auto& rows = listModel_->Rows();
    std::vector<std::pair<int, int>> order;  // (document row, version or -1)
    order.reserve(listModel_->TotalRows());
    for (std::size_t d = 0; d < rows.size(); ++d) {
        order.emplace_back(static_cast<int>(d), -1);
        for (std::size_t v = 0; v < rows[d].Versions.size(); ++v)
            order.emplace_back(static_cast<int>(d), static_cast<int>(v));
    }
    if (order.empty())
        return;

    // With no current row, or one not found in the order, the search starts at the first row.
    std::size_t start = 0;
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const QModelIndex parentRow = current.parent();
        const std::pair<int, int> here =
            parentRow.isValid() ? std::make_pair(parentRow.row(), current.row()) : std::make_pair(current.row(), -1);
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == here) {
                start = startAfterCurrent ? i + 1 : i;
                break;
            }
    }
    for (std::size_t step = 0; step < order.size(); ++step) {
        // The modulo wraps from the end back to the top, so each row is tried exactly once.
        const auto [d, v] = order[(start + step) % order.size()];
        const TVTFileItem& item = v < 0 ? rows[static_cast<std::size_t>(d)].Document
                                        : rows[static_cast<std::size_t>(d)].Versions[static_cast<std::size_t>(v)];
        if (!QString::fromStdString(item.DocumentName).startsWith(wanted, Qt::CaseInsensitive))
            continue;
        const QModelIndex document = listModel_->index(d, kColumnName);
        const QModelIndex found = v < 0 ? document : listModel_->index(v, kColumnName, document);
        // A match among the versions expands its document so the found row can be seen.
        if (v >= 0)
            expand(document);
        selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(found);
        return;
    }
}

void DocumentListView::mousePressEvent(QMouseEvent* event)
{
    // A right press never reaches QTreeView, so it neither selects nor moves the current row; the
    // callback gets the point in viewport coordinates.
    if (event->button() == Qt::RightButton) {
        if (RightButtonDown)
            RightButtonDown(event->position().toPoint());
        return;
    }
    QTreeView::mousePressEvent(event);
}

void DocumentListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);  // toggles the row's versions
    // Runs after the base class has toggled the expansion, and only for left double clicks.
    if (event->button() == Qt::LeftButton && DoubleClicked)
        DoubleClicked();
}

void DocumentListView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // Getting the focus back ends any lending to the menu bar.
    lentToMenuBar_ = false;
    QuietHighlight(false);
    if (Entered)
        Entered();
}

void DocumentListView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // A popup menu over the list leaves it the keyboard focus: the rows keep their look,
    // as the delegate keeps their text white.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    QuietHighlight(true);
    // Another window taking over is not the list losing the focus to a control.
    if (event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Nor is the menu bar taking the keyboard (Alt): the user goes there to act on these
    // rows. Where the focus goes from the menu bar decides (FocusMoved).
    if (event->reason() == Qt::MenuBarFocusReason) {
        lentToMenuBar_ = true;
        return;
    }
    if (Exited)
        Exited();
}

void DocumentListView::FocusMoved(QWidget* now)
{
    // Acts only while the focus is lent to the menu bar and has moved on to some other widget.
    if (!lentToMenuBar_ || !now || now == this)
        return;
    // Still in the menus (each menu is a window of its own), or in a dialog one of them opened.
    if (qobject_cast<QMenuBar*>(now) || now->window() != window())
        return;
    // The focus has settled on another control in the same window, so the list counts as left.
    lentToMenuBar_ = false;
    if (Exited)
        Exited();
}

void DocumentListView::startDrag(Qt::DropActions)
{
    // Drags the selected rows' Name cells whatever the press position; with no selection there is
    // no drag.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows(kColumnName) : QModelIndexList();
    if (rows.isEmpty() || !model())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    // The drag image shows the Name column of the dragged rows.
    const int shown = std::min<int>(static_cast<int>(rows.size()), 5);
    const QFontMetrics metrics(font());
    QPixmap image(header()->sectionSize(kColumnName), shown * kRowHeight);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(palette().color(QPalette::Text));
        for (int i = 0; i < shown; ++i)
            painter.drawText(QRect(0, i * kRowHeight, image.width(), kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(rows[i].data().toString(), Qt::ElideRight, image.width()));
    }
    drag->setPixmap(image);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

DocumentListDelegate::DocumentListDelegate(QTreeView& view) : QStyledItemDelegate(&view), view_(view) {}

void DocumentListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;  // no focus rectangle
    // Unselected cells go back to normal weight; selected cells are bold, with white text while
    // the list has the focus and grey without it.
    if (!(option->state & QStyle::State_Selected)) {
        option->font.setBold(false);
        return;
    }
    option->font.setBold(true);
    const bool focused = view_.hasFocus();
    const QColor text = focused ? QColor(255, 255, 255) : QColor(128, 128, 128);
    option->palette.setColor(QPalette::Text, text);
    option->palette.setColor(QPalette::HighlightedText, text);
}

void DocumentListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A long text runs on into the empty cells to its right: each cell draws its
    // share of the text of the nearest filled cell to its left.
    const QHeaderView* header = view_.header();
    const int row = index.row();
    auto textOf = [&](int column) { return index.sibling(row, column).data(Qt::DisplayRole).toString(); };
    // Answers the next visible column in display order, stepping by +1 or -1 from a visual
    // position, or -1 when there is none.
    auto step = [&](int visual, int by) {
        for (visual += by; visual >= 0 && visual < header->count(); visual += by)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                return visual;
        return -1;
    };

    int owner = index.column();
    // An empty cell looks left for the nearest visible non-empty column; if there is none it
    // paints normally.
    if (textOf(owner).isEmpty()) {
        owner = -1;
        for (int visual = step(header->visualIndex(index.column()), -1); visual >= 0; visual = step(visual, -1))
            if (!textOf(header->logicalIndex(visual)).isEmpty()) {
                owner = header->logicalIndex(visual);
                break;
            }
    }
    if (owner < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QModelIndex ownerIndex = index.sibling(row, owner);
    const QRect ownerRect = owner == index.column() ? option.rect : view_.visualRect(ownerIndex);
    int right = ownerRect.right();
    // The span runs on to just before the next visible non-empty cell; for example, a Name text
    // followed by two empty columns spans three cells.
    for (int visual = step(header->visualIndex(owner), 1); visual >= 0; visual = step(visual, 1)) {
        const int column = header->logicalIndex(visual);
        if (!textOf(column).isEmpty())
            break;
        right = view_.visualRect(index.sibling(row, column)).right();
    }
    // A filled cell whose right-hand neighbour is also filled needs no span.
    if (owner == index.column() && right == ownerRect.right()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem spanned = option;
    // Styled from the owner's index, so the text, image and look are the owner's.
    initStyleOption(&spanned, ownerIndex);
    spanned.rect = QRect(ownerRect.left(), option.rect.top(), right - ownerRect.left() + 1, option.rect.height());
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    // Each cell clips the span to its own rectangle; together the cells draw the whole span.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    style->drawControl(QStyle::CE_ItemViewItem, &spanned, painter, widget);
    painter->restore();
}

QSize DocumentListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(kRowHeight, size.height()));
    return size;
}

}  // namespace borvik
