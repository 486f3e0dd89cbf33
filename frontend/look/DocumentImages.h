#pragma once

#include <QIcon>

#include <vector>

namespace borvik {

// The small (16 by 16) document images: 0 document, 1 folder (not used by the
// list), 2 linked document, 3 history version.
[[nodiscard]] std::vector<QIcon> SmallDocumentImages();

}  // namespace borvik
