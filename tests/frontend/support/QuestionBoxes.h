#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <functional>

namespace borvik::test {

// The "File Changed!" boxes as they come up, and the input that reaches them
// from the window system.
class QuestionBoxes : public QObject {
public:
    QuestionBoxes() { qApp->installEventFilter(this); }
    ~QuestionBoxes() override { qApp->removeEventFilter(this); }

    // Runs on the program's thread as each box is first on the screen.
    std::function<void(QMessageBox&)> OnScreen;

    // How many have come up; read on any thread.
    int Shown() const { return shown_; }
    int Closed() const { return closed_; }
    // The box up now, or nullptr.
    QMessageBox* Current() const { return current_; }
    // Keys pressed and mouse buttons let go that reached the current box's window.
    int KeysArrived() const { return keys_; }
    int ReleasesArrived() const { return releases_; }

    // Whether the box takes an answer now: its buttons are available.
    static bool Ready(const QMessageBox& box)
    {
        const QList<QAbstractButton*> buttons = box.buttons();
        return !buttons.isEmpty() &&
               std::all_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) { return b->isEnabled(); });
    }
    // Whether a button of the box is held down (as a key that clicks it leaves it for a moment).
    static bool AnyButtonDown(const QMessageBox& box)
    {
        const QList<QAbstractButton*> buttons = box.buttons();
        return std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) { return b->isDown(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && box->windowTitle() == "File Changed!") {
            if (event->type() == QEvent::Show && box != current_) {
                current_ = box;
                exposed_ = false;
                keys_ = 0;
                releases_ = 0;
                ++shown_;
            } else if (event->type() == QEvent::Hide && box == current_) {
                current_ = nullptr;
                ++closed_;
            }
            return false;
        }
        if (!current_ || watched != current_->windowHandle())
            return false;
        if (event->type() == QEvent::KeyPress)
            ++keys_;
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases_;
        else if (event->type() == QEvent::Expose && !exposed_ && current_->windowHandle()->isExposed()) {
            exposed_ = true;
            if (OnScreen)
                OnScreen(*current_);
        }
        return false;
    }

private:
    QPointer<QMessageBox> current_;
    bool exposed_ = false;
    std::atomic<int> shown_ {0};
    std::atomic<int> closed_ {0};
    std::atomic<int> keys_ {0};
    std::atomic<int> releases_ {0};
};

}  // namespace borvik::test
