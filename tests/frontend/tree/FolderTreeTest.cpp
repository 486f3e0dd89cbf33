/*
 * Tests the folder tree of the main form: how it is built from folder rows, shown with document
 * counts, selected and remembered across restarts, and how folders and documents dropped onto its
 * nodes move. Each test makes a fresh CabinetWindow and changes the database through SQL or
 * AddFile. Many tests then restart, so the form reloads everything. The tree is compared as text
 * from Shape, and stored parents and folders are read back through GetIntegerField. Refused drops
 * are checked against the log of messages kept by the scripted interface.
 */
#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/tree/FolderTreeModel.h"
#include "frontend/tree/FolderTreeView.h"
#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "tests/frontend/support/CabinetWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTest>

using namespace borvik;
using namespace borvik::test;

namespace {

// The tree as text: each node's text, children in brackets.
QString Shape(const TFolderTreeNode* node)
{
    // A null node gives an empty string.
    if (!node)
        return "";
    QString text = QString::fromStdString(node->Text);
    // A leaf gets no brackets; for example, a root with two leaves gives "Archive[Documents,
    // Pictures]".
    if (node->Children().empty())
        return text;
    QStringList children;
    for (const auto& child : node->Children())
        children << Shape(child.get());
    return text + "[" + children.join(", ") + "]";
}

QString TreeShape(TMainForm& form)
{
    return Shape(form.FolderModel->Root());
}

std::int32_t ParentInDatabase(std::int32_t folder)
{
    // Reads the parent as stored, so a test can compare it with the node's parent in the tree.
    return GetIntegerField(Shared().Connection, "select parent_id from folder where id=" + std::to_string(folder));
}

}  // namespace

class FolderTreeTest : public QObject {
    Q_OBJECT
private slots:
    void SeedTreeAndCountsThatComeAndGo()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        // A fresh cabinet opens on the root: LastFolder is 0 until the first close.
        QCOMPARE(TreeShape(form), QString("Archive[Documents, Pictures]"));
        QCOMPARE(form.SelectedFolderID(), 0);
        // The top folders show, not only the root.
        QVERIFY(form.tvCabinet->isExpanded(form.FolderModel->IndexOf(form.FindNodeByID(0))));
        // With the root selected, the info box stays hidden and the properties and remove actions
        // stay disabled.
        QVERIFY(form.gbFolderInfo->isHidden());
        QVERIFY(!form.actFolderProperties->isEnabled());
        QVERIFY(!form.actRemoveFolder->isEnabled());

        // Three documents go in the root and one in Documents (id 1), so the counts will read (3)
        // and (1).
        for (int i = 0; i < 3; ++i)
            (void)cab.AddFile(0, "root " + std::to_string(i));
        const std::int32_t letter = cab.AddFile(1, "letter");
        cab.Exec("update folder set description='Papers and letters' where id=1");
        // With no folder selected at start, no count is looked up for the root.
        cab.Restart([&] { cab.Env().SetSetting("Main", "LastFolder", "999"); });
        // LastFolder 999 names no folder, so the restarted form selects nothing.
        TMainForm& again = cab.Form();
        QVERIFY(again.SelectedFolderNode() == nullptr);
        QCOMPARE(TreeShape(again), QString("Archive[Documents (1), Pictures]"));
        // With no folder selected, the document list stays empty.
        QCOMPARE(again.vtFiles->model()->rowCount(), 0);

        QVERIFY(again.SelectFolderByID(0));
        // Selecting the root brings its count (3) into the tree.
        QCOMPARE(TreeShape(again), QString("Archive (3)[Documents (1), Pictures]"));
        QVERIFY(again.gbFolderInfo->isHidden());
        QVERIFY(!again.actFolderProperties->isEnabled());

        QVERIFY(again.SelectFolderByID(1));
        // isVisibleTo checks visibility relative to the form, so it holds whether or not the form
        // itself is shown.
        QVERIFY(again.gbFolderInfo->isVisibleTo(&again));
        QCOMPARE(again.gbFolderInfo->title(), QString("Documents"));
        QCOMPARE(again.mFolderInfo->toPlainText(), QString("Papers and letters"));
        QVERIFY(again.actFolderProperties->isEnabled());
        QVERIFY(again.actRemoveFolder->isEnabled());

        // The last document goes while its folder is selected: the count goes with it.
        QVERIFY(RemoveDocument(letter, 0));
        // After the reload, the count for Documents goes from (1) to no count at all, not to (0).
        again.ReloadDocuments();
        QCOMPARE(TreeShape(again), QString("Archive (3)[Documents, Pictures]"));

        // An unknown id is refused, and the selection stays on folder 1.
        QVERIFY(!again.SelectFolderByID(77));
        QCOMPARE(again.SelectedFolderID(), 1);
        // Selecting null hides the info box and disables the actions, just as selecting the root
        // does.
        again.SelectFolderNode(nullptr);
        QVERIFY(again.gbFolderInfo->isHidden());
        QVERIFY(!again.actFolderProperties->isEnabled());
    }

    void TreeFromRowsInAnyIdOrder()
    {
        CabinetWindow cab;
        // A parent with a higher id than its child, an orphan, and a loop that never reaches the root.
        cab.Exec("insert into folder (id, name, parent_id) values (3, 'Child', 9), (9, 'Late parent', 2), "
                 "(4, 'Orphan', 55), (5, 'Loop A', 6), (6, 'Loop B', 5)");
        (void)cab.AddFile(3, "in child");
        // The restart rebuilds the tree from the rows inserted above.
        cab.Restart();
        // Child ends up under Late parent even though its id 3 is lower than 9. Orphan, whose
        // parent 55 does not exist, hangs from the root, and so does the loop, with Loop B under
        // Loop A.
        QCOMPARE(TreeShape(cab.Form()),
                 QString("Archive[Documents, Pictures[Late parent[Child (1)]], Orphan, Loop A[Loop B]]"));
        // Id 0 is the root node itself.
        QCOMPARE(cab.Form().FindNodeByID(0), cab.Form().FolderModel->Root());
        QCOMPARE(cab.Form().FindNodeByID(3)->Parent()->FID, 9);
        // An unknown id gives null.
        QVERIFY(cab.Form().FindNodeByID(1234) == nullptr);
    }

    void FolderDraggedUnderASiblingStaysThereAfterARestart()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        (void)cab.AddFile(1, "kept");
        QVERIFY(form.SelectFolderByID(1));
        const QPoint pictures = cab.NodePoint(2);
        // DragOver has to accept before the drop, as in a real drag. The folder being dragged is
        // folder 1, the one selected.
        QVERIFY(form.tvCabinetDragOver(form.tvCabinet, pictures));
        form.tvCabinetDragDrop(form.tvCabinet, pictures);

        QCOMPARE(TreeShape(form), QString("Archive[Pictures[Documents (1)]]"));
        // The node, the database row and the selection all follow the move, and the list still
        // shows the folder's one document.
        QCOMPARE(form.FindNodeByID(1)->FParent_ID, 2);
        QCOMPARE(ParentInDatabase(1), 2);
        QCOMPARE(form.SelectedFolderID(), 1);
        QCOMPARE(form.vtFiles->model()->rowCount(), 1);
        // An empty log means no message was shown.
        QVERIFY(cab.Env().Ui().Log().empty());

        cab.Restart();
        // The tree is rebuilt from the database, so this shape shows that the new parent was
        // stored.
        QCOMPARE(TreeShape(cab.Form()), QString("Archive[Pictures[Documents (1)]]"));
        QCOMPARE(cab.Form().SelectedFolderID(), 1);  // LastFolder
    }

    void RefusedFolderDrops()
    {
        CabinetWindow cab;
        // Sets up one cause per case: Reports under Documents with Inner as its child, another
        // Reports under Pictures, a lower-case reports at the root, and Anna's under both
        // Documents and Pictures.
        cab.Exec("insert into folder (id, name, parent_id) values (3, 'Reports', 1), (4, 'Inner', 3), "
                 "(5, 'Reports', 2), (6, 'reports', 0), (7, 'Anna''s', 1), (8, 'Anna''s', 2)");
        cab.Restart();
        TMainForm& f = cab.Form();
        struct Case {
            const char* what;
            std::int32_t dragged;
            std::int32_t target;  // -1: empty space
            const char* message;  // empty: refused silently
        };
        // The first five cases are refused without a message. In the last two, DragOver accepts,
        // but the drop shows an error because Pictures already has a child with that name.
        const Case cases[] = {
            {"the root", 0, 2, ""},
            {"onto itself", 3, 3, ""},
            {"onto its own parent", 3, 1, ""},
            {"onto a child", 3, 4, ""},
            {"onto empty space", 3, -1, ""},
            {"onto a folder with a child of the same name", 3, 2,
             "ShowError(Ooops!|Folder \"Pictures\" already contains a folder named \"Reports\"!)"},
            {"a name with a quote", 7, 2,
             "ShowError(Ooops!|Folder \"Pictures\" already contains a folder named \"Anna's\"!)"},
        };
        const QString before = TreeShape(f);
        for (const Case& c : cases) {
            cab.Env().Ui().ClearLog();
            QVERIFY(f.SelectFolderByID(c.dragged));
            const QPoint at = c.target < 0 ? cab.EmptyTreePoint() : cab.NodePoint(c.target);
            // DragOver accepts exactly the cases that have a message, so a name clash is only
            // found at the drop.
            const bool accepted = f.tvCabinetDragOver(f.tvCabinet, at);
            QCOMPARE(accepted, *c.message != '\0');
            // The drop refuses on its own as well, with a silent abort that the handler guard drops.
            QVERIFY(!Guarded([&] { f.tvCabinetDragDrop(f.tvCabinet, at); }));
            const std::vector<std::string> expected =
                *c.message ? std::vector<std::string> {c.message} : std::vector<std::string> {};
            // The log is cleared at the start of each case, so it holds only that case's message,
            // if any.
            QVERIFY2(cab.Env().Ui().Log() == expected, c.what);
            QVERIFY2(TreeShape(f) == before, c.what);
            // After every refused drop, the node and the database row still agree on the parent.
            QVERIFY2(ParentInDatabase(c.dragged) == f.FindNodeByID(c.dragged)->FParent_ID, c.what);
        }
        // Reports (id 3) is still under Documents after all the cases.
        QCOMPARE(ParentInDatabase(3), 1);

        // A child named reports (lower case) does not block Reports: the names are compared exactly.
        QVERIFY(f.SelectFolderByID(3));
        // The drop onto the root goes ahead without a DragOver call, and both the database and the
        // tree show the new parent.
        f.tvCabinetDragDrop(f.tvCabinet, cab.NodePoint(0));
        QCOMPARE(ParentInDatabase(3), 0);
        QCOMPARE(f.FindNodeByID(3)->Parent(), f.FolderModel->Root());
    }

    void TwoOfFiveDocumentsDraggedToAnotherFolder()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        std::vector<std::int32_t> ids;
        // Five documents, a to e, go into Documents, with their ids kept in that order.
        for (const char* name : {"a", "b", "c", "d", "e"})
            ids.push_back(cab.AddFile(1, name, std::string("content of ") + name));
        // A third document keeps a version; only that version row is selected too.
        cab.Exec("update document set history=1 where id=" + std::to_string(ids[4]));
        // This row gives document e a version, numbered 1. Its file is written next to the body
        // under the id with ".1" appended.
        cab.Exec("insert into document_history values (1, " + std::to_string(ids[4]) +
                 ", 1, 'e', '', '.txt', '20240101000000', 0, 0, 0)");
        WriteTextFile(cab.FilesDir() + "1/" + std::to_string(ids[4]) + ".1", "old e");
        QVERIFY(form.SelectFolderByID(1));
        QCOMPARE(QString::fromStdString(form.SelectedFolderNode()->Text), QString("Documents (5)"));

        cab.SelectDocuments({ids[1], ids[3]});
        // The row is added to the selection instead of replacing it, giving three rows: b, d and
        // the version row.
        form.vtFiles->selectionModel()->select(cab.Row(1, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(form.SelectedFileRows().size(), std::size_t(3));
        QVERIFY(form.tvCabinetDragOver(form.vtFiles, cab.NodePoint(2)));
        form.tvCabinetDragDrop(form.vtFiles, cab.NodePoint(2));

        // Documents goes from 5 to 3 even though three rows were selected.
        QCOMPARE(QString::fromStdString(form.FindNodeByID(1)->Text), QString("Documents (3)"));
        // After the drop, the target folder is selected and lists the two documents that moved.
        QCOMPARE(form.SelectedFolderID(), 2);
        QCOMPARE(QString::fromStdString(form.SelectedFolderNode()->Text), QString("Pictures (2)"));
        QCOMPARE(form.vtFiles->model()->rowCount(), 2);
        QVERIFY(form.FindFileRow(ids[1], 0) && form.FindFileRow(ids[3], 0));
        for (std::int32_t moved : {ids[1], ids[3]}) {
            const std::string id = std::to_string(moved);
            QCOMPARE(GetIntegerField(Shared().Connection, "select folder_id from document where id=" + id), 2);
            // Each moved body file leaves folder 1's directory for folder 2's and keeps its id as
            // its name.
            QVERIFY(!FileExists(cab.FilesDir() + "1/" + id));
            QVERIFY(FileExists(cab.FilesDir() + "2/" + id));
        }
        // The content arrives unchanged.
        QCOMPARE(S(ReadTextFile(cab.FilesDir() + "2/" + std::to_string(ids[1]))), QString("content of b"));
        // The version row stood for nothing: its document stays with its files.
        const std::string kept = std::to_string(ids[4]);
        QCOMPARE(GetIntegerField(Shared().Connection, "select folder_id from document where id=" + kept), 1);
        QVERIFY(FileExists(cab.FilesDir() + "1/" + kept));
        // The version file stays in folder 1 along with its document.
        QVERIFY(FileExists(cab.FilesDir() + "1/" + kept + ".1"));
        QVERIFY(cab.Env().Ui().Log().empty());
    }

    void DocumentDropsThatChangeNothing()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const std::int32_t id = cab.AddFile(1, "stays");
        QVERIFY(form.SelectFolderByID(1));
        cab.SelectDocuments({id});
        // Dragging documents over empty space is accepted.
        QVERIFY(form.tvCabinetDragOver(form.vtFiles, cab.EmptyTreePoint()));
        // Dropped on empty space or on its own folder, the document stays where it is.
        for (const QPoint& at : {cab.EmptyTreePoint(), cab.NodePoint(1)})
            form.tvCabinetDragDrop(form.vtFiles, at);
        // With the selection cleared, a drop onto Pictures has nothing to move, and folder 1 stays
        // selected.
        form.ClearFileSelection();
        form.tvCabinetDragDrop(form.vtFiles, cab.NodePoint(2));
        QCOMPARE(form.SelectedFolderID(), 1);
        QCOMPARE(GetIntegerField(Shared().Connection, "select folder_id from document where id=" + std::to_string(id)), 1);
        QVERIFY(FileExists(cab.FilesDir() + "1/" + std::to_string(id)));
    }

    void LastFolderIsTheSelectedOneAndComesBack()
    {
        CabinetWindow cab;
        (void)cab.AddFile(2, "photo");
        // The restart closes the form, which stores folder 2 as LastFolder.
        QVERIFY(cab.Form().SelectFolderByID(2));
        cab.Restart();
        // The setting reads "2", and the restarted form selects that folder, showing its one
        // document.
        QCOMPARE(S(cab.Env().Setting("Main", "LastFolder")), QString("2"));
        QCOMPARE(cab.Form().SelectedFolderID(), 2);
        QCOMPARE(cab.Form().vtFiles->model()->rowCount(), 1);
        QCOMPARE(QString::fromStdString(cab.Form().SelectedFolderNode()->Text), QString("Pictures (1)"));
    }
};

BORVIK_FRONTEND_SUITE(FolderTreeTest);

#include "FolderTreeTest.moc"
