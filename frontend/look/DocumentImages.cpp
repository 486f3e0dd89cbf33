/*
 * Builds the small 16 by 16 document icons. Sheet draws the common page, and two variants paint a
 * badge over its lower left corner. SmallDocumentImages returns the icons in the fixed index order
 * that callers rely on, and the folder icon comes from the application style.
 */
#include "frontend/look/DocumentImages.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace borvik {

namespace {

constexpr int kSize = 16;

// A sheet of paper with a folded corner, in the given colours.
QPixmap Sheet(const QColor& paper, const QColor& edge)
{
    QPixmap image(kSize, kSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The x.5 coordinates put one-pixel lines on pixel centres, so they stay sharp under
    // antialiasing.
    outline.moveTo(3.5, 1.5);
    outline.lineTo(9.5, 1.5);
    outline.lineTo(13.5, 5.5);
    outline.lineTo(13.5, 14.5);
    outline.lineTo(3.5, 14.5);
    outline.closeSubpath();
    painter.setPen(edge);
    painter.setBrush(paper);
    painter.drawPath(outline);
    painter.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 5.5));
    painter.drawLine(QPointF(9.5, 5.5), QPointF(13.5, 5.5));
    // With y at 8, 10 and 12, the loop draws three text lines on the page.
    for (int y = 8; y <= 12; y += 2)
        painter.drawLine(QPointF(5.5, y + 0.5), QPointF(11.5, y + 0.5));
    return image;
}

QIcon Document()
{
    return QIcon(Sheet(Qt::white, QColor(80, 80, 80)));
}

QIcon LinkedDocument()
{
    QPixmap image = Sheet(QColor(235, 240, 255), QColor(0, 0, 128));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A small arrow in the lower left corner: the file lies elsewhere.
    painter.setPen(QPen(QColor(0, 0, 128), 1.5));
    painter.setBrush(Qt::white);
    // The white-filled square hides the page lines beneath it so the arrow stands clear.
    painter.drawRect(QRectF(0.5, 8.5, 7, 7));
    painter.drawLine(QPointF(2.5, 13.5), QPointF(5.5, 10.5));
    painter.drawLine(QPointF(3.5, 10.5), QPointF(5.5, 10.5));
    painter.drawLine(QPointF(5.5, 10.5), QPointF(5.5, 12.5));
    return QIcon(image);
}

QIcon HistoryVersion()
{
    QPixmap image = Sheet(QColor(240, 248, 248), QColor(0, 128, 128));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A clock face: an earlier state of the document.
    painter.setPen(QPen(QColor(0, 100, 100), 1.2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(0.5, 7.5, 8, 8));
    painter.drawLine(QPointF(4.5, 11.5), QPointF(4.5, 9));
    painter.drawLine(QPointF(4.5, 11.5), QPointF(6.5, 11.5));
    return QIcon(image);
}

}  // namespace

std::vector<QIcon> SmallDocumentImages()
{
    const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    // The position in this vector is the image index, so the order must not change.
    return {Document(), folder, LinkedDocument(), HistoryVersion()};
}

}  // namespace borvik
