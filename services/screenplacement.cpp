/*
 * Places windows on the screen by their outer size, frame included. frameMargins takes the frame
 * from the gap between a window's frame geometry and its inner geometry, and falls back to an
 * estimate while that gap is zero. outerSize adds those margins to the window's size, and both
 * centring functions use that outer size to work out the top-left corner they move the window to.
 */
#include "services/screenplacement.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace cellwright::services {

namespace {

QMargins knownFrame(const QWidget &window)
{
    // Before the window is shown the two rectangles are the same, so the margins come out null.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The frame of a window that is not yet on the screen: its owner's, else a
// guess.
QMargins assumedFrame(const QWidget &window)
{
    if (const QWidget *parent = window.parentWidget()) {
        const QMargins frame = knownFrame(*parent->window());
        if (!frame.isNull())
            return frame;
    }
    // With no shown owner, the guess is the style's title bar height plus a 4-pixel border on
    // every side.
    const int border = 4;
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, titleBar + border, border, border};
}

QSize outerSize(const QWidget &window)
{
    const QMargins frame = frameMargins(window);
    return window.size().grownBy(frame);
}

} // namespace

QMargins frameMargins(const QWidget &window)
{
    const QMargins frame = knownFrame(window);
    return frame.isNull() ? assumedFrame(window) : frame;
}

void centreOnScreen(QWidget &window)
{
    const QWidget *parent = window.parentWidget();
    const QScreen *screen = parent ? parent->screen() : window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = outerSize(window);
    // For example, with a 1920×1040 area at the origin and an 800×600 outer size, the centre is
    // (959, 519) and the corner is (559, 219).
    QPoint topLeft = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    topLeft.setX(qMax(topLeft.x(), area.left()));
    topLeft.setY(qMax(topLeft.y(), area.top()));
    window.move(topLeft);
}

void centreOver(QWidget &window, const QWidget &anchor)
{
    const QScreen *screen = anchor.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = outerSize(window);
    QPoint topLeft =
        anchor.frameGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2);
    // Within the screen: the right and bottom edges first, so that a window
    // larger than the screen keeps its title bar in reach.
    topLeft.setX(qMax(qMin(topLeft.x(), area.right() + 1 - outer.width()), area.left()));
    // For example, with an area 1920 pixels wide and a window 2000 wide, qMin gives -80 and qMax
    // then gives 0.
    topLeft.setY(qMax(qMin(topLeft.y(), area.bottom() + 1 - outer.height()), area.top()));
    window.move(topLeft);
}

} // namespace cellwright::services
