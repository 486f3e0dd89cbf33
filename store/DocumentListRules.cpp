/*
 * Turns one document-list row into plain display values with no window involved: cell text, image
 * index, colour and style, details-box lines and which actions are enabled. A six-entry table
 * indexed by column number supplies titles and starting widths, and a column outside that range
 * gets an empty title or width 0. The row look and the details lines share MissingLink, so a link
 * to a missing file is greyed and warned about by one test.
 */
#include "store/DocumentListRules.h"

namespace borvik {

namespace {

struct ColumnSpec {
    const char* title;
    int width;
};
// Ordered as DocumentColumn, so each enum value indexes its own entry; Linked has a title here but
// no cell text.
constexpr ColumnSpec kColumns[kDocumentColumnCount] = {
    {"Linked", 22}, {"Name", 250}, {"Type", 50}, {"Added", 120}, {"Changed", 120}, {"Description", 300},
};

// Replaces each CR LF pair with "/ " and skips the LF, so "a\r\nb" gives "a/ b"; a lone CR or LF
// is kept.
std::string OneLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "/ ";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool MissingLink(const TVTFileItem& item, bool linkedFileExists)
{
    return item.Link && !linkedFileExists;
}

}  // namespace

const char* DocumentColumnTitle(int Column)
{
    return Column >= 0 && Column < kDocumentColumnCount ? kColumns[Column].title : "";
}

int DocumentColumnDefaultWidth(int Column)
{
    return Column >= 0 && Column < kDocumentColumnCount ? kColumns[Column].width : 0;
}

std::string DocumentColumnText(const TVTFileItem& Item, int Column)
{
    switch (Column) {
    case kColumnName: return Item.DocumentName;
    case kColumnType: return Item.FileType;
    case kColumnAdded: return FormatDateTimeForUser(Item.TimeAdded);
    // Equal times mean no change since the document was added, so the cell stays blank.
    case kColumnChanged: return Item.TimeChanged == Item.TimeAdded ? "" : FormatDateTimeForUser(Item.TimeChanged);
    case kColumnDescription: return OneLine(Item.Description);
    default: return "";
    }
}

int DocumentRowImage(const TVTFileItem& Item, bool isVersion)
{
    if (isVersion)
        return 3;
    return Item.Link ? 2 : 0;
}

RowLook DocumentRowLook(const TVTFileItem& Item, bool isVersion, bool linkedFileExists, bool selected,
                        bool listHasFocus)
{
    RowLook look;
    if (MissingLink(Item, linkedFileExists)) {
        look.Colour = kColourGrey;
        look.Italic = true;
    } else if (Item.Link) {
        look.Colour = kColourNavy;
    } else {
        look.Colour = isVersion ? kColourTeal : kColourBlack;
    }
    // Selection overrides the colour chosen above but keeps Italic, so a selected missing link is
    // bold italic.
    if (selected) {
        look.Bold = true;
        look.Colour = listHasFocus ? kColourWhite : kColourGrey;
    }
    return look;
}

std::vector<std::string> DocumentDetailsLines(const TVTFileItem& Item, bool isVersion, bool linkedFileExists)
{
    std::string first = "Type: " + Item.FileType;
    if (Item.Link)
        first += " (linked/external)";
    first += isVersion ? " saved " : " added ";
    first += FormatDateTimeForUser(Item.TimeAdded);
    if (Item.TimeChanged != Item.TimeAdded)
        first += ", last change: " + FormatDateTimeForUser(Item.TimeChanged);

    std::vector<std::string> lines {first};
    if (MissingLink(Item, linkedFileExists))
        lines.emplace_back("Warning: Original linked file is not accessible from current user account.");
    lines.emplace_back("");
    lines.push_back(Item.Description);
    return lines;
}

DocumentActionState DecideDocumentActions(bool rowGiven, int selectedCount, const TVTFileItem* single,
                                          bool singleIsVersion)
{
    DocumentActionState state;
    if (!rowGiven)
        return state;
    // With several rows selected, or a count of one but no row passed, only removal is possible,
    // and only when at least one row is selected.
    if (selectedCount != 1 || !single) {
        state.Details = DetailsBox::Hidden;
        state.Remove = selectedCount >= 1;
        return state;
    }
    state.Details = DetailsBox::Shown;
    state.Open = true;
    state.Remove = true;
    // A version row gets no properties or restore, and a link cannot be restored or saved as a
    // copy.
    state.Properties = !singleIsVersion;
    state.Restore = !singleIsVersion && !single->Link;
    state.SaveAs = !single->Link;
    return state;
}

}  // namespace borvik
