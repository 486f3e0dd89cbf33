/*
 * Draws the about window's product picture and the chain-link sign with QPainter into fresh
 * pixmaps. The two helpers draw into whatever coordinate system the caller's painter has set up,
 * so ProductPicture can draw everything on its fixed canvas. The helpers leave their pen and brush
 * set on the painter, so each caller sets its own before its next drawing.
 */
#include "frontend/look/DialogPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace borvik {

namespace {

const QColor kSteelLight(0xB7, 0xC6, 0xD6);
const QColor kSteelDark(0x6E, 0x83, 0x9C);
const QColor kOutline(0x3A, 0x4A, 0x5E);
const QColor kNavy(0x00, 0x00, 0x80);

// Every part is placed at a fixed offset from the front's top, so the front must be at least 52
// units tall. For example, the handle ends at top + 42 + 10.
void DrawDrawer(QPainter& painter, const QRectF& front)
{
    QLinearGradient shade(front.topLeft(), front.bottomLeft());
    shade.setColorAt(0, kSteelLight);
    shade.setColorAt(1, kSteelDark.lighter(115));
    painter.setPen(QPen(kOutline, 1.5));
    painter.setBrush(shade);
    painter.drawRoundedRect(front, 4, 4);

    // The label slot, with a card that names the drawer.
    const QRectF slot(front.center().x() - 28, front.top() + 12, 56, 20);
    painter.setBrush(QColor(0xF7, 0xF4, 0xEA));
    painter.drawRect(slot);
    painter.setPen(QPen(kNavy.lighter(170), 1.2));
    painter.drawLine(QPointF(slot.left() + 8, slot.center().y() - 3), QPointF(slot.right() - 8, slot.center().y() - 3));
    painter.drawLine(QPointF(slot.left() + 8, slot.center().y() + 4), QPointF(slot.right() - 20, slot.center().y() + 4));

    // The handle.
    const QRectF handle(front.center().x() - 22, front.top() + 42, 44, 10);
    painter.setPen(QPen(kOutline, 1.5));
    painter.setBrush(QColor(0xE4, 0xE8, 0xEE));
    painter.drawRoundedRect(handle, 5, 5);
}

// The path runs along the top edge, rises to a tab 12 units above body.top() and comes back down.
// The tab is 52 units wide at its base and 40 at its top. With tabOffset 10, the tab's base spans
// left + 10 to left + 62. The tab lies outside `body`, so the caller leaves room for it above.
void DrawFolder(QPainter& painter, const QRectF& body, const QColor& colour, qreal tabOffset)
{
    QPainterPath folder;
    folder.moveTo(body.left(), body.top());
    folder.lineTo(body.left() + tabOffset, body.top());
    folder.lineTo(body.left() + tabOffset + 6, body.top() - 12);
    folder.lineTo(body.left() + tabOffset + 46, body.top() - 12);
    folder.lineTo(body.left() + tabOffset + 52, body.top());
    folder.lineTo(body.right(), body.top());
    folder.lineTo(body.right(), body.bottom());
    folder.lineTo(body.left(), body.bottom());
    folder.closeSubpath();
    painter.setPen(QPen(colour.darker(160), 1.2));
    painter.setBrush(colour);
    painter.drawPath(folder);
}

}  // namespace

QPixmap ProductPicture(const QSize& size)
{
    // Drawn on a fixed canvas and scaled, so the picture keeps its proportions at any size.
    const QSizeF canvas(380, 406);
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The factors are set per axis. For example, a 760 by 812 pixmap gives 2 in both directions,
    // and every coordinate below is in canvas units.
    painter.scale(size.width() / canvas.width(), size.height() / canvas.height());

    QLinearGradient sky(0, 0, 0, canvas.height());
    sky.setColorAt(0, QColor(0xC9, 0xDD, 0xF0));
    sky.setColorAt(0.7, QColor(0xEE, 0xF4, 0xFA));
    sky.setColorAt(1, Qt::white);
    painter.fillRect(QRectF(QPointF(0, 0), canvas), sky);

    // Shadow on the floor.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x90, 0xA0, 0xB4, 110));
    painter.drawEllipse(QRectF(96, 286, 200, 24));

    // The cabinet's body.
    const QRectF body(110, 40, 160, 256);
    QLinearGradient side(body.topLeft(), body.topRight());
    side.setColorAt(0, kSteelDark);
    side.setColorAt(0.5, kSteelLight);
    side.setColorAt(1, kSteelDark);
    painter.setPen(QPen(kOutline, 2));
    painter.setBrush(side);
    painter.drawRoundedRect(body, 6, 6);

    // Three drawers; the top one stands open with folders in it.
    const qreal drawerHeight = 72;
    // The loop starts at 1 because drawer 0's slot is taken by the open drawer. With body.top()
    // 40, the fronts begin at 134 and 214 and end 72 units lower, at 206 and 286, inside the
    // body's bottom at 296.
    for (int i = 1; i < 3; ++i)
        DrawDrawer(painter, QRectF(body.left() + 10, body.top() + 14 + i * (drawerHeight + 8), body.width() - 20,
                                   drawerHeight));
    // The open drawer is 8 units wider than the body and sticks out 4 on each side. The folders
    // are drawn back to front, each over the last. The drawer front comes after them, so it covers
    // their lower parts and leaves only their tops and tabs showing.
    const QRectF open(body.left() - 4, body.top() + 22, body.width() + 8, drawerHeight - 8);
    DrawFolder(painter, QRectF(open.left() + 14, open.top() - 26, open.width() - 28, 40), QColor(0xE8, 0xB9, 0x4A), 10);
    DrawFolder(painter, QRectF(open.left() + 18, open.top() - 16, open.width() - 36, 34), QColor(0x6F, 0xA8, 0xDC), 58);
    DrawFolder(painter, QRectF(open.left() + 22, open.top() - 6, open.width() - 44, 30), QColor(0x8B, 0xC3, 0x4A), 92);
    DrawDrawer(painter, open);

    // The pale band that carries the name and the notices.
    QLinearGradient band(0, 318, 0, canvas.height());
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt(0.25, QColor(255, 255, 255, 220));
    band.setColorAt(1, QColor(255, 255, 255, 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRect(QRectF(0, 318, canvas.width(), canvas.height() - 318));
    return picture;
}

// Drawing happens on a 16-unit grid scaled to `side`, for example a factor of 2 for 32. The origin
// moves to the grid's centre and turns -45 degrees, so the two rings lie on a diagonal. They
// overlap 2.8 units, from x -1.4 to 1.4, which makes them read as a link.
QPixmap LinkSign(int side)
{
    QPixmap sign(side, side);
    // The pixmap is filled transparent so only the rings show over whatever lies behind the sign.
    sign.fill(Qt::transparent);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    painter.translate(8, 8);
    painter.rotate(-45);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x20, 0x3A, 0x70), 1.8));
    painter.drawRoundedRect(QRectF(-7, -2.6, 8.4, 5.2), 2.6, 2.6);
    painter.setPen(QPen(QColor(0x3C, 0x78, 0xC8), 1.8));
    painter.drawRoundedRect(QRectF(-1.4, -2.6, 8.4, 5.2), 2.6, 2.6);
    return sign;
}

}  // namespace borvik
