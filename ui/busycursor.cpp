/*
 * Shows the wait cursor during long work; finish restores it, then drains the input queued
 * meanwhile through a temporary application-wide filter that swallows clicks, keys and wheel
 * turns.
 */
#include "ui/busycursor.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QObject>

namespace cellwright::ui {

namespace {

class InputSwallower final : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            // Consumed here; paint, timer and other events still pass, so the window redraws while
            // the queue drains.
            return true;
        default:
            return false;
        }
    }
};

} // namespace

BusyCursor::BusyCursor(bool isLong) : m_shown(isLong)
{
    if (m_shown)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (m_shown)
        QApplication::restoreOverrideCursor();
}

void BusyCursor::finish()
{
    if (!m_shown)
        return;
    QApplication::restoreOverrideCursor();
    // Cleared so the destructor does not restore the cursor a second time.
    m_shown = false;
    // What the window system delivered while the work ran is delivered now,
    // to nobody.
    InputSwallower swallower;
    qApp->installEventFilter(&swallower);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&swallower);
}

} // namespace cellwright::ui
