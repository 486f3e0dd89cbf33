#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace borvik::test {

// A test's steps, each run on the program's thread once its condition holds.
// They run from a timer, so also while the program waits in an event loop of
// its own, as it does while a question is up; the test's own code, which
// called into that loop, cannot go on until it ends.
//
// A step that fails a check, or a condition that does not come within
// `patience`, ends the script: every box still up is closed, so that the
// loop it runs returns and the test can report.
class Steps : public QObject {
public:
    explicit Steps(int patienceMs = 30000) : patience_(patienceMs)
    {
        connect(&tick_, &QTimer::timeout, this, [this] { Go(); });
        tick_.start(10);
        waiting_.start();
    }

    Steps& When(std::function<bool()> condition, std::function<void()> step = [] {})
    {
        steps_.push_back({std::move(condition), std::move(step)});
        return *this;
    }

    // Every step has run, or the script has ended short.
    [[nodiscard]] bool Over() const { return next_ == steps_.size() || ended_; }
    [[nodiscard]] bool Ended() const { return ended_; }

private:
    struct Step {
        std::function<bool()> condition;
        std::function<void()> run;
    };

    void Go()
    {
        if (running_ || Over())
            return;
        running_ = true;
        while (!ended_ && next_ < steps_.size() && steps_[next_].condition()) {
            const Step& step = steps_[next_++];
            step.run();
            waiting_.restart();
            if (QTest::currentTestFailed())
                End();
        }
        if (!ended_ && next_ < steps_.size() && waiting_.elapsed() > patience_) {
            QTest::qFail(qPrintable(QString("step %1 of %2 never came").arg(next_ + 1).arg(steps_.size())), __FILE__,
                         __LINE__);
            End();
        }
        running_ = false;
    }

    void End()
    {
        ended_ = true;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                box->done(QMessageBox::Ignore);
    }

    QTimer tick_;
    QElapsedTimer waiting_;
    const int patience_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
    bool ended_ = false;
};

}  // namespace borvik::test
