#pragma once

#include "platform/Sqlite.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace borvik {

// The search window's statement: names and descriptions of the whole cabinet
// that match the pattern bound to ss, ordered by the plain text order of NAME
// (every upper-case letter before every lower-case one).
extern const char* const kSearchSQL;

// The pattern bound to ss: the typed text without the blanks and control
// characters at either end, between two percent signs. Quotes, percent signs
// and underscores stay as typed; the last two act as wildcards.
[[nodiscard]] std::string SearchPattern(const std::string& text);

// At most `maxBytes` of `text`, cut back to the last whole UTF-8 character.
[[nodiscard]] std::string FirstBytes(const std::string& text, std::size_t maxBytes);
// A name or description for the grid: up to 255 bytes whole, a longer one cut
// to its first 252 bytes (whole characters) followed by "...".
[[nodiscard]] std::string ShortenLongText(const std::string& text);

// One row of the result: the document's id and folder, and the columns that
// the grid shows, nothing for a NULL value.
struct SearchRow {
    std::int32_t ID = 0;
    std::int32_t FOLDER_ID = 0;
    std::optional<std::string> NAME;
    std::optional<std::string> DESCRIPTION;
    std::optional<std::string> DATE_ADDED;
    std::optional<std::string> DATE_CHANGED;
    std::optional<std::string> TYPE;
};

// The grid's texts of one row.
struct SearchFields {
    std::string NAME_short;          // 255 bytes at most
    std::string DESCRIPTION_short;   // 255 bytes at most
    std::string DATE_ADDED_short;    // 20 bytes at most
    std::string DATE_CHANGED_short;  // 20 bytes at most
    std::string TYPE_short;          // 20 bytes at most
};

// Runs the statement with the pattern of `text` bound to ss (never written into
// the statement's text) and answers the rows in the statement's order. Every
// stored date is checked here, so that a row that reads as no valid date stops
// the search with its error rather than coming up later while it is drawn.
// Raises SqlError or ConversionError.
[[nodiscard]] std::vector<SearchRow> SearchDocuments(SqliteConnection& Conn, const std::string& text);

// The five texts of a row: a NULL value gives the empty text, dates the user's
// date and time text. Raises ConversionError for a date that is not a valid
// 14-digit time (never for a row that SearchDocuments answered).
[[nodiscard]] SearchFields qrySearchCalcFields(const SearchRow& row);

}  // namespace borvik
