/*
 * Test helpers that cut an operation off at a chosen point in a forked child, then inspect what
 * the cabinet left on disk. RunUntilStopPoint closes the database and forks. The child counts
 * step-hook and UI-call points until it reaches the wanted one. The parent reads that point's name
 * from a pipe and reopens the database. NextStart then runs the start-up clean-up, Temporaries
 * lists leftover write files, and ExpectEveryRowNamesACompleteFile checks each document and
 * history row through StoredContent and rejects stray file names.
 */
#include "tests/store/InterruptionSupport.h"

#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "store/StepHook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace borvik::test {

namespace {

// Child exit codes; 0 is kept for a stop at the chosen point, so a finished or raising operation
// is told apart by these other values.
constexpr int kFinished = 3;
constexpr int kRaised = 4;

// Sends the point's name up the pipe and ends the child with _exit, which skips destructors,
// atexit handlers and stdio flushing, so nothing of the operation tidies up. A short or failed
// write is ignored; the parent then sees a shorter or empty name.
[[noreturn]] void StopHere(int pipe, const std::string& point)
{
    const ssize_t put = ::write(pipe, point.data(), point.size());
    (void)put;
    ::_exit(0);
}

void Reconnect(DocumentCabinet& cab)
{
    cab.Cabinet().Connect();
    cab.Exec("PRAGMA synchronous=OFF");  // as the test cabinet had it
}

}  // namespace

// Steps and UI calls share one counter. With stop 3 and an operation that announces step A, calls
// the UI with B, then announces C, the child ends at C and the parent answers "C"; UI points
// arrive as "at " plus the logged call.
std::optional<std::string> RunUntilStopPoint(DocumentCabinet& cab, int stop, const std::function<void()>& operation)
{
    int pipe[2];
    if (::pipe(pipe) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return std::nullopt;
    }
    // Nothing of the database is open across the fork.
    cab.Cabinet().Disconnect();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        try {
            Reconnect(cab);
            int reached = 0;
            auto point = [&](const std::string& name) {
                if (++reached == stop)
                    StopHere(pipe[1], name);
            };
            SetStepHookForTesting(point);
            cab.Ui().ObserveCalls([&](const std::string& line) { point("at " + line); });
            operation();
        } catch (...) {
            ::_exit(kRaised);
        }
        ::_exit(kFinished);
    }
    ::close(pipe[1]);
    std::string name;
    char buffer[512];
    // Reads until end of file, which comes when the child exits; this works only because the
    // parent closed its own write end just above. A child that finishes writes nothing, leaving
    // the name empty.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        name.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    // Retries the wait when a signal interrupts it, so status really is the child's.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Reopens in the parent whatever the child did, so the caller gets a usable cabinet back on
    // every path.
    Reconnect(cab);
    // Exit 0 comes only from StopHere and kFinished means the operation ran out of points first;
    // kRaised, any other code or death by a signal counts as a failure.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != kFinished)) {
        ADD_FAILURE() << "the operation raised or crashed before stop point " << stop;
        return std::nullopt;
    }
    if (WEXITSTATUS(status) == kFinished)
        return std::nullopt;
    return name;
}

void NextStart()
{
    // Dates the run a minute past now before running the start-up clean-up, as a later start of
    // the program would see it.
    Shared().RunStarted = std::chrono::system_clock::now() + std::chrono::minutes(1);
    CleanupTempFiles();
}

std::vector<std::string> Temporaries(DocumentCabinet& cab)
{
    // Errors walking the files directory are swallowed; a missing directory adds nothing to the
    // list taken from the temporary directory.
    std::vector<std::string> found = cab.TempFiles();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Shared().FilesDir, ignored))
        if (entry.path().filename().string().find(kSafeWriteMarker) != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

// Answers the first of contents that matches, so with two equal entries the earlier one is
// returned.
std::optional<std::string> StoredContent(const std::string& path, bool encrypted, bool compressed,
                                         const std::vector<std::string>& contents)
{
    if (!FileExists(path))
        return std::nullopt;
    Bytes stored = ReadBytes(path);
    // A compressed file must parse as a container of exactly one entry; a parse error or any other
    // count means the file is not whole.
    if (compressed) {
        try {
            const std::vector<ContainerEntry> entries = ParseContainer(stored);
            if (entries.size() != 1)
                return std::nullopt;
            stored = entries[0].Content;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    for (const std::string& content : contents) {
        const Bytes plain = ToBytes(content);
        // Encrypted files are compared against the reference encryption under the cabinet's fixed
        // pass phrase rather than decrypted, so a match needs byte-for-byte equal output.
        if (stored == (encrypted ? ReferenceEncrypt(DocumentCabinet::kPassPhrase, plain) : plain))
            return content;
    }
    return std::nullopt;
}

void ExpectEveryRowNamesACompleteFile(DocumentCabinet& cab, const std::vector<std::string>& contents,
                                      const std::string& what)
{
    SqliteConnection& conn = cab.Cabinet().Conn();
    SqliteQuery documents(conn, "select id, folder_id, encrypted, compressed from document where link=0");
    documents.Open();
    for (; !documents.Eof(); documents.Next()) {
        // A body file is named by the document id inside its folder's directory.
        const std::string body = cab.InFolder(documents.Field(1).AsInteger(), documents.Field(0).AsString());
        EXPECT_TRUE(StoredContent(body, documents.Field(2).AsBoolean(), documents.Field(3).AsBoolean(), contents))
            << what << ": the body " << body << " is not whole";
    }
    SqliteQuery versions(conn,
                         "select h.doc_id, h.version_id, h.encrypted, h.compressed, d.folder_id from document_history h "
                         "join document d on d.id = h.doc_id where d.link=0");
    versions.Open();
    for (; !versions.Eof(); versions.Next()) {
        // A version file is named id dot version: document 12, version 3 gives "12.3".
        const std::string file = cab.InFolder(versions.Field(4).AsInteger(),
                                              versions.Field(0).AsString() + "." + versions.Field(1).AsString());
        EXPECT_TRUE(StoredContent(file, versions.Field(2).AsBoolean(), versions.Field(3).AsBoolean(), contents))
            << what << ": the version " << file << " is not whole";
    }
    // A history row whose document is gone names a file that none of the checks above reaches.
    EXPECT_EQ(GetIntegerField(conn, "select count(*) from document_history where doc_id not in (select id from document)"),
              0)
        << what << ": a version row outlived its document";

    // Matches "12" or "12.3" but not "12.tmp" or "12.3.4", so leftovers of cut-off writes fail
    // here.
    const std::regex cabinetName("[0-9]+(\\.[0-9]+)?");
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Shared().FilesDir, ignored)) {
        // Only folder directories are checked; plain files at the top level and the watch
        // directory are skipped.
        if (!entry.is_directory() || entry.path().filename() == "watchdir")
            continue;
        for (const std::string& name : ListFilesByMask(entry.path().string(), "*"))
            EXPECT_TRUE(std::regex_match(name, cabinetName)) << what << ": " << entry.path().string() << "/" << name;
    }
}

}  // namespace borvik::test
