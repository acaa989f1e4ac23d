#include "ui/windowlook.h"

#include <QApplication>

namespace cellwright::ui {

QFont windowFont()
{
    // The designs' font has characters 11 pixels high and is about as wide as
    // Liberation Sans (Arial's widths). A point size would follow the
    // desktop's font resolution while the controls stay in pixels; a pixel
    // size scales with them instead.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void applyWindowLook(QApplication &application)
{
    QApplication::setFont(windowFont());
    // Group boxes draw their caption on an etched frame line, as the designs
    // have them; drawn above the frame, the caption would push the line into
    // the controls placed 16 pixels below the box's top.
    application.setStyleSheet(QStringLiteral(
        "QGroupBox { border: 2px groove palette(midlight); margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px; }"));
}

} // namespace cellwright::ui
