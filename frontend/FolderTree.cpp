#include "frontend/MainForm.h"

// The folder tree is filled and selected here; until it is built the tree stays
// empty and no folder is ever selected.

namespace borvik {

void TMainForm::LoadTree()
{
}

void TMainForm::SelectFolderByID(std::int32_t /*FolderID*/)
{
}

std::int32_t TMainForm::SelectedFolderID() const
{
    // With no folder selected the root is stored.
    return 0;
}

}  // namespace borvik
