/*
 * Finds documents whose name or description matches a typed text and makes each match's texts for
 * the grid. SearchDocuments binds the pattern, copies every row into SearchRow values and converts
 * each stored date once, so a bad date stops the search. qrySearchCalcFields later turns a row
 * into texts limited by ShortenLongText and FirstBytes, whose cuts never split a UTF-8 character.
 */
#include "store/DocumentSearch.h"

#include "store/Database.h"
#include "store/DialogEntries.h"

namespace borvik {

// The one named parameter ss appears in both conditions, so a single SetParam binds it for the
// name and the description alike.
const char* const kSearchSQL =
    "select * from document\n"
    "where\n"
    "name like :ss\n"
    "or\n"
    "description like :ss\n"
    "order by name";

namespace {

constexpr std::size_t kLongTextBytes = 255;
constexpr const char* kCutMark = "...";
constexpr std::size_t kCutMarkBytes = 3;
constexpr std::size_t kShortTextBytes = 20;

bool IsContinuationByte(char c)
{
    // Continuation bytes have the bit pattern 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::optional<std::string> TextOrNothing(const SqlValue& value)
{
    // A NULL value stays apart from a stored empty text here; value_or turns both into the empty
    // text only when the grid's texts are made.
    if (value.IsNull())
        return std::nullopt;
    return value.AsString();
}

std::string DateText(const std::optional<std::string>& stored)
{
    return stored ? FirstBytes(FormatDateFromString(*stored), kShortTextBytes) : std::string();
}

}  // namespace

std::string SearchPattern(const std::string& text)
{
    return "%" + TrimEntry(text) + "%";
}

std::string FirstBytes(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[cut] is in range because the text is longer than maxBytes. Example with maxBytes 4 and
    // "abcé" followed by more: é is C3 A9 at bytes 3 and 4, text[4] is A9, so cut steps back to 3,
    // text[3] is C3, and the answer is "abc".
    std::size_t cut = maxBytes;
    // Back off to the first byte of the character that the cut would split;
    // a character has at most three bytes after its first one.
    for (std::size_t back = 0; back < 3 && cut > 0 && IsContinuationByte(text[cut]); ++back)
        --cut;
    // A fourth continuation byte in a row, or one still at position 0, leaves no first byte within
    // reach of the back-off.
    if (IsContinuationByte(text[cut]))
        cut = maxBytes;  // not UTF-8 here: cut at the byte limit
    return text.substr(0, cut);
}

std::string ShortenLongText(const std::string& text)
{
    if (text.size() <= kLongTextBytes)
        return text;
    return FirstBytes(text, kLongTextBytes - kCutMarkBytes) + kCutMark;
}

std::vector<SearchRow> SearchDocuments(SqliteConnection& Conn, const std::string& text)
{
    TKXSQLQuery qrySearch(Conn, kSearchSQL, "qrySearch");
    qrySearch.SetParam("ss", SearchPattern(text));
    qrySearch.Open();

    const std::size_t id = FieldIndex2(qrySearch, "ID"), folder = FieldIndex2(qrySearch, "FOLDER_ID"),
                      name = FieldIndex2(qrySearch, "NAME"), description = FieldIndex2(qrySearch, "DESCRIPTION"),
                      added = FieldIndex2(qrySearch, "DATE_ADDED"), changed = FieldIndex2(qrySearch, "DATE_CHANGED"),
                      type = FieldIndex2(qrySearch, "TYPE");

    std::vector<SearchRow> rows;
    rows.reserve(qrySearch.RecordCount());
    for (qrySearch.First(); !qrySearch.Eof(); qrySearch.Next()) {
        SearchRow row;
        row.ID = qrySearch.Field(id).AsInteger();
        row.FOLDER_ID = qrySearch.Field(folder).AsInteger();
        row.NAME = TextOrNothing(qrySearch.Field(name));
        row.DESCRIPTION = TextOrNothing(qrySearch.Field(description));
        row.DATE_ADDED = TextOrNothing(qrySearch.Field(added));
        row.DATE_CHANGED = TextOrNothing(qrySearch.Field(changed));
        row.TYPE = TextOrNothing(qrySearch.Field(type));
        // The converted value is dropped: the call is made only for the error it raises, and the
        // row keeps the stored text.
        for (const auto* date : {&row.DATE_ADDED, &row.DATE_CHANGED})
            if (*date)
                (void)DateTimeFromString(**date);
        rows.push_back(std::move(row));
    }
    return rows;
}

SearchFields qrySearchCalcFields(const SearchRow& row)
{
    SearchFields fields;
    fields.NAME_short = ShortenLongText(row.NAME.value_or(""));
    fields.DESCRIPTION_short = ShortenLongText(row.DESCRIPTION.value_or(""));
    fields.DATE_ADDED_short = DateText(row.DATE_ADDED);
    fields.DATE_CHANGED_short = DateText(row.DATE_CHANGED);
    fields.TYPE_short = FirstBytes(row.TYPE.value_or(""), kShortTextBytes);
    return fields;
}

}  // namespace borvik
