#include "frontend/ProgressForm.h"

#include "frontend/DialogLook.h"

#include <QLabel>
#include <QPalette>

namespace borvik {

TProgressForm::TProgressForm()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                           Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName("ProgressForm");
    setWindowTitle("Borvik");
    setFixedSize(505, 50);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xDF, 0xEF, 0xF2));
    setPalette(colours);
    setAutoFillBackground(true);

    lblWhat = new QLabel("Please wait...", this);
    lblWhat->setObjectName("lblWhat");
    lblWhat->move(9, 7);
    lblWhat->setMinimumWidth(505 - 2 * 9);
    QPalette text = lblWhat->palette();
    text.setColor(QPalette::WindowText, Qt::red);
    lblWhat->setPalette(text);
}

void TProgressForm::showEvent(QShowEvent* event)
{
    // Centred on the screen each time it comes up.
    CentreOnScreen(*this);
    QWidget::showEvent(event);
}

}  // namespace borvik
