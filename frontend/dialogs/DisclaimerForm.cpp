/*
 * Builds the first-run disclaimer dialog: the disclaimer text in a read-only, scrolling box above
 * a row of agree and disagree buttons. The buttons are crossed by name, with BitBtn2 agreeing and
 * accepting and BitBtn1 disagreeing and rejecting. The dialog's result alone therefore tells the
 * caller whether the user agreed.
 */
#include "frontend/dialogs/DisclaimerForm.h"

#include "frontend/look/DialogLook.h"
#include "frontend/operations/HandlerGuard.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace borvik {

// Each \n ends one line of the box, and the empty strings put blank lines between paragraphs; the
// text keeps external linkage so it can be used outside this dialog.
const char* const kDisclaimerText =
    "THE AUTHOR OF THE SOFTWARE \"BORVIK\" MAKES NO COMMITMENT ABOUT ITS\n"
    "CONTENT, FUNCTION, RELIABILITY, AVAILABILITY OR FITNESS FOR YOUR\n"
    "NEEDS. THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND.\n"
    "\n"
    "TO THE EXTENT THE LAW PERMITS, ALL WARRANTIES ARE EXCLUDED, EXPRESS OR\n"
    "IMPLIED, INCLUDING THOSE OF MERCHANTABILITY, FITNESS FOR A PARTICULAR\n"
    "PURPOSE AND NON-INFRINGEMENT.\n"
    "\n"
    "THE AUTHOR TAKES NO RESPONSIBILITY FOR ANY DAMAGES, WHETHER DIRECT,\n"
    "INDIRECT, INCIDENTAL OR CONSEQUENTIAL, NOR FOR ANY LOSS OF PROFITS,\n"
    "REVENUES OR DATA ARISING FROM THE USE OF THE SOFTWARE.\n"
    "\n"
    "THE AUTHOR IS NOT RESPONSIBLE FOR ANY MISUSE OF PERSONAL DATA, NOR FOR\n"
    "ANY CONTENT YOU CREATE OR ADD WITH THE SOFTWARE, NOR FOR THE DELIVERY\n"
    "OF ANY CONTENT YOU SEND THROUGH IT.\n"
    "\n"
    "THE AUTHOR IS NOT RESPONSIBLE FOR ANY INFRINGEMENT OF THE RIGHTS OF\n"
    "THIRD PARTIES BY YOUR USE OF THE SOFTWARE, HAS NO DUTY TO VERIFY WHO\n"
    "USES IT AND NO DUTY TO MONITOR HOW IT IS USED.\n"
    "\n"
    "BY PRESSING \"I AGREE\" YOU ACCEPT THESE TERMS. IF YOU DO NOT ACCEPT\n"
    "THEM, PRESS \"I DISAGREE\" AND BORVIK WILL NOT START.\n"
    "USE THE SOFTWARE AT YOUR OWN RISK.";

TDisclaimerForm::TDisclaimerForm()
{
    setObjectName("DisclaimerForm");
    setWindowTitle("Please Read");
    resize(553, 446);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // The vertical scroll bar is always shown, so the text area keeps one width whether or not the
    // text fits.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(kDisclaimerText);

    // The agree caption goes with BitBtn2 and the disagree caption with BitBtn1, as the header's
    // notes on the two buttons record.
    QHBoxLayout* buttons = MakeGoOnGiveUpRow(*this, "I Agree", "I Disagree", BitBtn2, BitBtn1);

    auto* layout = new QVBoxLayout(this);
    // Stretch 1 lets resizing grow the text box while the button row keeps its height.
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn2Click(); }); });
    CentreOnScreen(*this);
}

void TDisclaimerForm::BitBtn1Click()
{
    // Disagreeing rejects, the same result as closing the window or pressing Escape.
    reject();
}

void TDisclaimerForm::BitBtn2Click()
{
    // Accepting is the only way the dialog reports agreement.
    accept();
}

}  // namespace borvik
