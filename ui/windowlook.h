#pragma once

#include <QFont>

class QApplication;

namespace cellwright::ui {

// The font every window is laid out for: characters 11 pixels high. Liberation
// Sans (on Windows, Microsoft Sans Serif first), in pixels so that it keeps to
// the controls, which are sized in pixels too; without it, any sans serif
// stands in (fitTexts() keeps its captions whole).
QFont windowFont();

// Gives the application the windows' font and draws group boxes with their
// caption on an etched frame line. The program and the window tests use it,
// so that the tests measure what a user sees.
void applyWindowLook(QApplication &application);

} // namespace cellwright::ui
