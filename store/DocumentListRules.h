#pragma once

#include "store/DocumentRows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace borvik {

// What the document list shows for a row, decided without a window. `isVersion`
// is true for a history-version row (a child row, level 1).

enum DocumentColumn { kColumnLinked = 0, kColumnName, kColumnType, kColumnAdded, kColumnChanged, kColumnDescription };
constexpr int kDocumentColumnCount = 6;

// The column's title; its index is its identity, wherever the user drags it.
[[nodiscard]] const char* DocumentColumnTitle(int Column);
// The width a column starts with.
[[nodiscard]] int DocumentColumnDefaultWidth(int Column);

// The cell's text. Dates are the user's date-time text; Changed is empty while
// it equals Added; a description's CR LF pairs read "/ ".
[[nodiscard]] std::string DocumentColumnText(const TVTFileItem& Item, int Column);

// The row image: 3 a version, 2 a linked document, 0 any other document.
[[nodiscard]] int DocumentRowImage(const TVTFileItem& Item, bool isVersion);

// Colours are 24-bit values with blue in the high byte and red in the low byte.
constexpr std::uint32_t kColourBlack = 0x000000;
constexpr std::uint32_t kColourGrey = 0x808080;
constexpr std::uint32_t kColourNavy = 0x800000;
constexpr std::uint32_t kColourTeal = 0x808000;
constexpr std::uint32_t kColourWhite = 0xFFFFFF;

struct RowLook {
    std::uint32_t Colour = kColourBlack;
    bool Italic = false;
    bool Bold = false;
    bool operator==(const RowLook& other) const
    {
        return Colour == other.Colour && Italic == other.Italic && Bold == other.Bold;
    }
};

// The text colour and style of a row. `linkedFileExists` is asked only for a link.
[[nodiscard]] RowLook DocumentRowLook(const TVTFileItem& Item, bool isVersion, bool linkedFileExists, bool selected,
                                      bool listHasFocus);

// The lines of the details box for the one selected row.
[[nodiscard]] std::vector<std::string> DocumentDetailsLines(const TVTFileItem& Item, bool isVersion,
                                                            bool linkedFileExists);

// The five document actions and the details box after a selection change.
enum class DetailsBox { Unchanged, Hidden, Shown };
struct DocumentActionState {
    bool Open = false;
    bool Properties = false;
    bool Remove = false;
    bool Restore = false;
    bool SaveAs = false;
    DetailsBox Details = DetailsBox::Unchanged;
    bool operator==(const DocumentActionState& o) const
    {
        return Open == o.Open && Properties == o.Properties && Remove == o.Remove && Restore == o.Restore &&
               SaveAs == o.SaveAs && Details == o.Details;
    }
};
// `rowGiven`: the change names a row (false when the focus left the list or it
// was cleared). `single` is the one selected row when exactly one is selected.
[[nodiscard]] DocumentActionState DecideDocumentActions(bool rowGiven, int selectedCount, const TVTFileItem* single,
                                                        bool singleIsVersion);

}  // namespace borvik
