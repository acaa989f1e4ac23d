// The window program: sets up the application, opens the main window and runs
// the event loop until the window is closed; the settings are saved as the
// window goes.

#include "services/desktopshellopener.h"
#include "services/helpnotice.h"
#include "services/helpwindowviewer.h"
#include "services/qtclipboard.h"
#include "services/qtmessageboxes.h"
#include "services/qtsavedialog.h"
#include "services/screenplacement.h"
#include "settings/defaultstore.h"
#include "ui/mainform.h"
#include "ui/productinfo.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QScreen>
#include <memory>

namespace {

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/cellwright-%1.png").arg(size), QSize(size, size));
    return icon;
}

// The windows are laid out in pixels for 8-point text 13 pixels high. The
// desktop's own font is often larger and would cut captions off; an 8-point
// sans serif fits every caption, and grows with the screen's resolution.
// Liberation Sans is the narrowest common one, closest to the designs' font;
// without it, any sans serif stands in.
QFont designFont()
{
    QFont font(QStringLiteral("Liberation Sans"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace cellwright;

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Cellwright"));
    // Lets the desktop match the windows to the installed .desktop file and icon.
    QGuiApplication::setDesktopFileName(product::desktopFileName.toString());
    // The help command reads the help file's name from the application.
    app.setProperty("helpFile", QStringLiteral("Cellwright.hlp"));
    QApplication::setWindowIcon(programIcon());
    QApplication::setFont(designFont());
    // Group boxes draw their caption on an etched frame line, as the designs
    // have them; drawn above the frame, the caption would push the line into
    // the controls placed 16 pixels below the box's top.
    app.setStyleSheet(QStringLiteral(
        "QGroupBox { border: 2px groove palette(midlight); margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px; }"));

    services::QtMessageBoxes boxes;
    services::QtClipboard clipboard;
    services::QtSaveDialog saveDialog;
    services::DesktopShellOpener shell;
    services::HelpNoticeBox helpNotice;
    services::HelpWindowViewer help(shell, helpNotice, QCoreApplication::applicationDirPath());
    const std::unique_ptr<settings::RegistryStore> store = settings::openDefaultStore();

    // Destroyed after the event loop, which saves the settings; the error
    // box can still be shown then.
    ui::TmainForm window(*store, {boxes, clipboard, saveDialog, shell, help});
    saveDialog.setParentWindow(&window);
    window.setWindowIcon(QApplication::windowIcon());
    cellwright::services::centreOnScreen(window);
    window.show();
    return app.exec();
}
