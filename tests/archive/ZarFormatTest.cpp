/*
 * Tests the header encoding, the digest text, the error messages and TZarFilesList. EncodeHeader
 * must give little-endian bytes and DecodeHeader must take them back into every field. The list
 * must keep each name, folder and file info together, and must refuse a bad index without changing
 * anything.
 */
#include "archive/ZarFilesList.h"
#include "archive/ZarFormat.h"

#include <gtest/gtest.h>

#include <functional>

namespace borvik {
namespace {

TEST(ZarFormat, HeaderBytesAreLittleEndianWhateverTheHost)
{
    TZarArchiveHeader header;
    header.FileType = ZARFILETYPE;
    // Each value makes its byte order visible: 0x01020304 must come out as 04 03 02 01, and -2 as
    // FE FF FF FF.
    header.MajorVersion = 0x01020304;
    header.MinorVersion = -2;
    header.MicroVersion = 7;
    header.TocLength = 0x0102030405060708;
    for (int i = 0; i < 16; ++i)
        header.TocMD5Sum[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);

    const ZarHeaderBytes bytes = EncodeHeader(header);
    const ZarHeaderBytes expected = {0x5A, 0x41, 0x52, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x00,
                                     0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xA0, 0xA1, 0xA2, 0xA3,
                                     0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
    EXPECT_EQ(bytes, expected);

    TZarArchiveHeader back = DecodeHeader(bytes.data(), bytes.size());
    EXPECT_EQ(back.FileType, header.FileType);
    EXPECT_EQ(back.MajorVersion, header.MajorVersion);
    EXPECT_EQ(back.MinorVersion, header.MinorVersion);
    EXPECT_EQ(back.MicroVersion, header.MicroVersion);
    EXPECT_EQ(back.TocLength, header.TocLength);
    EXPECT_EQ(back.TocMD5Sum, header.TocMD5Sum);
}

TEST(ZarFormat, ShortHeaderLeavesTheFieldsNotReadZero)
{
    // Six bytes: the four of the file type and two of MajorVersion, 09 00, which read as 9; every
    // field past the bytes given must stay zero.
    const std::uint8_t bytes[] = {0x5A, 0x41, 0x52, 0x00, 0x09, 0x00};
    TZarArchiveHeader header = DecodeHeader(bytes, sizeof bytes);
    EXPECT_EQ(header.FileType, ZARFILETYPE);
    EXPECT_EQ(header.MajorVersion, 9);
    EXPECT_EQ(header.MinorVersion, 0);
    EXPECT_EQ(header.TocLength, 0);
    EXPECT_EQ(header.TocMD5Sum, Md5Digest {});
}

TEST(ZarFormat, DigestTextIsLowerCaseHexFirstByteFirst)
{
    Md5Digest digest = {0x00, 0x01, 0xAB, 0xFF, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xC0, 0xD0, 0xEF};
    // Each byte gives two lowercase hex digits, first byte first, with leading zeros kept: 0x00
    // becomes 00 and 0x01 becomes 01.
    EXPECT_EQ(DigestToHex(digest), "0001abff102030405060708090c0d0ef");
}

TEST(ZarFormat, ErrorMessagesCarryTheirNumber)
{
    // The message joins code and text as ZLibError(code) text, and ListIndexError puts the index,
    // a negative one too, in its message.
    EXPECT_STREQ(ZarError(1, "corrupted table of contents").what(), "ZLibError(1) corrupted table of contents");
    EXPECT_EQ(ZarError(42, "x").Code(), 42);
    EXPECT_STREQ(ListIndexError(-3).what(), "List index (-3) out of bounds");
}

TEST(ZarFilesList, AddAnswersIndexAndUsesTheRootFolder)
{
    TZarFilesList list;
    EXPECT_EQ(list.Add("/tmp/one.txt"), 0);
    EXPECT_EQ(list.Add("/tmp/two.txt"), 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetFileName(1), "/tmp/two.txt");
    // Every file added is filed under the root folder "/", and its info starts with a compressed
    // size of 0.
    EXPECT_EQ(list.GetPath(0), "/");
    EXPECT_EQ(list.GetPath(1), "/");
    EXPECT_EQ(list.GetFileInfo(0).CompressedSize, 0);
}

TEST(ZarFilesList, DeleteMovesLaterEntriesDownTogether)
{
    TZarFilesList list;
    for (const char* name : {"a", "b", "c"})
        list.Add(name);
    // Setting info on "c" before the delete shows that its size and digest move down to index 1
    // together with its name.
    list.SetFileInfo(2, TFileInfo {77, Md5Digest {1}});
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetFileName(1), "c");
    EXPECT_EQ(list.GetFileInfo(1).CompressedSize, 77);
    EXPECT_EQ(list.GetFileInfo(1).MD5Sum[0], 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ZarFilesList, BadIndexFailsWithTheListErrorBeforeChangingAnything)
{
    TZarFilesList list;
    list.Add("only");
    // Each accessor and mutator gets an index outside the one-entry list, negative or past the
    // end.
    const std::vector<std::pair<std::int32_t, std::function<void(TZarFilesList&, std::int32_t)>>> cases = {
        {1, [](TZarFilesList& l, std::int32_t i) { (void)l.GetFileName(i); }},
        {-1, [](TZarFilesList& l, std::int32_t i) { (void)l.GetPath(i); }},
        {5, [](TZarFilesList& l, std::int32_t i) { (void)l.GetFileInfo(i); }},
        {1, [](TZarFilesList& l, std::int32_t i) { l.SetFileInfo(i, TFileInfo {}); }},
        {2, [](TZarFilesList& l, std::int32_t i) { l.Delete(i); }},
    };
    for (const auto& [index, call] : cases) {
        try {
            call(list, index);
            ADD_FAILURE() << "no error for index " << index;
        } catch (const ListIndexError& error) {
            EXPECT_EQ(std::string(error.what()), "List index (" + std::to_string(index) + ") out of bounds");
        }
        // After each refused call the list must still hold its one entry unchanged.
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetFileName(0), "only");
    }
}

}  // namespace
}  // namespace borvik
