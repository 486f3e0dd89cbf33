/*
 * Implements what the record dialogs share: a fixed, centred size, FormActivate on each
 * activation, and an Escape key that is swallowed.
 */
#include "frontend/dialogs/RecordDialog.h"

#include "frontend/look/DialogLook.h"
#include "frontend/operations/HandlerGuard.h"

#include <QEvent>
#include <QKeyEvent>

namespace borvik {

void RecordDialog::FixSizeAndCentre(const QSize& clientSize)
{
    setFixedSize(clientSize.expandedTo(minimumSizeHint()));
    CentreOnScreen(*this);
}

void RecordDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange fires both when activation is gained and when it is lost; isActiveWindow
    // keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { FormActivate(); });
}

void RecordDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted here and not passed on, so QDialog never turns Escape into reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace borvik
