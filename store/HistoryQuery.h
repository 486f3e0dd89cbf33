#pragma once

#include <cstdint>
#include <vector>

namespace borvik {

// One DOCUMENT_HISTORY row as the file operations need it.
struct HistoryVersion {
    std::int32_t ID = 0;
    std::int32_t VERSION_ID = 0;
};

// The history rows of a document, newest first (the main window's history query).
[[nodiscard]] std::vector<HistoryVersion> ReadHistory(std::int32_t DocID);

}  // namespace borvik
