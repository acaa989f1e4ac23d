#pragma once

#include <QString>
#include <QStringList>

namespace cellwright::services {

// The text Copy puts on the clipboard: every line whole, in order, each
// followed by CR LF; no lines give the empty text. Throws EOutOfMemory when
// the text cannot be held, before anything reaches the clipboard.
QString clipboardText(const QStringList &lines);

} // namespace cellwright::services
