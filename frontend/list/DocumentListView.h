#pragma once

#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "store/DocumentListRules.h"

#include <array>
#include <functional>

namespace borvik {

class DocumentListModel;

// The document list's control: two levels, several rows selected at once, and
// typing searches the Name column over every row, collapsed versions included.
// The main window hears of focus changes, right clicks and double clicks.
class DocumentListView : public QTreeView {
    Q_OBJECT
public:
    explicit DocumentListView(QWidget* parent = nullptr);

    void SetListModel(DocumentListModel* model);

    std::function<void()> Entered;             // the list got the focus
    std::function<void()> Exited;              // the list lost the focus to another control
    std::function<void(const QPoint&)> RightButtonDown;  // viewport point
    std::function<void()> DoubleClicked;

    // Moves to the next row whose name starts with the typed text.
    void keyboardSearch(const QString& search) override;

    // The width a column starts with: its usual width, or more where the font in
    // use needs it for the caption, or for a date or type drawn bold (as in a
    // selected row) or bold and italic (a selected link whose file is missing).
    [[nodiscard]] int DefaultColumnWidth(int column) const;
    // The width the user gave a column. The last column in display order is drawn
    // wider than that while the list has room to spare, so the rows and the
    // header reach the right edge; its own width stays the user's.
    [[nodiscard]] int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // True while the list itself widens or narrows its last column: that is no
    // resize by the user and nothing to remember.
    [[nodiscard]] bool FittingColumns() const { return fitting_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void QuietHighlight(bool quiet);
    // The keyboard focus went to `now`: after the menu bar had it from the list,
    // another control of the window taking it is the list's exit.
    void FocusMoved(QWidget* now);
    void SectionResized(int column, int newWidth);
    // Gives every visible column its own width and the last one the rest of the list's width.
    void FitColumns();

    DocumentListModel* listModel_ = nullptr;
    std::array<int, kDocumentColumnCount> widths_ {};
    bool fitting_ = false;
    bool lentToMenuBar_ = false;  // the menu bar took the keyboard from the list
    QColor normalHighlight_;
    QString typed_;
    QElapsedTimer sinceLastKey_;
};

// Row colours and styles: the model answers a row's own colour; a selected row
// is bold, white while the list has the focus and grey while it has not.
class DocumentListDelegate : public QStyledItemDelegate {
public:
    explicit DocumentListDelegate(QTreeView& view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QTreeView& view_;
};

}  // namespace borvik
