#pragma once

// Work on a page of tens of megabytes (a paste, a Convert, a Copy) takes
// about a second. Meanwhile the window cannot answer: it shows the busy
// cursor, and the clicks and keys given in that time are dropped when the
// work is done, so an impatient second click does not start it again.

#include <QtGlobal>

namespace cellwright::ui {

class BusyCursor final
{
public:
    // Texts of at least this many characters take long enough to say so.
    static constexpr qsizetype kLongWork = qsizetype{16} << 20;

    // Shows the busy cursor when `isLong`.
    explicit BusyCursor(bool isLong);
    // Takes the busy cursor away; the input given meanwhile stays queued.
    ~BusyCursor();
    Q_DISABLE_COPY_MOVE(BusyCursor)

    // The work is done: drops the clicks and keys given while it ran.
    void finish();

private:
    bool m_shown;
};

} // namespace cellwright::ui
