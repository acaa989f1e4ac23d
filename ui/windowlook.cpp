#include "ui/windowlook.h"

#include <QApplication>

namespace cellwright::ui {

QFont windowFont()
{
    // The designs' font has characters 11 pixels high and is about as wide as
    // Liberation Sans (Arial's widths). A point size would follow the
    // desktop's font resolution while the controls stay in pixels; a pixel
    // size scales with them instead.
    QFont font;
#ifdef Q_OS_WIN
    // The designs name MS Sans Serif 8 pt (11 pixels at the usual 96 dots an
    // inch); Windows maps that old bitmap font to Microsoft Sans Serif, its
    // scalable successor. A Windows without it gets the Linux choice.
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans")});
#else
    font.setFamily(QStringLiteral("Liberation Sans"));
#endif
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
