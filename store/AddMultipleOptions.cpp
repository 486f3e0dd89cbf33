/*
 * Rules for the choices in the add-multiple-files dialog. Linking turns the four storing options
 * off. The delete-originals choice asks for confirmation before adding, and it removes each source
 * only after that file was added and is not linked.
 */
#include "store/AddMultipleOptions.h"

namespace borvik {

const char* const kDeleteOriginalsCaption = "Delete Original Files(s)?";
const char* const kDeleteOriginalsQuestion =
    "You have checked the option to delete original files on their original locations after adding them to the "
    "archive. You can later restore files to their original locations but please confirm that you really want to do "
    "that. \r\n\r\nAre you sure you want to delete original files?";

// The options arrive by value and the changed copy is answered, so the caller's own struct is
// never touched.
AddMultipleOptions WithLinkFiles(AddMultipleOptions options, bool link)
{
    options.Link = link;
    // Unlinking leaves the four unchecked: the user chooses them again.
    if (link) {
        options.Compress = false;
        options.Encrypt = false;
        options.History = false;
        options.DeleteOriginal = false;
    }
    return options;
}

bool StoringOptionsUsable(const AddMultipleOptions& options)
{
    return !options.Link;
}

bool AsksBeforeAdding(const AddMultipleOptions& options)
{
    return options.DeleteOriginal;
}

bool DeleteSourceAfterAdding(const AddMultipleOptions& options, std::int64_t newDocumentId)
{
    // All three conditions must hold. For example, DeleteOriginal set, Link clear and id 42
    // deletes the source, while the same options with id -1 keep it.
    return options.DeleteOriginal && !options.Link && newDocumentId != -1;
}

}  // namespace borvik
