#pragma once

#include <QIcon>

namespace borvik {

// The pictures of the main window's actions and tool buttons.
enum class ActionPicture {
    OpenDocument,
    AddDocument,
    AddDocuments,
    DocumentProperties,
    RemoveDocument,
    RestoreDocument,
    SaveCopy,
    FindDocuments,
    WatchedFiles,
    NewFolder,
    FolderProperties,
    RemoveFolder,
    Preferences,
    About,
    Help,
};

// The desktop theme's standard icon where one means the same thing, else a
// picture of our own drawn in code, so that no image file ships with the program.
[[nodiscard]] QIcon ActionIcon(ActionPicture picture);

}  // namespace borvik
