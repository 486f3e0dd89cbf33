#pragma once

#include "tests/frontend/support/FrontendTestSupport.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QMimeData;
class QWidget;

namespace borvik::test {

// The items of a menu as the user reads them, a separator as "-".
QStringList MenuCaptions(const QMenu& menu);

// The menu's item with this caption; raises when there is none.
QAction& MenuItem(const QMenu& menu, const QString& caption);

// Chooses the item as the user would (it runs only while it is enabled);
// answers whether it was enabled.
bool Choose(const QMenu& menu, const QString& caption);

// Works a dialog while the code under test shows it modally; one that `act`
// leaves open is cancelled, so that a failed check cannot hang the suite.
template <typename Form>
void WhileShown(std::function<void(Form&)> act)
{
    WhenModal<Form>([act](Form* dialog) {
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// In the next file dialog: goes to `directory`, types the names (several in
// quotes, as the user selecting them would) and accepts; no names cancels.
void InNextFileDialog(const std::string& directory, const std::vector<std::string>& names,
                      std::function<void(QFileDialog&)> look = {});

// Drags `data` over `target` (a point in its middle) and drops it there, as the
// desktop does; answers whether the window took the drag.
bool Drop(QWidget* target, const QMimeData& data);
// The same with files from the desktop.
bool DropFiles(QWidget* target, const std::vector<std::string>& paths);

}  // namespace borvik::test
