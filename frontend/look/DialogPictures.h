#pragma once

#include <QPixmap>
#include <QSize>

namespace borvik {

// Pictures of our own, drawn when asked for, so that no image file ships with the program.

// The product picture of the about window: a filing cabinet with a folder half
// out, over a pale band that carries the window's labels.
[[nodiscard]] QPixmap ProductPicture(const QSize& size);
// A small chain link: "only tracked, not taken in".
[[nodiscard]] QPixmap LinkSign(int side);

}  // namespace borvik
