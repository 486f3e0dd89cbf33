#pragma once

#include <QTableView>

namespace borvik {

class SearchResultModel;

// The search window's grid: read-only, a title row and a row indicator, columns
// that can be resized and moved, lines between rows and columns, every other
// row shaded, and a hint with the whole text over a cell whose text is cut.
// The selection stays visible when the grid does not have the focus.
class SearchGrid : public QTableView {
    Q_OBJECT
public:
    explicit SearchGrid(QWidget* parent = nullptr);

    void SetResultModel(SearchResultModel* model);
    // Whether the cell's text does not fit its cell and is shown cut.
    [[nodiscard]] bool IsCut(const QModelIndex& index) const;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;

private:
    SearchResultModel* resultModel_ = nullptr;
};

}  // namespace borvik
