#include "frontend/look/CellWidths.h"

#include "platform/LocalTime.h"

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace borvik {

namespace {

// Room between a cell's text and the next column, beyond the style's own margins.
constexpr int kTextSlack = 4;

}  // namespace

QString WideDateText()
{
    return QString::fromStdString(FormatDateTimeForUser(EncodeDateTime(2028, 12, 28, 20, 58, 58)));
}

int CellWidthFor(const QWidget& view, const QFont& font, const QString& text)
{
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return QFontMetrics(font).horizontalAdvance(text) + 2 * margin + kTextSlack;
}

}  // namespace borvik
