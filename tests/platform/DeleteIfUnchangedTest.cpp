#include "platform/DeleteIfUnchanged.h"

#include "platform/FileUtils.h"
#include "tests/platform/DeletionResultName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace borvik;
using borvik::test::Name;
using borvik::test::ReadTextFile;
using borvik::test::WriteTextFile;

namespace {

using Result = DeletionOutcome::Result;

// What someone else does to the file: after its state was taken (`before`),
// or between the first look at it and its move aside (`meanwhile`).
struct Case {
    const char* name;
    std::function<void(const std::string& path)> before;
    std::function<void(const std::string& path)> meanwhile;
    Result result;
    std::optional<std::string> left;  // the content under the path afterwards; none when it is gone
};

void SaveInPlace(const std::string& path)
{
    WriteTextFile(path, "the editor's newer text, longer than before");
}

void ReplaceByRename(const std::string& path)
{
    WriteTextFile(path + ".new", "the editor's newer text, longer than before");
    ASSERT_TRUE(RenameFile(path + ".new", path));
}

const Case kCases[] = {
    {"left alone", {}, {}, Result::Deleted, std::nullopt},
    {"gone already", [](const std::string& p) { ASSERT_TRUE(DeleteFileIfExists(p)); }, {}, Result::Deleted,
     std::nullopt},
    {"saved again in place", SaveInPlace, {}, Result::Changed, "the editor's newer text, longer than before"},
    {"replaced by rename", ReplaceByRename, {}, Result::Changed, "the editor's newer text, longer than before"},
    {"saved again in place after the look", {}, SaveInPlace, Result::Changed,
     "the editor's newer text, longer than before"},
    {"replaced by rename after the look", {}, ReplaceByRename, Result::Changed,
     "the editor's newer text, longer than before"},
};

// Names in the directory, hidden ones included, other than the ones given.
std::vector<std::string> Others(const std::string& dir, const std::vector<std::string>& known)
{
    std::vector<std::string> others;
    for (const std::string& name : ListFilesByMask(dir, "*"))
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    return others;
}

}  // namespace

// The file goes only while it is exactly the one whose state was taken; a
// file saved or replaced after that, before or while it is being deleted,
// stays under its name with its new content, and nothing is left beside it.
TEST(DeleteIfUnchanged, DeletesOnlyTheFileAsItWasAndKeepsAChangedOne)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / "letter.txt";
        WriteTextFile(path, "as it was stored");
        const std::optional<FileState> stored = FileStateOf(path);
        ASSERT_TRUE(stored);
        if (c.before)
            c.before(path);
        int looks = 0;
        const DeletionOutcome outcome = DeleteIfUnchanged(path, *stored, [&] {
            ++looks;
            if (c.meanwhile)
                c.meanwhile(path);
        });
        EXPECT_STREQ(Name(outcome.result), Name(c.result));
        if (c.left) {
            EXPECT_EQ(outcome.keptAs, path);
            EXPECT_EQ(PathExists(path) ? ReadTextFile(path) : "(gone)", *c.left);
        } else {
            EXPECT_FALSE(PathExists(path));
        }
        EXPECT_EQ(Others(dir.Path(), {"letter.txt"}), std::vector<std::string> {});
        EXPECT_LE(looks, 1);
    }
}

// A link is deleted as a link: the file it names stays.
TEST(DeleteIfUnchanged, ALinkGoesAndTheFileItNamesStays)
{
    test::TempDir dir;
    WriteTextFile(dir / "real.txt", "the real file");
    ASSERT_EQ(::symlink("real.txt", (dir / "link.txt").c_str()), 0);
    const std::optional<FileState> stored = FileStateOf(dir / "link.txt");
    ASSERT_TRUE(stored);
    EXPECT_STREQ(Name(DeleteIfUnchanged(dir / "link.txt", *stored).result), Name(Result::Deleted));
    EXPECT_FALSE(PathExists(dir / "link.txt"));
    EXPECT_EQ(ReadTextFile(dir / "real.txt"), "the real file");
    EXPECT_EQ(Others(dir.Path(), {"real.txt"}), std::vector<std::string> {});
}
