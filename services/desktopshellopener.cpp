#include "services/desktopshellopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace cellwright::services {

void DesktopShellOpener::open(const QString &address)
{
    // Whether a handler is registered, or the handler fails, is the desktop's
    // business: the program reports nothing either way.
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace cellwright::services
