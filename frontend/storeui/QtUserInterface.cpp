#include "frontend/storeui/QtUserInterface.h"

#include "frontend/look/DialogLook.h"
#include "frontend/operations/OperationFence.h"
#include "frontend/operations/UnaskedBox.h"
#include "frontend/storeui/ConfigForm.h"
#include "frontend/storeui/ProgressForm.h"
#include "store/SharedState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QUrl>

namespace borvik {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A message box with no owner, run modally, or as one that comes up unasked
// when it does; answers the button it closed with. `preferred` is the button
// that Return answers, if not the first.
QMessageBox::StandardButton RunBox(QMessageBox::Icon icon, const std::string& title, const std::string& message,
                                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape,
                                   QMessageBox::StandardButton preferred = QMessageBox::NoButton)
{
    QMessageBox box(icon, Q(title), Q(message), buttons);
    box.setEscapeButton(escape);
    if (preferred != QMessageBox::NoButton)
        box.setDefaultButton(preferred);
    // Each button answers to its first letter, as Yes and No do already.
    if (QAbstractButton* ignore = box.button(QMessageBox::Ignore))
        ignore->setText("&Ignore");
    if (BoxesComeUnasked())
        return RunUnaskedBox(box);
    // Closing the box by its title bar gives the escape button's answer.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The window the user asked for the work in: the dialog that is open, else the main window.
QWidget* WorkingWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible())
            return top;
    return nullptr;
}

}  // namespace

QtUserInterface::QtUserInterface()
{
    Shared().UI = this;
}

QtUserInterface::~QtUserInterface()
{
    if (Shared().UI == this)
        Shared().UI = nullptr;
    while (busyCount_-- > 0)
        QApplication::restoreOverrideCursor();
}

void QtUserInterface::ShowError(const std::string& title, const std::string& message)
{
    RunBox(QMessageBox::Critical, title, message, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtUserInterface::Confirm(const std::string& title, const std::string& message)
{
    return RunBox(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

UserInterface::Answer QtUserInterface::AskYesNoIgnore(const std::string& title, const std::string& message)
{
    // Esc or the title bar must not throw the user's changes away: it answers Ignore.
    switch (RunBox(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore,
                   QMessageBox::Ignore, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Ignore;
    }
}

void QtUserInterface::ShowNotice(const std::string& message)
{
    RunBox(QMessageBox::NoIcon, "", message, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUserInterface::ShowInformation(const std::string& title, const std::string& message)
{
    RunBox(QMessageBox::Information, title, message, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUserInterface::ShowProgress(const std::string& what)
{
    if (!progressForm_)
        progressForm_ = std::make_unique<TProgressForm>();
    progressForm_->lblWhat->setText(Q(what));
    progressForm_->lblWhat->adjustSize();
    progressForm_->ShowAbove(WorkingWindow());
}

void QtUserInterface::HideProgress()
{
    if (progressForm_)
        progressForm_->hide();
}

void QtUserInterface::ProcessEvents()
{
    // The store lets events run so that its windows get drawn, never so that
    // a click or a poll starts something inside its operation.
    OperationFence operation;
    QApplication::processEvents();
}

void QtUserInterface::SetBusyCursor(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyCount_;
    } else if (busyCount_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyCount_;
    }
}

std::optional<std::string> QtUserInterface::AskPassword(const std::string& caption, const std::string& prompt)
{
    QInputDialog box;
    box.setObjectName("PasswordBox");
    box.setWindowTitle(Q(caption));
    box.setLabelText(Q(prompt));
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(QLineEdit::Password);
    // The text field sets the box's width: wide enough that the window manager shows the whole caption.
    if (auto* field = box.findChild<QLineEdit*>()) {
        const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
        field->setMinimumWidth(TitleBarWidth(box.windowTitle()) - margins.left() - margins.right());
    }
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue().toStdString();
}

std::optional<std::string> QtUserInterface::AskDataLocation(const std::string& suggested)
{
    TConfigForm dialog;
    dialog.eLocation->setText(Q(suggested));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.eLocation->text().toStdString();
}

bool QtUserInterface::OpenWithDesktop(const std::string& pathOrAddress)
{
    QUrl target = pathOrAddress.rfind('/', 0) == 0 ? QUrl::fromLocalFile(Q(pathOrAddress)) : QUrl(Q(pathOrAddress));
    return QDesktopServices::openUrl(target);
}

}  // namespace borvik
