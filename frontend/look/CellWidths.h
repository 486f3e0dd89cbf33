#pragma once

#include <QString>

class QFont;
class QWidget;

namespace borvik {

// Widths our lists and grids need in the font in use. The pixel widths they
// start from suit one font; a larger font or a longer date format must not cut
// a caption or a date.

// A date-time text as wide as the user's format makes them: two-digit day and
// month, an evening hour (PM where the clock has twelve hours).
[[nodiscard]] QString WideDateText();
// The width a cell of `view` needs to show `text` in `font` uncut: the text and
// the margins the item view keeps on either side of it, with a little room.
[[nodiscard]] int CellWidthFor(const QWidget& view, const QFont& font, const QString& text);

}  // namespace borvik
