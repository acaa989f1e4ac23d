#pragma once

class QWidget;

namespace cellwright::services {

// Centres a window, frame included, on its screen (its parent's, when it has
// one), but never left of or above the screen's top-left corner, so that a
// window larger than the screen keeps its title bar in reach.
void centreOnScreen(QWidget &window);

} // namespace cellwright::services
