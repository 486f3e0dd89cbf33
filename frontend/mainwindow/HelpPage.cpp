#include "frontend/mainwindow/HelpPage.h"

#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "store/CabinetPaths.h"

#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace borvik {

namespace {

const char kHelpResource[] = ":/help/borvik-help.html";
const char kHelpFileName[] = "borvik-help.html";

std::string HelpDirectory()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Without a home there is no cache directory; the cabinet's own working directory will do.
    if (cache.isEmpty())
        return GetBorvikTempDir();
    return WithTrailingSlash(cache.toStdString());
}

}  // namespace

std::string WriteHelpPage()
{
    QFile page(QString::fromLatin1(kHelpResource));
    if (!page.open(QIODevice::ReadOnly))
        throw std::runtime_error("The help page is missing from the program.");
    const QByteArray content = page.readAll();
    const std::string directory = HelpDirectory();
    (void)ForceDirectories(directory);  // a failure shows when the page is written
    const std::string path = directory + kHelpFileName;
    ReplaceFileContent(path, content.constData(), static_cast<std::size_t>(content.size()));
    return path;
}

}  // namespace borvik
