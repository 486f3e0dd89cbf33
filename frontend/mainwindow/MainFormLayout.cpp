/*
 * Creates the four empty main menus and the window's two-column layout: a splitter holds a folder
 * panel and a document panel, and each panel stacks a tool bar, its tree or list and a read-only
 * details box. The helpers must run in order for each panel. NewPanel gives it the vertical layout
 * that FillPanel fills, and NewToolBar leaves a stretch as the row's last item, which the tool
 * buttons are later inserted in front of.
 */
#include "frontend/mainwindow/MainForm.h"

#include "frontend/list/DocumentListView.h"
#include "frontend/tree/FolderTreeView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace borvik {

namespace {

// The folder panel's starting width. The document panel gets the remaining 950 of the 1200-pixel
// starting window.
constexpr int kLeftPanelWidth = 250;
// Each panel's minimum width. With collapsing switched off on the splitter, dragging stops at 150
// pixels instead of hiding a panel.
constexpr int kSplitterMinSize = 150;
constexpr int kDetailsHeight = 114;
// Room for one row of 36 by 36 tool buttons.
constexpr int kToolBarHeight = 40;

// The trailing stretch must stay the row's last item, because each tool button is inserted just
// before it.
QWidget* NewToolBar(const char* name, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(name);
    bar->setFixedHeight(kToolBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addStretch();
    return bar;
}

// Hands the new read-only text box back through `memo`, so the caller's member points at it once
// the box exists.
QGroupBox* NewDetailsBox(const char* name, QPlainTextEdit*& memo, const char* memoName, QWidget* parent)
{
    auto* box = new QGroupBox("Details", parent);
    box->setObjectName(name);
    box->setFixedHeight(kDetailsHeight);
    memo = new QPlainTextEdit(box);
    memo->setObjectName(memoName);
    memo->setReadOnly(true);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(4, 4, 4, 4);
    inside->addWidget(memo);
    return box;
}

// A column of the window: tool bar on top, the tree or list, details at the bottom.
QWidget* NewPanel(const char* name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setMinimumWidth(kSplitterMinSize);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    return panel;
}

void FillPanel(QWidget& panel, QWidget* toolBar, QWidget* body, QWidget* details)
{
    // The cast relies on NewPanel having given the panel a QVBoxLayout. The body gets stretch 1,
    // so it takes all spare height while the tool bar and details keep their fixed heights.
    auto* column = static_cast<QVBoxLayout*>(panel.layout());
    column->addWidget(toolBar);
    column->addWidget(body, 1);
    column->addWidget(details);
}

}  // namespace

void TMainForm::BuildMenus()
{
    // The items of the four menus come with the actions that they show.
    MenuItem32 = menuBar()->addMenu("Borvik");
    MenuItem32->setObjectName("MenuItem32");
    mnuFolder = menuBar()->addMenu("Folder");
    mnuFolder->setObjectName("mnuFolder");
    mnuDocument = menuBar()->addMenu("Document");
    mnuDocument->setObjectName("mnuDocument");
    mnuHelp = menuBar()->addMenu("Help");
    mnuHelp->setObjectName("mnuHelp");
}

void TMainForm::BuildLayout()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);

    LeftPanel = NewPanel("LeftPanel", Splitter1);
    Panel2 = NewToolBar("Panel2", LeftPanel);
    tvCabinet = new FolderTreeView(LeftPanel);
    tvCabinet->setObjectName("tvCabinet");
    gbFolderInfo = NewDetailsBox("gbFolderInfo", mFolderInfo, "mFolderInfo", LeftPanel);
    FillPanel(*LeftPanel, Panel2, tvCabinet, gbFolderInfo);
    // Runs once tvCabinet is built and placed.
    SetUpFolderTree();

    RightPanel = NewPanel("RightPanel", Splitter1);
    Panel3 = NewToolBar("Panel3", RightPanel);
    vtFiles = new DocumentListView(RightPanel);
    vtFiles->setObjectName("vtFiles");
    gbFileInfo = NewDetailsBox("gbFileInfo", mFileDetails, "mFileDetails", RightPanel);
    FillPanel(*RightPanel, Panel3, vtFiles, gbFileInfo);
    SetUpDocumentList();

    Splitter1->addWidget(LeftPanel);
    Splitter1->addWidget(RightPanel);
    // The left panel keeps its width when the window is resized; the right one takes the rest.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // 250 plus 950 fills the 1200-pixel width set by resize below.
    Splitter1->setSizes({kLeftPanelWidth, 1200 - kLeftPanelWidth});
    setCentralWidget(Splitter1);
    resize(1200, 800);
}

}  // namespace borvik
