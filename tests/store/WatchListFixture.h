#pragma once

// What the watch-list tests share: a cabinet whose clocks the test moves on,
// readers of the WATCHLIST rows and of a stored document, and the ways a user
// or an editor changes a working copy.

#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "platform/MonotonicClock.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/FileTransforms.h"
#include "store/WatchList.h"
#include "store/WatchReview.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace borvik::test {

constexpr UnixSeconds kEdited = 1710000000;  // a working copy's time after the user saved it

inline std::string Text(const std::string& sql)
{
    return GetStringField(Shared().Connection, sql);
}

inline std::int32_t Number(const std::string& sql)
{
    return GetIntegerField(Shared().Connection, sql);
}

// The rows of WATCHLIST as "id|path", in table order.
inline std::vector<std::string> WatchRows()
{
    TKXSQLQuery query(Shared().Connection, "select file_id, file_name from watchlist", "rows");
    query.Open();
    std::vector<std::string> rows;
    for (; !query.Eof(); query.Next())
        rows.push_back(query.Field(0).AsString() + "|" + query.Field(1).AsString());
    return rows;
}

inline std::string Row(std::int32_t id, const std::string& path)
{
    return std::to_string(id) + "|" + path;
}

// The paths of the entries that await a decision, in list order: not those
// whose question was answered, which stay only to catch a new save.
inline std::vector<std::string> Awaiting(const TWatchList& list)
{
    std::vector<std::string> paths;
    for (const TWatchedFile& entry : list.WatchedFiles)
        if (!entry.Answered)
            paths.push_back(entry.FFileName);
    return paths;
}

// A cabinet whose clock the test moves on, so that two openings of one
// document get working copies of their own.
class WatchCabinet {
public:
    WatchCabinet()
    {
        SetClockForTesting([this] { return now_; });
        SetMonotonicClockForTesting([this] { return monotonic_; });
    }
    ~WatchCabinet() { SetMonotonicClockForTesting({}); }
    WatchCabinet(const WatchCabinet&) = delete;
    WatchCabinet& operator=(const WatchCabinet&) = delete;

    // A compressed, encrypted document with history in folder 1, body "first content".
    std::int32_t AddKept(const std::string& name = "Tax 'draft'")
    {
        const std::string source = cab_.Outside(name + ".txt");
        (void)ForceDirectories(cab_.Outside(""));
        WriteBytes(source, ToBytes("first content"));
        const std::int32_t id = AddDocument(1, name, source, 0, true, true, true, false);
        EXPECT_GT(id, 0);
        return id;
    }

    // A linked document whose file lies at `path`.
    std::int32_t AddLink(const std::string& path)
    {
        WriteBytes(path, ToBytes("linked content"));
        const std::int32_t id = AddDocument(1, "Linked", path, 0, false, false, false, true);
        EXPECT_GT(id, 0);
        return id;
    }

    // Opens the document as the open action does; answers the watched path.
    std::string Open(TWatchList& list, std::int32_t id)
    {
        now_ += 1;
        const std::string path = FileIsLink(id) ? Text("select original_name from document where id=" +
                                                       std::to_string(id))
                                                : GetTempFile(id, 0);
        list.WatchFile(id, path);
        EXPECT_EQ(list.AddFile(id, path), "");
        return path;
    }

    // Opens the document as the open action does, its working copy written at
    // `copyTime`; answers the copy now watched.
    std::string OpenCopyWrittenAt(TWatchList& list, std::int32_t id, UnixSeconds copyTime)
    {
        now_ = copyTime;
        const std::string path = GetTempFile(id, 0);
        EXPECT_TRUE(SetFileModificationTime(path, copyTime));
        list.WatchFile(id, path);
        EXPECT_EQ(list.AddFile(id, path), "");
        return path;
    }

    // Time passes: what happens next happens a minute later.
    void Later()
    {
        now_ += 60;
        monotonic_ += std::chrono::seconds(60);
    }
    // The system clock is set back by a day; time itself goes on.
    void ClockSetBack() { now_ -= 86400; }
    // What happens next happens at `time`.
    void SetTime(UnixSeconds time) { now_ = time; }

    DocumentCabinet& Cab() { return cab_; }
    ScriptedUserInterface& Ui() { return cab_.Ui(); }

private:
    DocumentCabinet cab_;
    UnixSeconds now_ = DocumentCabinet::kClock;
    MonotonicTime monotonic_ {};
};

// The user edits a working copy: new content and a new modification time.
inline void Edit(const std::string& path, const std::string& content)
{
    WriteBytes(path, ToBytes(content));
    ASSERT_TRUE(SetFileModificationTime(path, kEdited));
}

// The editor saves the copy again, written beside it and renamed over it as
// editors save, the first time storing shows its progress window. Answers
// whether that happened.
inline std::shared_ptr<bool> SaveAgainWhileStored(WatchCabinet& wc, const std::string& copy, const std::string& content)
{
    auto saved = std::make_shared<bool>(false);
    wc.Ui().ObserveCalls([saved, copy, content](const std::string& line) {
        if (*saved || line.rfind("ShowProgress(", 0) != 0)
            return;
        *saved = true;
        WriteBytes(copy + ".saving", ToBytes(content));
        ASSERT_TRUE(RenameFile(copy + ".saving", copy));
        ASSERT_TRUE(SetFileModificationTime(copy, kEdited + 60));
    });
    return saved;
}

// What the encrypted, compressed document holds now, decoded beside the
// cabinet (a working copy made now could take the name of a watched one).
inline std::string Content(std::int32_t id)
{
    const std::string path = Shared().FilesDir + "content-check";
    ExtractFileFromCabinet(GetCabinetFileName(id, 0), path);
    EXPECT_TRUE(DecompressFile(path));
    EXPECT_TRUE(DecryptFile(ENCRYPTION_KEY, path));
    const Bytes bytes = ReadBytes(path);
    (void)DeleteFileIfExists(path);
    return std::string(bytes.begin(), bytes.end());
}

// A path of more than 255 characters below `base`, its directories made.
inline std::string LongPath(const std::string& base, const std::string& name)
{
    std::string dir = base;
    for (int i = 0; i < 5; ++i)
        dir += std::string(60, static_cast<char>('a' + i)) + "/";
    EXPECT_TRUE(ForceDirectories(dir));
    return dir + name;
}

// The decisions of the rows, one letter each: U update, D discard, - none.
inline std::string Decisions(const std::vector<TWatchedRow>& rows)
{
    std::string marks;
    for (const TWatchedRow& row : rows)
        marks += row.Save ? 'U' : row.Discard ? 'D' : '-';
    return marks;
}

// How an editor saves a copy: a new file renamed over the name, or the file
// written over where it is.
struct SavePattern {
    const char* what;
    void (*save)(const std::string& path, const std::string& content);
};

inline const SavePattern kSavePatterns[] = {
    {"an editor's save (a new file renamed over the name)",
     [](const std::string& path, const std::string& content) {
         WriteBytes(path + ".saving", ToBytes(content));
         ASSERT_TRUE(RenameFile(path + ".saving", path));
     }},
    {"a save in place", [](const std::string& path, const std::string& content) { WriteBytes(path, ToBytes(content)); }},
};

}  // namespace borvik::test
