#pragma once

#include <optional>

class QPlainTextEdit;
class QWidget;

namespace cellwright::ui {

// Keeps every caption and text of a window whole in the place its design gives
// it, whatever font stands in for the designs' one. A control whose text does
// not fit gets its letters set closer (down to three quarters of their width),
// then, if that is not enough, a font a pixel or two smaller; the control keeps
// its size and place. A text that no such font fits keeps the window's font.
// Labels size themselves to their text. Covers push buttons, check boxes, radio
// buttons, group boxes, labels, and text areas without a vertical scroll bar
// (which must show all their lines, each on one line).
void fitTexts(QWidget &window);

// How many pixels a control's caption needs beyond the room the control has for
// it (zero or less when it fits); nothing for a control without a caption. The
// room of a label reaches to its parent's inner edge.
std::optional<int> captionOverflow(const QWidget &control);

// Whether a text area shows all its text: every line of the document on one
// line of the area, and all of them within its height.
bool documentFits(const QPlainTextEdit &area);

} // namespace cellwright::ui
