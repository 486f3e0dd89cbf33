#pragma once

#include "store/AddMultipleOptions.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace borvik {

// Lists the files about to be added to the selected folder and takes the options
// for all of them at once. It writes and deletes nothing: after OK the caller
// reads the boxes and adds (and perhaps deletes) each file itself.
class TAddMultipleFilesForm : public QDialog {
    Q_OBJECT
public:
    TAddMultipleFilesForm();

    QLabel* Label1 = nullptr;
    QListWidget* lbFiles = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* cbCompress = nullptr;
    QCheckBox* cbEncrypt = nullptr;
    QCheckBox* cbHistory = nullptr;
    QCheckBox* cbLink = nullptr;
    QLabel* imgDeleteOriginal1 = nullptr;  // link sign
    QCheckBox* cbDeleteOriginal = nullptr;
    QLabel* imgDeleteOriginal = nullptr;   // warning sign
    QPushButton* BitBtn1 = nullptr;        // Add File(s)
    QPushButton* BitBtn2 = nullptr;        // Cancel

    // The boxes as they stand, and setting them (the link rule follows).
    [[nodiscard]] AddMultipleOptions Options() const;
    void SetOptions(const AddMultipleOptions& options);

    void cbLinkClick();
    void BitBtn1Click();
    void BitBtn2Click();
};

// Both ways of adding several files (the add action, a drop): lists `paths`,
// presets compress, encrypt and history as the folder keeps them, and answers
// the options when the user adds, nothing when the user cancels.
[[nodiscard]] std::optional<AddMultipleOptions> AskAddMultipleFiles(const std::vector<std::string>& paths,
                                                                    bool compress, bool encrypt, bool history);

}  // namespace borvik
