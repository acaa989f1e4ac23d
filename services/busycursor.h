#pragma once

#include <QGuiApplication>

namespace cellwright::services {

// Shows the busy cursor over every window of the program while it lives, so
// that a long step (reading a large page) is seen to be at work; the cursor
// comes back also when an error passes.
class BusyCursor final
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(BusyCursor)
};

} // namespace cellwright::services
