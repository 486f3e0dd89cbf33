#include "store/AddedFileNames.h"

#include <gtest/gtest.h>

using namespace borvik;

namespace {

struct NameCase {
    const char* path;
    const char* chosen;   // through the add-several action
    const char* dropped;  // dropped onto the window
};

const NameCase kCases[] = {
    {"/home/u/x.pdf.bak.pdf", "x.pdf.bak", "x.bak.pdf"},
    {"/home/u/report.pdf", "report", "report"},
    {"/home/u/notes", "notes", "notes"},
    {"/home/u/.bashrc", "", ""},
    {"/home/u/.config.txt", ".config", ".config"},
    {"/home/u/trailing.", "trailing", "trailing"},
    // The extension's first occurrence, letters compared with their case.
    {"/home/u/A.TXT.txt", "A.TXT", "A.TXT"},
    {"/home/u/a.txt.TXT", "a.txt", "a.txt"},
    {"/home/u/a.b.c", "a.b", "a.b"},
    // A "." in a directory name is not the file's.
    {"/home/u.v/plain", "plain", "plain"},
    {"/home/u/it's a.doc", "it's a", "it's a"},
};

}  // namespace

TEST(AddedFileNames, EachWayOfAddingSeveralFilesNamesThemByItsOwnRule)
{
    for (const NameCase& c : kCases) {
        EXPECT_EQ(NameWithoutLastExtension(c.path), c.chosen) << c.path;
        EXPECT_EQ(NameWithoutFirstExtensionMatch(c.path), c.dropped) << c.path;
    }
}
