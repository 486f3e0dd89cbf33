#include "frontend/search/SearchForm.h"

#include "frontend/list/DocumentListView.h"
#include "frontend/mainwindow/MainForm.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/search/SearchGrid.h"
#include "frontend/search/SearchResultModel.h"
#include "store/DocumentSearch.h"
#include "store/SharedState.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace borvik {

TSearchForm* SearchForm = nullptr;

namespace {

constexpr int kWidth = 817;
constexpr int kHeight = 442;

// Owns the search window; it goes with the main window that it serves.
std::unique_ptr<TSearchForm>& SearchFormHolder()
{
    static std::unique_ptr<TSearchForm> holder;
    return holder;
}

}  // namespace

TSearchForm::TSearchForm() : QWidget(nullptr, Qt::Window)
{
    setObjectName("SearchForm");
    setWindowTitle("Search The Archive");
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(kWidth, kHeight);

    GroupBox1 = new QGroupBox("Search", this);
    GroupBox1->setObjectName("GroupBox1");
    Edit1 = new QLineEdit("Enter text to search for...", GroupBox1);
    Edit1->setObjectName("Edit1");
    Button1 = new QPushButton("Find", GroupBox1);
    Button1->setObjectName("Button1");
    Label1 = new QLabel("Enter the text to search for in the box above and press enter or click \"Find\"", GroupBox1);
    Label1->setObjectName("Label1");
    auto* searchRow = new QGridLayout(GroupBox1);
    searchRow->setContentsMargins(6, 2, 6, 4);
    searchRow->setVerticalSpacing(2);
    searchRow->addWidget(Edit1, 0, 0);
    searchRow->addWidget(Button1, 0, 1);
    searchRow->addWidget(Label1, 1, 0, 1, 2);
    searchRow->setColumnStretch(0, 1);
    GroupBox1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    GroupBox2 = new QGroupBox("Documents found", this);
    GroupBox2->setObjectName("GroupBox2");
    DBGrid1 = new SearchGrid(GroupBox2);
    DBGrid1->setObjectName("DBGrid1");
    qrySearch = new SearchResultModel(DBGrid1);
    qrySearch->setObjectName("qrySearch");
    DBGrid1->SetResultModel(qrySearch);
    auto* found = new QVBoxLayout(GroupBox2);
    found->setContentsMargins(4, 2, 4, 4);
    found->addWidget(DBGrid1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Guarded([this] { Edit1KeyPress(); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Guarded([this] { DBGrid1DblClick(); }); });

    // The box has the focus when the window opens, its text ready to be typed over.
    Edit1->selectAll();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TSearchForm::Button1Click()
{
    qrySearch->Clear();  // stays closed when the search fails
    qrySearch->SetRows(SearchDocuments(Shared().Connection, Edit1->text().toStdString()));
    if (qrySearch->rowCount() > 0)
        DBGrid1->setCurrentIndex(qrySearch->index(0, 0));
}

void TSearchForm::Edit1KeyPress()
{
    Button1Click();
}

void TSearchForm::DBGrid1DblClick()
{
    const SearchRow* row = qrySearch->RowAt(DBGrid1->currentIndex().row());
    if (!row || !MainForm)
        return;
    // Copied: the pending events below may run another search.
    const std::int32_t id = row->ID;
    const std::int32_t folderId = row->FOLDER_ID;

    MainForm->ClearFileSelection();
    // Its folder, the root as much as any other; selecting a folder reloads the list.
    (void)MainForm->SelectFolderByID(folderId);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // the main window repaints
    if (!MainForm)
        return;
    // Only document rows: a version row's id is a history id.
    MainForm->SelectFileRow(id, 0);
    MainForm->vtFiles->viewport()->update();
}

void ShowSearchForm()
{
    if (!MainForm)
        throw std::logic_error("The search window needs the main window");
    auto& holder = SearchFormHolder();
    if (!holder) {
        holder = std::make_unique<TSearchForm>();
        SearchForm = holder.get();
        QObject::connect(MainForm, &QObject::destroyed, [] {
            SearchFormHolder().reset();
            SearchForm = nullptr;
        });
    }
    if (SearchForm->isMinimized())
        SearchForm->showNormal();
    else
        SearchForm->show();
    SearchForm->raise();
    SearchForm->activateWindow();
}

// Find Document shows the search window.
void TMainForm::actFindDocumentExecute()
{
    ShowSearchForm();
}

}  // namespace borvik
