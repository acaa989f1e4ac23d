#pragma once

#include <QObject>

namespace cellwright::ui {

// Keys that work in every window of the program as on the desktop its design
// comes from, watched application-wide (install it on the application):
// - Enter and Return press the focused push button, as Space does; in a dialog
//   a focused button thus takes Enter before the default button, which still
//   takes it while the focus is on anything else.
// - Esc closes a menu that the mouse opened from the menu bar and gives the
//   keyboard back to the window, as a click elsewhere does. Qt would leave the
//   menu bar holding the keyboard, swallowing what is typed next. A menu opened
//   from the keyboard keeps Qt's way: Esc returns to the menu bar.
class DesktopKeys final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace cellwright::ui
