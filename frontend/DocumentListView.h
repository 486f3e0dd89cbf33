#pragma once

#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTreeView>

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
    DocumentListModel* ListModel() const { return listModel_; }

    std::function<void()> Entered;             // the list got the focus
    std::function<void()> Exited;              // the list lost the focus to another control
    std::function<void(const QPoint&)> RightButtonDown;  // viewport point
    std::function<void()> DoubleClicked;

    // Moves to the next row whose name starts with the typed text.
    void keyboardSearch(const QString& search) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void QuietHighlight(bool quiet);

    DocumentListModel* listModel_ = nullptr;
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
