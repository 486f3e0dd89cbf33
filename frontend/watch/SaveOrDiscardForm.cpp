/*
 * Builds a review dialog over a WatchedRowsModel filled from ReadWatchedRows: an instruction
 * label, a table of the watched files and four buttons. Clicks on cells and the two All buttons
 * change decisions only inside the model; Apply accepts, Cancel and Esc reject, and the caller
 * reads the decisions through Rows. At construction the columns are widened to fit the font and
 * contents, then the dialog is widened for those columns as far as the screen allows.
 */
#include "frontend/watch/SaveOrDiscardForm.h"

#include "frontend/look/CellWidths.h"
#include "frontend/look/CentredCheckDelegate.h"
#include "frontend/look/DialogLook.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/watch/WatchedRowsModel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace borvik {

namespace {

const char* const kInstructions =
    "These files have been opened from Borvik for editing and have been changed.  Please decide for each file what "
    "you would like Borvik to do:\n"
    "\n"
    "- Update changes (remember only change time for linked files)\n"
    "- Discard changes (forget changes and delete temporary file)\n"
    "- Do nothing (the file will be tracked onward) - clear both checkboxes\n"
    "\n"
    "To postpone your decision for all files and do nothing, click \"Cancel\".";

// A name or path wider than this is cut in its cell and shown whole in its hint.
constexpr int kWidestFittedText = 600;

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Return must not apply or throw away decisions by accident.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TSaveOrDiscardForm::TSaveOrDiscardForm()
{
    setObjectName("SaveOrDiscardForm");
    setWindowTitle("Wathced Files");
    resize(800, 451);

    Label1 = new QLabel(kInstructions, this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setFixedHeight(128);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The model is parented to the dialog and lives as long as it does.
    mtWatched = new WatchedRowsModel(ReadWatchedRows(), this);
    mtWatched->setObjectName("mtWatched");
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(mtWatched);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setWordWrap(false);  // one line per row, as in a grid
    DBGrid1->setItemDelegate(new CentredCheckDelegate(DBGrid1));
    QHeaderView* header = DBGrid1->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);  // no bare strip right of the last column
    // Column widths are set once the model and header modes are in place, and their sum is kept
    // for FitWidth at the end.
    const int columns = FitColumns();
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& cell) {
        Guarded([&] {
            // DBGrid1CellClick reads the row from the current index, so the clicked cell must
            // become current first.
            DBGrid1->setCurrentIndex(cell);
            DBGrid1CellClick(cell.column());
        });
    });

    BitBtn1 = NewButton("BitBtn1", "Apply", this);
    BitBtn2 = NewButton("BitBtn2", "Cancel", this);
    BitBtn3 = NewButton("BitBtn3", "Update All", this);
    BitBtn4 = NewButton("BitBtn4", "Discard All", this);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    // Cancel goes straight to reject, leaving every decision unapplied.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([this] { ToggleAll(1); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([this] { ToggleAll(2); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    // With no rows index(0, 0) would be invalid, so the current cell is set only when rows exist.
    if (HasRows())
        DBGrid1->setCurrentIndex(mtWatched->index(0, 0));
    // FitWidth reads the layout's margins, so it must run after the layout is installed.
    FitWidth(columns);
    CentreOnScreen(*this);
}

int TSaveOrDiscardForm::FitColumns()
{
    int total = 0;
    QHeaderView* header = DBGrid1->horizontalHeader();
    const QFont font = DBGrid1->font();
    for (int column = 0; column < WatchedRowsModel::kColumnCount; ++column) {
        // The usual width is the least; the caption must show whole (the header draws it bold
        // while its column is selected, which the size hint allows for).
        int width = std::max(WatchedRowsModel::ColumnWidth(column), header->sectionSizeHint(column));
        // Box columns need room for the check box, time columns for the widest date text, and the
        // rest for their widest cell text.
        switch (column) {
        case WatchedRowsModel::kUpdate:
        case WatchedRowsModel::kDiscard:
            width = std::max(width, CentredCheckDelegate::CellWidth(*DBGrid1));
            break;
        case WatchedRowsModel::kTimeOfChange:
        case WatchedRowsModel::kOriginalTimestamp:
        case WatchedRowsModel::kOpened:
            width = std::max(width, CellWidthFor(*DBGrid1, font, WideDateText()));
            break;
        default:
            for (int row = 0; row < mtWatched->rowCount(); ++row) {
                const QString text = mtWatched->index(row, column).data().toString();
                // Each text counts for at most 600 pixels: a path needing 900 adds 600, so the
                // column becomes the larger of 600 and its usual or caption width.
                width = std::max(width, std::min(kWidestFittedText, CellWidthFor(*DBGrid1, font, text)));
            }
        }
        DBGrid1->setColumnWidth(column, width);
        total += width;
    }
    return total;
}

void TSaveOrDiscardForm::FitWidth(int columns)
{
    // The grid's frame, a vertical scroll bar when the rows outgrow it, and the dialog's margins.
    const QMargins margins = layout()->contentsMargins();
    // The scroll bar's width is always counted, whether or not one shows.
    const int wanted = columns + 2 * DBGrid1->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1) + margins.left() +
                       margins.right();
    int widest = wanted;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        widest = screen->availableGeometry().width() - 2 * 16;
    // The dialog only grows: with wanted 1040 and a current width of 800 it becomes 1040, on a
    // screen leaving 992 it becomes 992, and it never drops below its present width.
    resize(std::max(width(), std::min(wanted, widest)), height());
}

bool TSaveOrDiscardForm::HasRows() const
{
    return !mtWatched->Rows().empty();
}

const std::vector<TWatchedRow>& TSaveOrDiscardForm::Rows() const
{
    // A reference into the model, valid while the dialog exists.
    return mtWatched->Rows();
}

void TSaveOrDiscardForm::DBGrid1CellClick(int Column)
{
    mtWatched->ToggleCell(DBGrid1->currentIndex().row(), Column);
}

void TSaveOrDiscardForm::ToggleAll(int Mode)
{
    // Repainting is held off while every row changes.
    DBGrid1->setUpdatesEnabled(false);
    mtWatched->ToggleAll(Mode);
    if (HasRows())
        DBGrid1->setCurrentIndex(mtWatched->index(0, std::max(0, DBGrid1->currentIndex().column())));
    DBGrid1->setUpdatesEnabled(true);
}

bool TSaveOrDiscardForm::FormKeyPress(int Key)
{
    // Only Esc is used; any other key goes on to QDialog.
    if (Key != Qt::Key_Escape)
        return false;
    reject();
    return true;
}

void TSaveOrDiscardForm::BitBtn1Click()
{
    // The decisions already sit in the model, so Apply only closes the dialog as accepted.
    accept();
}

void TSaveOrDiscardForm::keyPressEvent(QKeyEvent* event)
{
    bool used = false;
    // used stays false unless FormKeyPress answers true, and then QDialog handles the key as
    // usual.
    Guarded([&] { used = FormKeyPress(event->key()); });
    if (!used)
        QDialog::keyPressEvent(event);
}

}  // namespace borvik
