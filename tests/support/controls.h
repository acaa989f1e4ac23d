#pragma once

// Finding a window's controls by the names of its design.

#include <QLatin1String>
#include <QObject>
#include <QString>

namespace cellwright::testing {

// The named child control (a widget or an action); a missing one ends the
// test run at once, since every later step would only fail the same way.
template <typename Control> Control *control(const QObject &window, const QString &name)
{
    auto *found = window.findChild<Control *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

template <typename Control> Control *control(const QObject &window, const char *name)
{
    return control<Control>(window, QLatin1String(name));
}

} // namespace cellwright::testing
