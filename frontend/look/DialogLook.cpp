#include "frontend/look/DialogLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace borvik {

void SetButtonTextColour(QAbstractButton& button, const QColor& colour)
{
    QPalette colours = button.palette();
    colours.setColor(QPalette::ButtonText, colour);
    button.setPalette(colours);
}

QHBoxLayout* MakeGoOnGiveUpRow(QWidget& dialog, const QString& goOn, const QString& giveUp, QPushButton*& goOnButton,
                               QPushButton*& giveUpButton)
{
    // The object names are the ones the dialogs have always had: BitBtn2 goes on, BitBtn1 gives up.
    goOnButton = new QPushButton(goOn, &dialog);
    goOnButton->setObjectName("BitBtn2");
    SetButtonTextColour(*goOnButton, Qt::darkGreen);
    goOnButton->setAutoDefault(false);
    giveUpButton = new QPushButton(giveUp, &dialog);
    giveUpButton->setObjectName("BitBtn1");
    SetButtonTextColour(*giveUpButton, Qt::red);
    giveUpButton->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(goOnButton);
    row->addStretch();
    row->addWidget(giveUpButton);
    return row;
}

void CentreOnScreen(QWidget& window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

int TitleBarWidth(const QString& caption)
{
    // The window manager's own font is out of reach: take the wider of the
    // application's font and the title font the platform theme names (its general
    // font when it names none), drawn bold as most window managers draw the title.
    // The title bar's icon, its buttons (minimise, maximise, close) and the
    // padding around them take about seven line heights.
    constexpr int kButtonLines = 7;
    int width = 0;
    for (QFont font : {QApplication::font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
        font.setBold(true);
        const QFontMetrics metrics(font);
        width = std::max(width, metrics.horizontalAdvance(caption) + kButtonLines * metrics.height());
    }
    return width;
}

}  // namespace borvik
