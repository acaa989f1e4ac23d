#include "ui/desktopkeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace cellwright::ui {

namespace {

bool isPlainKey(const QKeyEvent &key, std::initializer_list<int> keys)
{
    // The keypad's Enter carries the keypad modifier and nothing else.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier &&
           std::find(keys.begin(), keys.end(), key.key()) != keys.end();
}

bool pressFocusedButton(QObject *watched)
{
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// The menu bar a menu drops down from, when it is one of the bar's own menus
// (not a submenu, nor a menu of its own).
QMenuBar *menuBarOf(const QMenu &menu)
{
    for (QObject *owner : menu.menuAction()->associatedObjects()) {
        if (auto *bar = qobject_cast<QMenuBar *>(owner))
            return bar;
    }
    return nullptr;
}

bool closeMenuOpenedByMouse(QObject *watched)
{
    auto *menu = qobject_cast<QMenu *>(watched);
    if (!menu || !menu->isVisible())
        return false;
    const QMenuBar *bar = menuBarOf(*menu);
    // A menu opened from the keyboard (Alt with its letter, or F10 and the
    // arrows) has put the menu bar in charge of the keyboard; Esc goes back to
    // the bar there.
    if (!bar || bar->hasFocus())
        return false;
    menu->close();
    return true;
}

} // namespace

bool DesktopKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if (isPlainKey(key, {Qt::Key_Return, Qt::Key_Enter}) && pressFocusedButton(watched))
            return true;
        if (isPlainKey(key, {Qt::Key_Escape}) && closeMenuOpenedByMouse(watched))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cellwright::ui
