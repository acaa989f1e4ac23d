// The window program: sets up the application, opens the main window and runs
// the event loop until the window is closed; the settings are saved as the
// window goes.

#include "services/desktopshellopener.h"
#include "services/helpnotice.h"
#include "services/helpwindowviewer.h"
#include "services/qtclipboard.h"
#include "services/qtmessageboxes.h"
#include "services/qtopendialog.h"
#include "services/qtsavedialog.h"
#include "services/screenplacement.h"
#include "settings/defaultstore.h"
#include "ui/desktopkeys.h"
#include "ui/mainform.h"
#include "ui/productinfo.h"
#include "ui/windowlook.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/cellwright-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Whether a display may be reached: one named in the environment, or a
// platform named there or with -platform. Without any, Qt would only report
// that no platform plugin could start.
bool displayNamed(int argc, char *argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true; // the desktop is always there
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace cellwright;

    if (!displayNamed(argc, argv)) {
        std::fputs("cellwright: no graphical display; use cellwright-convert to convert pages on "
                   "the command line\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Cellwright"));
    // Lets the desktop match the windows to the installed .desktop file and icon.
    QGuiApplication::setDesktopFileName(product::desktopFileName.toString());
    // The help command reads the help file's name from the application.
    app.setProperty("helpFile", QStringLiteral("Cellwright.hlp"));
    QApplication::setWindowIcon(programIcon());
    ui::applyWindowLook(app);
    ui::DesktopKeys keys;
    app.installEventFilter(&keys);

    services::QtMessageBoxes boxes;
    services::QtClipboard clipboard;
    services::QtSaveDialog saveDialog;
    services::QtOpenDialog openDialog;
    services::DesktopShellOpener shell;
    services::HelpNoticeBox helpNotice;
    services::HelpWindowViewer help(shell, helpNotice, QCoreApplication::applicationDirPath());
    const std::unique_ptr<settings::RegistryStore> store = settings::openDefaultStore();

    // Destroyed after the event loop, which saves the settings; the error
    // box can still be shown then.
    ui::TmainForm window(*store, {boxes, clipboard, saveDialog, shell, help, openDialog});
    saveDialog.setParentWindow(&window);
    openDialog.setParentWindow(&window);
    window.setWindowIcon(QApplication::windowIcon());
    cellwright::services::centreOnScreen(window);
    window.show();
    return app.exec();
}
