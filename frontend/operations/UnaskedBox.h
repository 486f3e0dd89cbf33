#pragma once

#include <QMessageBox>

namespace borvik {

// Boxes that come up on the program's own, not in answer to something the
// user just did: the poll's question and its error boxes. The user is doing
// something else then, maybe in another program, and the next key or click
// was meant for that.
//
// While an UnaskedBoxes lives, every message box the program shows comes up
// unasked: it takes the keyboard from none of the user's windows of another
// program (it comes up without being activated and asks for attention; it
// does take it from the program's own, which it shuts out), and it takes no
// key and no click until the user can have read it: for a second after it
// is shown, and again each time it gets the focus back. A key or click it
// drops starts that second again, so typing or clicking on never answers
// it. Its buttons look unavailable meanwhile; after that an answer is taken
// at once.
class UnaskedBoxes {
public:
    UnaskedBoxes();
    ~UnaskedBoxes();
    UnaskedBoxes(const UnaskedBoxes&) = delete;
    UnaskedBoxes& operator=(const UnaskedBoxes&) = delete;
};

// Whether the boxes shown now come up unasked.
[[nodiscard]] bool BoxesComeUnasked();

// Shows `box` as a box that comes up unasked, until it is answered, and
// answers the button it was answered with: its escape button when it was
// closed otherwise.
[[nodiscard]] QMessageBox::StandardButton RunUnaskedBox(QMessageBox& box);

}  // namespace borvik
