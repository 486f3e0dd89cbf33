#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

namespace borvik {

// The folder tree's control: a read-only tree whose selected node is drawn bold
// and blue, whose own node can be dragged, and which asks the main window about
// folder and document drops. Drags from elsewhere (files from the desktop) are
// left to the window.
class FolderTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTreeView(QWidget* parent = nullptr);

    // Whether a drop from `source` at the viewport point would be accepted.
    std::function<bool(QObject* source, const QPoint& at)> DragOver;
    // A drop from `source` at the viewport point.
    std::function<void(QObject* source, const QPoint& at)> DragDrop;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    [[nodiscard]] static bool IsOurDrag(const QDropEvent& event);
    void ShowHighlight(bool shown);

    QColor normalHighlight_;
};

// Draws the selected node bold in blue, every other node plain black,
// and the system highlight only while the tree has the focus.
class FolderTreeDelegate : public QStyledItemDelegate {
public:
    explicit FolderTreeDelegate(QTreeView& view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void Style(QStyleOptionViewItem& option, const QModelIndex& index) const;
    QTreeView& view_;
};

}  // namespace borvik
