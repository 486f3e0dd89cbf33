/*
 * Fills the document list from the database and keeps three things in step with its selection: the
 * enabled state of the open, properties, remove, restore and save-as actions, the details box, and
 * the column widths stored in the configuration file. SetUpDocumentList routes the view's
 * callbacks and the selection signals through Guarded to vtFilesChange. vtFilesChange reads the
 * current selection and lets DecideDocumentActions choose what is enabled and shown. LoadDocuments
 * replaces every row, clears the details and reapplies the stored widths. Widths the user drags
 * are gathered in resizedColumns_ and written by StorePendingColumnWidths, either at once or when
 * the mouse button is let go over the header.
 */
#include "frontend/mainwindow/MainForm.h"

#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/look/DocumentImages.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/tree/FolderTreeModel.h"
#include "platform/FileUtils.h"
#include "store/ConfigFile.h"
#include "store/DocumentListRules.h"
#include "store/SharedState.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <functional>

// The document list: its rows, its selection, the details under it and the
// enabled state of the five document actions.

namespace borvik {

namespace {

// Tells when the user lets go of a column border.
class MouseReleaseWatcher : public QObject {
public:
    MouseReleaseWatcher(QObject* parent, std::function<void()> released)
        : QObject(parent), released_(std::move(released))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Any button release over the header counts, not only one that ends a drag;
        // StorePendingColumnWidths writes nothing when no column is pending.
        if (event->type() == QEvent::MouseButtonRelease)
            released_();
        // The event is passed on and never swallowed, so the header still handles the release
        // itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> released_;
};

// A row's place in display order: the document's row, then -1 for the document
// itself or the version's row under it.
std::pair<int, int> DisplayPlace(const QModelIndex& at)
{
    // Example: a document at top row 3 gives (3, -1) and its version at child row 1 gives (3, 1),
    // so a document sorts before its versions and the versions keep their own order.
    const QModelIndex parent = at.parent();
    return parent.isValid() ? std::make_pair(parent.row(), at.row()) : std::make_pair(at.row(), -1);
}

}  // namespace

void TMainForm::SetUpDocumentList()
{
    ilSmallDocs = SmallDocumentImages();
    FileModel = new DocumentListModel(vtFiles);
    FileModel->SetImages(ilSmallDocs);
    vtFiles->SetListModel(FileModel);

    vtFiles->Entered = [this] { Guarded([this] { vtFilesEnter(); }); };
    vtFiles->Exited = [this] { Guarded([this] { vtFilesExit(); }); };
    vtFiles->DoubleClicked = [this] { Guarded([this] { vtFilesDblClick(); }); };
    vtFiles->RightButtonDown = [this](const QPoint& at) { Guarded([&] { vtFilesMouseDown(at); }); };
    connect(vtFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // vtFilesChange only asks whether this index is valid; a change that only
                // deselects still passes a valid row, so the actions are decided again from what
                // stays selected.
                QModelIndex row;
                if (!selected.isEmpty())
                    row = selected.indexes().first();
                else if (!deselected.isEmpty())
                    row = deselected.indexes().first();
                Guarded([&] { vtFilesChange(row); });
            });
    // A move of the current row that leaves the selection unchanged still refreshes the actions
    // and details.
    connect(vtFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Guarded([this] { vtFilesChange(FirstSelectedRowIndex()); }); });

    QHeaderView* header = vtFiles->header();
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        // Widths we apply, and the last column following the list's width, are not the user's doing.
        if (applyingWidths_ || vtFiles->FittingColumns())
            return;
        // A set, so a column resized many times before storing is written once.
        resizedColumns_.insert(column);
        // While a border is being dragged the width is stored when the button is let go.
        if (QApplication::mouseButtons() == Qt::NoButton)
            Guarded([this] { StorePendingColumnWidths(); });
    });
    // The header owns the watcher, which lives as long as the header does.
    header->viewport()->installEventFilter(
        new MouseReleaseWatcher(header, [this] { Guarded([this] { StorePendingColumnWidths(); }); }));

    QFont boxFont = gbFileInfo->font();
    boxFont.setBold(true);
    gbFileInfo->setFont(boxFont);
    QPalette boxColours = gbFileInfo->palette();
    boxColours.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
    gbFileInfo->setPalette(boxColours);
    QFont memoFont = font();
    memoFont.setBold(false);  // set explicitly, or the box's bold would come through
    mFileDetails->setFont(memoFont);
    mFileDetails->setFrameShape(QFrame::NoFrame);
    mFileDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport paints no background of its own, so the details text sits on the group box.
    mFileDetails->viewport()->setAutoFillBackground(false);
    // Hidden until vtFilesChange decides to show it for a selected row.
    gbFileInfo->hide();
}

void TMainForm::LoadDocuments(std::int32_t FolderID)
{
    std::vector<DocumentListEntry> rows;
    try {
        ReadFolderDocuments(Shared().Connection, FolderID, rows);
    } catch (...) {
        // The list keeps what was read up to the failure; the error goes on to the report.
        FileModel->SetRows(std::move(rows));
        vtFilesChange({});
        throw;
    }
    FileModel->SetRows(std::move(rows));
    vtFilesChange({});  // the selection is empty after every reload

    // The folder's node text carries the number of rows the model now holds; NodeChanged makes the
    // tree repaint it.
    if (TFolderTreeNode* node = SelectedFolderNode()) {
        node->Text = FolderNodeText(node->FName, static_cast<std::int32_t>(FileModel->Rows().size()));
        FolderModel->NodeChanged(*node);
    }
    gbFileInfo->hide();
    ApplyColumnWidths();
}

void TMainForm::ReloadDocuments()
{
    if (const TFolderTreeNode* node = SelectedFolderNode())
        LoadDocuments(node->FID);
}

void TMainForm::ApplyColumnWidths()
{
    if (!Shared().BorvikConfigFile)
        return;
    const TBorvikConfigFile& config = *Shared().BorvikConfigFile;
    // While this is set, the sectionResized handler takes these widths as not the user's and
    // stores nothing.
    applyingWidths_ = true;
    for (int column = 0; column < kDocumentColumnCount; ++column) {
        const std::string key = "Column" + std::to_string(column);
        // 5 or less, missing or not a number: the column keeps its width.
        if (config.GetInteger("FileList", key, 5) <= 5)
            continue;
        // The second read's default is never used, because the first read has already skipped a
        // missing key. Example: a stored 3 is skipped, a stored 10 on the linked column becomes
        // 22, and a stored 80 there becomes 50.
        int width = config.GetInteger("FileList", key, 20);
        if (column == kColumnLinked)
            width = std::clamp(width, 22, 50);
        vtFiles->SetColumnWidth(column, width);
    }
    applyingWidths_ = false;
}

void TMainForm::StorePendingColumnWidths()
{
    // Moved out first, so a resize that happens while the widths are being written starts a new
    // batch; clear() puts the moved-from set into a known empty state.
    const std::set<int> columns = std::move(resizedColumns_);
    resizedColumns_.clear();
    for (int column : columns)
        vtFilesAfterColumnWidthTracking(column);
}

void TMainForm::vtFilesAfterColumnWidthTracking(int Column)
{
    // A column outside the list's range, or a missing configuration file, stores nothing.
    if (!Shared().BorvikConfigFile || Column < 0 || Column >= kDocumentColumnCount)
        return;
    Shared().BorvikConfigFile->SetValue("FileList", "Column" + std::to_string(Column), vtFiles->ColumnWidth(Column));
}

QModelIndex TMainForm::FirstSelectedRowIndex() const
{
    // One index per selected row, in the order of selection, not of display.
    const QModelIndexList rows = vtFiles->selectionModel()->selectedRows(kColumnName);
    if (rows.isEmpty())
        return {};
    // The top-most selected row as it appears on screen, not the row that was selected first.
    return *std::min_element(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return DisplayPlace(a) < DisplayPlace(b);
    });
}

std::vector<SelectedFileRow> TMainForm::SelectedFileRows() const
{
    QModelIndexList rows = vtFiles->selectionModel()->selectedRows(kColumnName);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return DisplayPlace(a) < DisplayPlace(b); });
    std::vector<SelectedFileRow> copies;
    copies.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& row : rows)
        if (const TVTFileItem* item = FileModel->ItemOf(row))
            copies.push_back({*item, DocumentListModel::IsVersion(row) ? 1 : 0});
    return copies;
}

std::optional<SelectedFileRow> TMainForm::FirstSelectedFileRow() const
{
    const QModelIndex first = FirstSelectedRowIndex();
    if (const TVTFileItem* item = FileModel->ItemOf(first))
        return SelectedFileRow {*item, DocumentListModel::IsVersion(first) ? 1 : 0};
    return std::nullopt;
}

std::optional<TVTFileItem> TMainForm::FindFileRow(std::int32_t ID, std::int32_t Version) const
{
    if (const TVTFileItem* item = FileModel->ItemOf(FileModel->Find(ID, Version)))
        return *item;
    return std::nullopt;
}

bool TMainForm::SelectFileRow(std::int32_t ID, std::int32_t Version)
{
    const QModelIndex row = FileModel->Find(ID, Version);
    if (!row.isValid())
        return false;
    // The parent document is expanded so that a version row can be seen.
    if (row.parent().isValid())
        vtFiles->expand(row.parent());
    vtFiles->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vtFiles->scrollTo(row);
    return true;
}

void TMainForm::ClearFileSelection()
{
    vtFiles->selectionModel()->clearSelection();
}

void TMainForm::AddFileRow(const TVTFileItem& Item)
{
    // Selecting the appended row fires the selection signals, which update the actions and
    // details.
    const QModelIndex row = FileModel->AppendDocument(Item);
    vtFiles->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vtFiles->scrollTo(row);
}

bool TMainForm::UpdateFileRow(std::int32_t DocID, const TVTFileItem& Item)
{
    // Only document rows (version 0) are looked up, so a version row is never updated here.
    const QModelIndex row = FileModel->Find(DocID, 0);
    if (!row.isValid())
        return false;
    FileModel->UpdateRecord(row, Item);
    return true;
}

void TMainForm::RefreshFileDetails()
{
    vtFilesChange(FirstSelectedRowIndex());
}

void TMainForm::vtFilesChange(const QModelIndex& Node)
{
    const QModelIndexList selected = vtFiles->selectionModel()->selectedRows(kColumnName);
    // Details belong to exactly one row; with two or more rows selected, item is null.
    const QModelIndex single = selected.size() == 1 ? selected.first() : QModelIndex();
    const TVTFileItem* item = FileModel->ItemOf(single);
    const bool isVersion = DocumentListModel::IsVersion(single);
    const DocumentActionState state =
        DecideDocumentActions(Node.isValid(), static_cast<int>(selected.size()), item, isVersion);

    actOpenDocument->setEnabled(state.Open);
    actDocumentProperties->setEnabled(state.Properties);
    actRemoveDocument->setEnabled(state.Remove);
    actRestoreOriginalFile->setEnabled(state.Restore);
    actSaveAs->setEnabled(state.SaveAs);
    // A Details state other than Hidden or Shown leaves the box as it was.
    if (state.Details == DetailsBox::Hidden)
        gbFileInfo->hide();
    if (state.Details != DetailsBox::Shown || !item)
        return;

    gbFileInfo->show();
    gbFileInfo->setTitle(QString::fromStdString(item->DocumentName));
    // A stored document always counts as present; for a link, its original file is checked on
    // disk.
    const bool exists = !item->Link || FileExists(item->OriginalName);
    QStringList lines;
    for (const std::string& line : DocumentDetailsLines(*item, isVersion, exists))
        lines << QString::fromStdString(line);
    mFileDetails->setPlainText(lines.join('\n'));
    // The details start scrolled to the top for each newly shown row.
    mFileDetails->moveCursor(QTextCursor::Start);
    mFileDetails->ensureCursorVisible();
}

void TMainForm::vtFilesEnter()
{
    vtFilesChange(FirstSelectedRowIndex());
}

void TMainForm::vtFilesExit()
{
    // No row is passed, so the actions are decided as if none were involved.
    vtFilesChange({});
}

void TMainForm::vtFilesDblClick()
{
    // Opening follows whatever vtFilesChange last decided for the open action.
    if (actOpenDocument->isEnabled())
        actOpenDocument->trigger();
}

void TMainForm::vtFilesMouseDown(const QPoint& at)
{
    vtFiles->setFocus(Qt::MouseFocusReason);
    QItemSelectionModel* selection = vtFiles->selectionModel();
    // The selection is cleared first, so a right click on empty space leaves nothing selected.
    selection->clearSelection();
    const QModelIndex row = vtFiles->indexAt(at);
    if (row.isValid())
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace borvik
