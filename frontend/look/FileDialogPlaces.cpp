/*
 * Returns the given directory when it is absolute and exists; otherwise the user's home.
 */
#include "frontend/look/FileDialogPlaces.h"

#include <QDir>
#include <QFileInfo>

namespace borvik {

QString FileDialogStart(const std::string& directory)
{
    const QString named = QString::fromStdString(directory);
    if (!named.isEmpty() && QDir::isAbsolutePath(named) && QFileInfo(named).isDir())
        return named;
    return QDir::homePath();
}

}  // namespace borvik
