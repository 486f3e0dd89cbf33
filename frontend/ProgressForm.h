#pragma once

#include <QWidget>

class QLabel;

namespace borvik {

// The "please wait" window the file transforms show while they work. It is not
// modal and shows no progress; created once and then only hidden between uses.
class TProgressForm : public QWidget {
    Q_OBJECT
public:
    TProgressForm();

    QLabel* lblWhat = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace borvik
