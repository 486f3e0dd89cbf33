/*
 * Makes the icons of the main window's actions. ActionIcon takes the desktop theme's standard icon
 * when ThemeName maps the picture to a name the theme holds; otherwise OwnActionIcon paints Draw's
 * picture into pixmaps of several sizes. Draw builds each picture from small painters such as
 * Page, Folder, Badge, Pencil and Arrow, all working in the 32 by 32 canvas units set by the
 * painter's scale. Page and Folder still use the theme's document and folder through ThemePicture
 * where it has them, so an own picture can carry theme artwork under its badge, pencil or arrow.
 */
#include "frontend/look/ActionPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// Every picture is drawn on a 32 by 32 canvas and scaled to the size asked
// for; the disabled look is left to the style, which greys the normal picture.

namespace borvik {

namespace {

// Colours shared by the drawn pictures; kOutline is also the default pen colour of Outline.
const QColor kOutline(0x4A, 0x55, 0x63);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kPaperShade(0xE3, 0xE8, 0xEE);
const QColor kText(0x9A, 0xA8, 0xB8);
const QColor kFolder(0xF2, 0xC2, 0x4F);
const QColor kFolderBack(0xD9, 0xA3, 0x2E);
const QColor kFolderLine(0x9C, 0x6E, 0x12);
const QColor kGreen(0x2E, 0x9D, 0x44);
const QColor kRed(0xD0, 0x34, 0x2C);
const QColor kBlue(0x2F, 0x6D, 0xC4);
const QColor kSteel(0x6B, 0x7B, 0x8C);

// Round joins and caps keep thick strokes and path corners from ending square or spiking; the
// width is in canvas units and scales with the picture, so 1.2 becomes 0.6 pixels at side 16.
QPen Outline(const QColor& colour = kOutline, qreal width = 1.2)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Paints the theme's icon `name` into the square centred on r (canvas
// coordinates) at the device's own size, so that it stays sharp; false when
// the theme has no such icon.
bool ThemePicture(QPainter& p, const char* name, const QRectF& r)
{
    const QString icon = QString::fromLatin1(name);
    if (!QIcon::hasThemeIcon(icon))
        return false;
    // The larger side makes a square so the theme icon keeps its shape: r of 18 by 25 at (4,2)
    // gives a 25 square running from x -0.5 to 24.5.
    const qreal side = std::max(r.width(), r.height());
    const QRectF square(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    // mapRect applies the painter's scale, so that 25-unit square becomes 50 device pixels at side
    // 64; with the transform reset, the icon paints at that pixel size instead of small and scaled
    // up, and save and restore give the caller back its scale for the strokes drawn after.
    const QRect onDevice = p.transform().mapRect(square).toAlignedRect();
    p.save();
    p.resetTransform();
    QIcon::fromTheme(icon).paint(&p, onDevice);
    p.restore();
    return true;
}

// A sheet with a folded top right corner and a few lines of text: the
// theme's plain document where it has one, so that our pictures sit well
// beside its icons.
void Page(QPainter& p, const QRectF& r)
{
    if (ThemePicture(p, "text-x-generic", r))
        return;
    // The fold is 32% of the width: 5.76 for a width of 18.
    const qreal fold = r.width() * 0.32;
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(Outline());
    p.setBrush(kPaper);
    p.drawPath(sheet);

    // The fold triangle reuses the outline pen still set from the sheet.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(kPaperShade);
    p.drawPath(corner);

    p.setPen(Outline(kText, 1.3));
    const qreal left = r.left() + 3;
    // Text lines start 3 below the fold and step 3.5 while more than 2 above the bottom; a line
    // whose whole part is a multiple of 3 is shorter. For top 2 and fold 5.76 the lines sit at
    // 10.76, 14.26, 17.76, 21.26 and 24.76, and the last two are short.
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 2; y += 3.5) {
        const qreal right = (static_cast<int>(y) % 3 == 0) ? r.right() - 6 : r.right() - 3;
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
}

// A closed folder filling r; the theme's folder where it has one.
void Folder(QPainter& p, const QRectF& r)
{
    if (ThemePicture(p, "folder", r))
        return;
    // The tab rises 20% of the height above the body, 4.2 for a height of 21.
    const qreal tab = r.height() * 0.2;
    QPainterPath back;
    back.moveTo(r.left(), r.top() + tab);
    back.lineTo(r.left(), r.top() + 1);
    back.quadTo(r.left(), r.top(), r.left() + 1, r.top());
    back.lineTo(r.left() + r.width() * 0.36, r.top());
    back.lineTo(r.left() + r.width() * 0.44, r.top() + tab);
    back.lineTo(r.right(), r.top() + tab);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setPen(Outline(kFolderLine));
    p.setBrush(kFolderBack);
    p.drawPath(back);

    // The front panel starts 1.9 tabs down so that the back's tab and a strip of the back show
    // above it.
    const QRectF front(r.left(), r.top() + tab * 1.9, r.width(), r.height() - tab * 1.9);
    p.setBrush(kFolder);
    p.drawRoundedRect(front, 1.2, 1.2);
    // A lighter line just inside the front's top edge acts as a highlight.
    p.setPen(Outline(kFolder.lighter(125), 1.0));
    p.drawLine(QPointF(front.left() + 1.5, front.top() + 1.5), QPointF(front.right() - 1.5, front.top() + 1.5));
}

// A round sign in the lower right corner, with a plus or a cross on it.
void Badge(QPainter& p, const QColor& colour, bool cross)
{
    // The badge always sits at canvas (24,24) with radius 7, so it reaches the canvas edge at 31;
    // its white rim sets it off from the page beneath.
    const QPointF centre(24, 24);
    p.setPen(Outline(Qt::white, 1.5));
    p.setBrush(colour);
    p.drawEllipse(centre, 7, 7);
    p.setPen(Outline(Qt::white, 2.4));
    const qreal arm = 3.6;
    if (cross) {
        // The cross's arms are cut to 0.8 so that its diagonals, 2.88 times the square root of two
        // (about 4.1), come close to the plus's 3.6.
        const qreal d = arm * 0.8;
        p.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
        p.drawLine(centre + QPointF(-d, d), centre + QPointF(d, -d));
    } else {
        p.drawLine(centre + QPointF(-arm, 0), centre + QPointF(arm, 0));
        p.drawLine(centre + QPointF(0, -arm), centre + QPointF(0, arm));
    }
}

// A pencil writing towards the lower left.
void Pencil(QPainter& p)
{
    // The pencil is drawn along its own y axis, from the band at y -12.5 to the point at 9, then
    // turned 45 degrees about (22,21), which puts the point near (15.6,27.4). Save and restore
    // keep that transform from reaching later drawing.
    p.save();
    p.translate(22, 21);
    p.rotate(45);
    const QRectF body(-3, -10, 6, 14);
    p.setPen(Outline());
    p.setBrush(QColor(0xF5, 0xA6, 0x23));
    p.drawRect(body);
    p.setBrush(QColor(0xE6, 0x8C, 0x8C));
    p.drawRect(QRectF(-3, -12.5, 6, 2.5));
    QPainterPath tip;
    tip.moveTo(-3, 4);
    tip.lineTo(3, 4);
    tip.lineTo(0, 9);
    tip.closeSubpath();
    p.setBrush(QColor(0xF3, 0xDC, 0xB0));
    p.drawPath(tip);
    p.setBrush(kOutline);
    QPainterPath lead;
    lead.moveTo(-1, 7.3);
    lead.lineTo(1, 7.3);
    lead.lineTo(0, 9);
    lead.closeSubpath();
    p.drawPath(lead);
    p.restore();
}

// A thick arrow along the path from `from` bending through `via` to `to`.
void Arrow(QPainter& p, const QColor& colour, const QPointF& from, const QPointF& via, const QPointF& to)
{
    // The shaft is stroked twice, first wide and white, then narrower in colour, so the arrow
    // stands out from the page it crosses.
    QPainterPath shaft;
    shaft.moveTo(from);
    shaft.quadTo(via, to);
    p.setPen(Outline(Qt::white, 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    p.setPen(Outline(colour, 3));
    p.drawPath(shaft);

    // A quadratic curve ends heading from its control point to its end, so the head follows via to
    // `to`; when the two coincide it points right, which avoids dividing by zero.
    const QPointF direction = to - via;
    const qreal length = std::hypot(direction.x(), direction.y());
    const QPointF unit = length > 0 ? direction / length : QPointF(1, 0);
    const QPointF normal(-unit.y(), unit.x());
    // The point lies 4 beyond `to` and the base 1.5 behind it with half-width 5, so the head
    // covers the shaft's round end.
    const QPointF tip = to + unit * 4;
    QPolygonF head;
    head << tip << to - unit * 1.5 + normal * 5 << to - unit * 1.5 - normal * 5;
    p.setPen(Outline(Qt::white, 1.5));
    p.setBrush(colour);
    p.drawPolygon(head);
}

void Gear(QPainter& p)
{
    const QPointF centre(16, 16);
    QPainterPath wheel;
    constexpr int kTeeth = 8;
    // Sixteen segments of pi/8 alternate between radius 13, the teeth, and radius 10, the gaps;
    // the 0.08 radian shifts make each tooth's outer edge narrower than its root, so tooth 0 runs
    // from -0.116 to 0.116. The lineTo to each new `a` draws a tooth's flank.
    for (int i = 0; i < kTeeth * 2; ++i) {
        const qreal radius = (i % 2 == 0) ? 13.0 : 10.0;
        const qreal from = (i - 0.5) * M_PI / kTeeth + (i % 2 == 0 ? 0.08 : -0.08);
        const qreal to = (i + 0.5) * M_PI / kTeeth + (i % 2 == 0 ? -0.08 : 0.08);
        const QPointF a = centre + QPointF(std::cos(from), std::sin(from)) * radius;
        const QPointF b = centre + QPointF(std::cos(to), std::sin(to)) * radius;
        if (i == 0)
            wheel.moveTo(a);
        else
            wheel.lineTo(a);
        wheel.lineTo(b);
    }
    wheel.closeSubpath();
    // With OddEvenFill the inner circle becomes a hole in the wheel.
    wheel.addEllipse(centre, 4.5, 4.5);
    wheel.setFillRule(Qt::OddEvenFill);
    p.setPen(Outline(kOutline));
    p.setBrush(kSteel.lighter(140));
    p.drawPath(wheel);
}

void Magnifier(QPainter& p, const QPointF& centre, qreal radius)
{
    // The handle starts at 0.72 of the radius along the diagonal, inside the rim, and is drawn
    // first so the lens covers its start.
    const QPointF grip = centre + QPointF(radius, radius) * 0.72;
    p.setPen(Outline(kOutline, 4.5));
    p.drawLine(grip, grip + QPointF(radius, radius) * 0.8);
    p.setPen(Outline(kOutline, 2));
    p.setBrush(QColor(0xD8, 0xE8, 0xF8));
    p.drawEllipse(centre, radius, radius);
    p.setPen(Outline(Qt::white, 1.6));
    // Qt's arc angles are in sixteenths of a degree counted anticlockwise from three o'clock, so
    // 100 to 170 degrees puts the glint at the lens's upper left.
    p.drawArc(QRectF(centre.x() - radius * 0.6, centre.y() - radius * 0.6, radius * 1.2, radius * 1.2), 100 * 16,
              70 * 16);
}

void Eye(QPainter& p, const QPointF& centre)
{
    QPainterPath lids;
    lids.moveTo(centre + QPointF(-10, 0));
    // Each lid is a quadratic curve whose control point is 10 away, so the lids bulge 5 above and
    // below the centre.
    lids.quadTo(centre + QPointF(0, -10), centre + QPointF(10, 0));
    lids.quadTo(centre + QPointF(0, 10), centre + QPointF(-10, 0));
    p.setPen(Outline(kOutline, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(lids);
    p.setBrush(kBlue);
    p.drawEllipse(centre, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x20, 0x40));
    p.drawEllipse(centre, 1.8, 1.8);
}

// A round sign with a letter on it.
void Sign(QPainter& p, const QString& letter)
{
    p.setPen(Outline(kBlue.darker(130), 1.2));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    QFont font;
    font.setBold(true);
    // The pixel size is in canvas units and scales with the picture; the letter is centred on the
    // whole canvas.
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, letter);
}

void Draw(QPainter& p, ActionPicture picture)
{
    // The shared page leaves the lower right free for the badge; pictures with an arrow, pencil,
    // lens or eye move or resize the page to make room.
    const QRectF page(6, 2, 18, 25);
    switch (picture) {
    case ActionPicture::OpenDocument:
        Page(p, QRectF(4, 2, 18, 25));
        Arrow(p, kBlue, QPointF(12, 25), QPointF(14, 14), QPointF(25, 11));
        break;
    case ActionPicture::AddDocument:
        Page(p, page);
        Badge(p, kGreen, false);
        break;
    case ActionPicture::AddDocuments:
        // The back page is drawn first so the front one overlaps it.
        Page(p, QRectF(10, 1, 16, 22));
        Page(p, QRectF(4, 6, 16, 22));
        Badge(p, kGreen, false);
        break;
    case ActionPicture::DocumentProperties:
        Page(p, QRectF(4, 2, 18, 25));
        Pencil(p);
        break;
    case ActionPicture::RemoveDocument:
        Page(p, page);
        Badge(p, kRed, true);
        break;
    case ActionPicture::RestoreDocument:
        Page(p, QRectF(11, 2, 17, 24));
        Arrow(p, kBlue, QPointF(22, 26), QPointF(10, 30), QPointF(6, 17));
        break;
    case ActionPicture::SaveCopy:
        Page(p, QRectF(4, 1, 17, 23));
        // A tray under the page, with the arrow pointing down into it.
        p.setPen(Outline(kOutline, 1.5));
        p.setBrush(kPaperShade);
        p.drawRoundedRect(QRectF(12, 24, 18, 6), 1.5, 1.5);
        Arrow(p, kGreen, QPointF(21, 8), QPointF(21, 13), QPointF(21, 18));
        break;
    case ActionPicture::FindDocuments:
        Page(p, QRectF(4, 2, 18, 25));
        Magnifier(p, QPointF(18, 17), 6);
        break;
    case ActionPicture::WatchedFiles:
        Page(p, QRectF(4, 2, 18, 25));
        Eye(p, QPointF(19, 22));
        break;
    case ActionPicture::NewFolder:
        Folder(p, QRectF(2, 5, 26, 21));
        Badge(p, kGreen, false);
        break;
    case ActionPicture::FolderProperties:
        Folder(p, QRectF(2, 5, 26, 21));
        Pencil(p);
        break;
    case ActionPicture::RemoveFolder:
        Folder(p, QRectF(2, 5, 26, 21));
        Badge(p, kRed, true);
        break;
    case ActionPicture::Preferences:
        Gear(p);
        break;
    case ActionPicture::About:
        Sign(p, "i");
        break;
    case ActionPicture::Help:
        Sign(p, "?");
        break;
    }
}

// The standard icon names that mean what our picture means; empty where none does.
const char* ThemeName(ActionPicture picture)
{
    // Pictures answered with "" (AddDocuments, RestoreDocument, WatchedFiles, FolderProperties,
    // RemoveFolder) always get the drawn picture.
    switch (picture) {
    case ActionPicture::OpenDocument: return "document-open";
    case ActionPicture::AddDocument: return "document-new";
    case ActionPicture::DocumentProperties: return "document-properties";
    case ActionPicture::RemoveDocument: return "edit-delete";
    case ActionPicture::SaveCopy: return "document-save-as";
    case ActionPicture::FindDocuments: return "edit-find";
    case ActionPicture::NewFolder: return "folder-new";
    case ActionPicture::Preferences: return "preferences-system";
    case ActionPicture::About: return "help-about";
    case ActionPicture::Help: return "help-contents";
    default: return "";
    }
}

// Always our own picture, whatever the theme holds.
QIcon OwnActionIcon(ActionPicture picture)
{
    QIcon icon;
    // Several pixmap sizes let the icon pick the nearest one for a requested size; scaling by
    // side/32 maps the canvas onto the pixmap, 0.75 for side 24.
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(side / 32.0, side / 32.0);
        Draw(painter, picture);
        // The painter is ended before the pixmap goes into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon ActionIcon(ActionPicture picture)
{
    const char* name = ThemeName(picture);
    // The first character is tested so that no theme lookup is made for a picture without a
    // standard name.
    if (*name != '\0' && QIcon::hasThemeIcon(QString::fromLatin1(name)))
        return QIcon::fromTheme(QString::fromLatin1(name));
    return OwnActionIcon(picture);
}

}  // namespace borvik
