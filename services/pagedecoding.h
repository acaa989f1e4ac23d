#pragma once

// Turning the bytes of a saved page into text, as a browser reads a page
// that came without a character set of its own (a file on disk):
//   1. a byte order mark decides (UTF-8, UTF-16 LE or BE);
//   2. else the character set the page declares in its first 1024 bytes
//      (<meta charset=...> or <meta http-equiv="Content-Type"
//      content="...; charset=...">);
//   3. else UTF-8 when the bytes are valid UTF-8;
//   4. else windows-1252, the character set of most older pages.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace cellwright::services {

// The page's text by the rules above. A declared name that is an alias of
// windows-1252 in browsers (ISO-8859-1, US-ASCII) decodes as windows-1252;
// a declared UTF-16 is ignored, since a page whose declaration could be read
// byte by byte is not UTF-16. Throws EPageError, naming the page, when the
// declared character set is one the program cannot decode.
QString decodePage(QByteArrayView bytes, QStringView pageName);

// The character set the page's first 1024 bytes declare in a complete
// <meta> tag, as written there; empty when they declare none.
QByteArray declaredCharset(QByteArrayView bytes);

// windows-1252: Latin-1 but for 0x80 to 0x9F, which hold typographic quotes,
// dashes, the euro sign and a few letters. The five bytes it leaves undefined
// stand for the control characters of their own number.
QString decodeWindows1252(QByteArrayView bytes);

} // namespace cellwright::services
