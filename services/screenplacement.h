#pragma once

#include <QMargins>

class QWidget;

namespace cellwright::services {

// The room a window's frame (title bar and borders) takes around it. The
// desktop tells it only once the window is on the screen; before that, the
// frame of the window it belongs to stands in, else a title bar's and a
// border's worth.
QMargins frameMargins(const QWidget &window);

// Centres a window, frame included, on its screen (its parent's, when it has
// one), but never left of or above the screen's top-left corner, so that a
// window larger than the screen keeps its title bar in reach.
void centreOnScreen(QWidget &window);

// Centres a window, frame included, over another one, kept within the other
// window's screen as far as it fits there.
void centreOver(QWidget &window, const QWidget &anchor);

} // namespace cellwright::services
