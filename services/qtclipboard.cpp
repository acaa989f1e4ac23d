#include "services/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace cellwright::services {

void QtClipboard::setText(const QString &text)
{
    // setText() hands QClipboard new data holding text only, so whatever
    // the clipboard held before, in any format, is gone.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace cellwright::services
