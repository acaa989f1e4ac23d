#pragma once

#include <QString>
#include <QStringView>

namespace cellwright::services {

// The text Copy puts on the clipboard, made from the output area's text, in
// which every line is followed by LF: every line whole, in order, each
// followed by CR LF; no lines give the empty text. Throws EOutOfMemory when
// the text cannot be held, before anything reaches the clipboard.
QString clipboardText(QStringView outputText);

} // namespace cellwright::services
