/*
 * Tests the document search and the text helpers its result rows use. ShortenLongText cuts text
 * longer than 255 bytes to at most 252 bytes of whole UTF-8 characters plus "...". FirstBytes
 * keeps at most n bytes without splitting a character. SearchPattern trims the ends and wraps the
 * text in %. SearchDocuments runs on a fresh TestCabinet database to check that the text is bound
 * as a parameter, how LIKE folds case and treats wildcards, the order by name, and the fields
 * qrySearchCalcFields derives from a row.
 */
#include "store/Database.h"
#include "store/DocumentSearch.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// Appends `piece` `times` times, so a count of zero gives an empty string.
std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// One table row for the shortening test; `what` is shown by SCOPED_TRACE so a failing case can be
// told apart.
struct ShortenCase {
    const char* what;
    std::string text;
    std::string expected;
};

// Keeps only the IDs, in result order, so tests can compare both membership and sort order.
std::vector<std::int32_t> Ids(const std::vector<SearchRow>& rows)
{
    std::vector<std::int32_t> ids;
    for (const SearchRow& row : rows)
        ids.push_back(row.ID);
    return ids;
}

// Only `name` goes through SafeString and gets quotes; `description` is spliced in raw, so callers
// pass either NULL or an already quoted literal such as 'for O''Brien'.
void AddDocument(TestCabinet& cab, int id, int folder, const std::string& name, const std::string& description)
{
    cab.Exec("insert into document (id, folder_id, name, description, type, date_added, date_changed) values (" +
             std::to_string(id) + ", " + std::to_string(folder) + ", '" + SafeString(name) + "', " + description +
             ", '.txt', '20240105093000', '20240105093000')");
}

}  // namespace

TEST(DocumentSearch, NamesAndDescriptionsAreShortenedAtWholeCharacters)
{
    const std::string e = "\xC3\xA9";              // é, two bytes
    const std::string euro = "\xE2\x82\xAC";       // €, three bytes
    const std::string grin = "\xF0\x9F\x98\x80";   // 😀, four bytes
    // Worked cuts: 150 é are 300 bytes, and 126 of them are exactly 252. With a leading "a",
    // 1+2·125=251 and one more é would need 253, so 125 stay. The same sum gives 1+3·83=250 for
    // the euro sign and 1+4·62=249 for the emoji. "a" plus 127 é is exactly 255 bytes and stays
    // whole. Stray 0x80 bytes are cut like single bytes.
    const ShortenCase cases[] = {
        {"empty", "", ""},
        {"255 plain letters whole", Repeat("a", 255), Repeat("a", 255)},
        {"256 letters cut", Repeat("a", 256), Repeat("a", 252) + "..."},
        {"300 letters cut", Repeat("a", 300), Repeat("a", 252) + "..."},
        {"two-byte characters ending on the cut", Repeat(e, 150), Repeat(e, 126) + "..."},
        {"a two-byte character across the cut", "a" + Repeat(e, 150), "a" + Repeat(e, 125) + "..."},
        {"a three-byte character across the cut", "a" + Repeat(euro, 100), "a" + Repeat(euro, 83) + "..."},
        {"a four-byte character across the cut", "a" + Repeat(grin, 70), "a" + Repeat(grin, 62) + "..."},
        {"255 bytes of two-byte characters and a letter whole", "a" + Repeat(e, 127), "a" + Repeat(e, 127)},
        {"bytes that are no UTF-8 cut at the limit", Repeat("\x80", 300), Repeat("\x80", 252) + "..."},
    };
    for (const ShortenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = ShortenLongText(c.text);
        EXPECT_EQ(shown, c.expected);
        // Every case, whatever its characters, must fit in 255 bytes.
        EXPECT_LE(shown.size(), 255u);
    }
}

TEST(DocumentSearch, ShortFieldsKeepAtMostTwentyBytesOfWholeCharacters)
{
    const std::string euro = "\xE2\x82\xAC";
    EXPECT_EQ(FirstBytes(".pdf", 20), ".pdf");
    EXPECT_EQ(FirstBytes(Repeat("x", 25), 20), Repeat("x", 20));
    // Six euro signs take 18 bytes; a seventh would end at byte 21, so it is dropped whole rather
    // than split.
    EXPECT_EQ(FirstBytes(Repeat(euro, 7), 20), Repeat(euro, 6));  // 21 bytes: the seventh would be split
    // 2+3·6 is exactly 20 bytes, so nothing is dropped.
    EXPECT_EQ(FirstBytes("ab" + Repeat(euro, 6), 20), "ab" + Repeat(euro, 6));
}

TEST(DocumentSearch, PatternDropsBlanksAndControlsAtTheEndsOnly)
{
    // An empty search gives "%%", which matches any non-NULL value.
    EXPECT_EQ(SearchPattern(""), "%%");
    EXPECT_EQ(SearchPattern("  \t report\r\n"), "%report%");
    // Only the ends are trimmed; the double blank inside is kept.
    EXPECT_EQ(SearchPattern(" tax  return "), "%tax  return%");
    EXPECT_EQ(SearchPattern("O'Brien"), "%O'Brien%");
    // A % typed by the user is not escaped, so it stays a LIKE wildcard.
    EXPECT_EQ(SearchPattern("50%"), "%50%%");
    EXPECT_EQ(SearchPattern("\xC3\xA9t\xC3\xA9"), "%\xC3\xA9t\xC3\xA9%");
}

TEST(DocumentSearch, TheTextIsBoundNeverWrittenIntoTheStatement)
{
    TestCabinet cab;
    AddDocument(cab, 1, 1, "O'Brien letter", "NULL");
    AddDocument(cab, 2, 2, "Budget", "'for O''Brien'");
    AddDocument(cab, 3, 1, "Other", "NULL");

    std::vector<std::string> sent;
    // With SQLITE_TRACE_STMT the third argument is the statement; sqlite3_sql gives its text as
    // prepared, with parameters unexpanded, so a literal :ss proves the search text was bound.
    auto record = [](unsigned, void* log, void* statement, void*) {
        static_cast<std::vector<std::string>*>(log)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    };
    sqlite3_trace_v2(cab.Conn().Handle(), SQLITE_TRACE_STMT, record, &sent);
    const auto found = SearchDocuments(cab.Conn(), "O'Brien");
    const auto injected = SearchDocuments(cab.Conn(), "x' or 1=1 or name like '");
    // Tracing is switched off before `sent` and the lambda go out of scope.
    sqlite3_trace_v2(cab.Conn().Handle(), 0, nullptr, nullptr);

    // Document 2 matches only through its description, and the results come sorted by name.
    EXPECT_EQ(Ids(found), (std::vector<std::int32_t> {2, 1}));  // "B" sorts before "O"
    // Bound as a value, the quote-laden text is just a pattern that no row contains.
    EXPECT_TRUE(injected.empty());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "select * from document\nwhere\nname like :ss\nor\ndescription like :ss\norder by name");
    // Both searches prepare the same statement text, whatever was typed.
    EXPECT_EQ(sent[1], sent[0]);
}

TEST(DocumentSearch, LikeRulesAndPlainTextOrder)
{
    TestCabinet cab;
    AddDocument(cab, 1, 1, "report 2024", "NULL");
    AddDocument(cab, 2, 1, "Annual REPORT", "NULL");
    AddDocument(cab, 3, 0, "zebra", "'Report of the zoo'");
    AddDocument(cab, 4, 2, "Budget", "'cut by 50 percent'");
    AddDocument(cab, 5, 2, "Rep_ort", "NULL");
    AddDocument(cab, 6, 2, "\xC3\x89t\xC3\xA9", "NULL");  // Été

    // LIKE folds A–Z, so "Annual REPORT" and document 3's description match. "Rep_ort" does not,
    // because its underscore is an extra character.
    EXPECT_EQ(Ids(SearchDocuments(cab.Conn(), "report")), (std::vector<std::int32_t> {2, 1, 3}));
    EXPECT_EQ(Ids(SearchDocuments(cab.Conn(), "50%")), (std::vector<std::int32_t> {4}));
    // _ matches any one character, including a literal underscore, so only the seven-character
    // "Rep_ort" fits.
    EXPECT_EQ(Ids(SearchDocuments(cab.Conn(), "rep_ort")), (std::vector<std::int32_t> {5}));
    // "r_port" lets _ stand for e or E but cannot match "Rep_ort".
    EXPECT_EQ(Ids(SearchDocuments(cab.Conn(), "r_port")), (std::vector<std::int32_t> {2, 1, 3}));
    // Only A to Z fold: é does not find É.
    EXPECT_TRUE(SearchDocuments(cab.Conn(), "\xC3\xA9t").empty());
    // All six rows have a name, so the empty search finds every one.
    EXPECT_EQ(SearchDocuments(cab.Conn(), "").size(), 6u);
}

TEST(DocumentSearch, CalculatedFieldsOfNullsAndDates)
{
    TestCabinet cab;
    // A row whose name and description are both NULL matches no pattern at all.
    cab.Exec("insert into document (id, folder_id, name, description, date_added, date_changed) values (1, 2, "
             "NULL, 'only a description', '20240105093000', NULL)");
    cab.Exec("insert into document (id, folder_id, name, description) values (2, 2, NULL, NULL)");
    // Row 2 has both fields NULL, and NULL LIKE anything is not true, so only row 1 comes back.
    const auto rows = SearchDocuments(cab.Conn(), "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ID, 1);
    EXPECT_EQ(rows[0].FOLDER_ID, 2);
    // NULL columns come out as empty strings.
    const SearchFields fields = qrySearchCalcFields(rows[0]);
    EXPECT_EQ(fields.NAME_short, "");
    EXPECT_EQ(fields.DESCRIPTION_short, "only a description");
    // The added date is formatted first and then limited to 20 bytes.
    EXPECT_EQ(fields.DATE_ADDED_short, FirstBytes(FormatDateFromString("20240105093000"), 20));
    EXPECT_FALSE(fields.DATE_ADDED_short.empty());
    EXPECT_EQ(fields.DATE_CHANGED_short, "");
    EXPECT_EQ(fields.TYPE_short, "");
}

// The stored date_added is not a valid time, so formatting it during the search throws.
TEST(DocumentSearch, AStoredDateThatIsNoTimeStopsTheSearch)
{
    TestCabinet cab;
    AddDocument(cab, 1, 1, "Fine", "NULL");
    cab.Exec("insert into document (id, folder_id, name, date_added, date_changed) values (2, 1, 'Broken', "
             "'20240230120000', '20240105093000')");
    // The empty search reaches the broken row and throws, while "Fine" filters it out before
    // formatting, so that search succeeds.
    EXPECT_THROW((void)SearchDocuments(cab.Conn(), ""), ConversionError);
    EXPECT_EQ(SearchDocuments(cab.Conn(), "Fine").size(), 1u);
}
