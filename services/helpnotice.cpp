/*
 * Shows the help viewer's own notices as a modal warning box over the active window.
 */
#include "services/helpnotice.h"

#include <QApplication>
#include <QMessageBox>

namespace cellwright::services {

void HelpNoticeBox::show(const QString &text)
{
    // With no active window, the parent is null and the box opens on its own.
    QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Cellwright Help"), text);
}

} // namespace cellwright::services
