/*
 * Drives menus, file dialogs and drops in tests as a user would, calling into Qt directly on the
 * program's thread. MenuItem finds an action by its exact caption, and Choose triggers it only
 * when it is enabled. InNextFileDialog waits through WhenModal for the next modal file dialog and
 * fills it in. Drop sends enter, move and drop events one after another to the middle of a widget,
 * and DropFiles wraps local paths as file URLs for it.
 */
#include "tests/frontend/support/MenuDriving.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <stdexcept>

namespace borvik::test {

QStringList MenuCaptions(const QMenu& menu)
{
    QStringList captions;
    // A separator is written as "-" so that the list keeps one entry for every position in the
    // menu.
    for (const QAction* item : menu.actions())
        captions << (item->isSeparator() ? QString("-") : item->text());
    return captions;
}

QAction& MenuItem(const QMenu& menu, const QString& caption)
{
    for (QAction* item : menu.actions())
        if (!item->isSeparator() && item->text() == caption)
            return *item;
    throw std::runtime_error("no menu item " + caption.toStdString() + " in " + menu.objectName().toStdString());
}

bool Choose(const QMenu& menu, const QString& caption)
{
    QAction& item = MenuItem(menu, caption);
    // A disabled item is not triggered, because a user could not click it; the caller learns of
    // this from false. A missing caption still throws in MenuItem.
    if (!item.isEnabled())
        return false;
    item.trigger();
    return true;
}

void InNextFileDialog(const std::string& directory, const std::vector<std::string>& names,
                      std::function<void(QFileDialog&)> look)
{
    // The lambda captures copies of directory, names and look, because it runs later, when the
    // dialog comes up.
    WhenModal<QFileDialog>([directory, names, look](QFileDialog* files) {
        if (look)
            look(*files);
        // An empty list of names cancels the dialog, but only after look has seen it.
        if (names.empty()) {
            files->reject();
            return;
        }
        files->setDirectory(QString::fromStdString(directory));
        QString typed;
        if (names.size() == 1) {
            typed = QString::fromStdString(names.front());
        } else {
            // For the names a and b, typed becomes "\"a\" \"b\" ", and trimming it gives "\"a\"
            // \"b\"".
            for (const std::string& name : names)
                typed += "\"" + QString::fromStdString(name) + "\" ";
        }
        files->findChild<QLineEdit*>("fileNameEdit")->setText(typed.trimmed());
        // accept is called directly inside the modal loop, so the dialog closes and its exec
        // returns with the typed selection.
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    });
}

bool Drop(QWidget* target, const QMimeData& data)
{
    const QPoint at = target->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag there, so neither move nor drop is sent, as when a desktop
    // drag is refused.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // The drop counts only when it is accepted and the chosen action is copy; a move or link
    // answer counts as not taken.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

bool DropFiles(QWidget* target, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    // Each path becomes a file URL. An empty list sends a drop that carries no URLs.
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(S(path));
    data.setUrls(urls);
    return Drop(target, data);
}

}  // namespace borvik::test
