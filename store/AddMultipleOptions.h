#pragma once

#include <cstdint>

namespace borvik {

// The choices of the add-multiple-files dialog, made once for every file in it.
struct AddMultipleOptions {
    bool Compress = false;
    bool Encrypt = false;
    bool History = false;
    bool Link = false;            // only track the files where they lie
    bool DeleteOriginal = false;  // delete each source file once it is in the cabinet
};

extern const char* const kDeleteOriginalsCaption;   // "Delete Original Files(s)?"
extern const char* const kDeleteOriginalsQuestion;

// The options after "Link Files" is set to `link`. A linked file is left as it is,
// so linking clears compressing, encrypting, history and deleting the source.
[[nodiscard]] AddMultipleOptions WithLinkFiles(AddMultipleOptions options, bool link);

// Whether compress, encrypt, history and delete may be changed: not while linking.
[[nodiscard]] bool StoringOptionsUsable(const AddMultipleOptions& options);

// Whether "Add File(s)" must ask before it closes the dialog.
[[nodiscard]] bool AsksBeforeAdding(const AddMultipleOptions& options);

// Whether the source of a file just added (its new document id, -1 when adding
// failed) is deleted. A linked document is its source, and a file that could
// not be added has no other copy: neither is ever deleted.
[[nodiscard]] bool DeleteSourceAfterAdding(const AddMultipleOptions& options, std::int64_t newDocumentId);

}  // namespace borvik
