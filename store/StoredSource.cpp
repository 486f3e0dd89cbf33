/*
 * Deletes a stored document's source in guarded stages. It first refuses when a linked document of
 * the cabinet resolves to the same real path. It then leaves the deletion itself to
 * DeleteIfUnchanged, checked against the state recorded at storing. Finally it turns each refusal
 * or failure into one error box naming the file. Only the Deleted outcome answers true; every
 * other path shows exactly one message and answers false.
 */
#include "store/StoredSource.h"

#include "platform/DeleteIfUnchanged.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/StepHook.h"

#include <cstring>
#include <optional>
#include <utility>

namespace borvik {

namespace {

// The linked document of the cabinet whose file FileName is, paths compared as
// the system resolves them: "the document \"<name>\" (in folder \"<folder>\")".
std::optional<std::string> LinkedDocumentAt(const std::string& FileName)
{
    // A path that does not resolve matches no linked document, so the database is not queried.
    const std::optional<std::string> real = RealPath(FileName);
    if (!real)
        return std::nullopt;
    std::optional<std::pair<std::string, std::int32_t>> found;
    TKXSQLQuery query(Shared().Connection, "select name, folder_id, original_name from document where link<>0", "");
    // Every linked row is streamed. Only the first row whose original_name resolves to the same
    // real path is kept, and rows with a null original_name are skipped.
    query.OpenStreamed([&](const SqliteRow& row) {
        if (!found && !row.IsNull(2) && RealPath(row.AsString(2)) == real)
            found.emplace(row.AsString(0), row.AsInteger(1));
    });
    if (!found)
        return std::nullopt;
    return "the linked document \"" + found->first + "\" (in folder \"" + GetFolderName(found->second) + "\")";
}

}  // namespace

bool DeleteStoredSource(const std::string& FileName, const FileState& Stored)
{
    // A linked document would lose its only file: it is the user's, not the new document's source alone.
    std::optional<std::string> linked;
    // A failed query or path lookup must not fall through to deletion: not knowing counts the same
    // as being pointed at.
    try {
        linked = LinkedDocumentAt(FileName);
    } catch (const std::exception& e) {
        ShowError("Source file kept", "The file \"" + FileName +
                                          "\" was not deleted, so the source file was kept: Borvik could not check "
                                          "whether a linked document points at it (" +
                                          e.what() + ").");
        return false;
    }
    if (linked) {
        ShowError("Source file kept", "The file \"" + FileName + "\" was not deleted, so the source file was kept: " +
                                          *linked + " points at it.");
        return false;
    }
    const DeletionOutcome outcome =
        DeleteIfUnchanged(FileName, Stored, [] { ReachedStep("source: found as stored"); });
    switch (outcome.result) {
    case DeletionOutcome::Result::Deleted:
        return true;
    case DeletionOutcome::Result::Failed: {
        // strerror is used only for a non-zero error, so error 0 reads "the reason is unknown".
        std::string text = "The file \"" + FileName + "\" could not be deleted, so the source file was kept: " +
                           (outcome.error != 0 ? std::strerror(outcome.error) : "the reason is unknown") + ".";
        // Moved aside and then stuck there: the user must learn where it went.
        if (outcome.keptAs != FileName)
            text += " It is kept as \"" + outcome.keptAs + "\".";
        ShowError("Source file kept", text);
        return false;
    }
    case DeletionOutcome::Result::Changed:
        break;
    }
    // Reached only for Changed. The file differs from Stored, and keptAs differs from FileName
    // when the file was moved aside and could not return.
    std::string text = "The file \"" + FileName +
                       "\" was not deleted: it changed after it was stored, so the cabinet holds it as it was "
                       "before that change.";
    if (outcome.keptAs != FileName)
        text += " It is kept as \"" + outcome.keptAs +
                "\", since it could not go back under its name without the risk of replacing a newer file there.";
    ShowError("Source file kept", text);
    return false;
}

}  // namespace borvik
