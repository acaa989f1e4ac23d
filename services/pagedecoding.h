#pragma once

// Turning the bytes of a saved page into text, as a browser reads a page
// that came without a character set of its own (a file on disk):
//   1. a byte order mark decides (UTF-8, UTF-16 LE or BE);
//   2. else the encoding the page declares in its first 1024 bytes, found
//      as browsers look for it: a <meta charset=...>, or a <meta
//      http-equiv="Content-Type" content="...; charset=...">, outside
//      comments and other tags' attribute values; else an XML declaration's
//      encoding="..." at the very start. Only the labels browsers know count
//      (encodings.json); one they do not know is passed over and the search
//      goes on. A declared UTF-16 means UTF-8 (a page whose declaration
//      could be read byte by byte is not UTF-16), and x-user-defined
//      windows-1252;
//   3. else UTF-8 when the bytes are valid UTF-8;
//   4. else windows-1252, the character set of most older pages.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace cellwright::services {

// The page's text by the rules above. Labels browsers read as windows-1252
// (ISO-8859-1, US-ASCII, ...) decode as windows-1252. Throws EPageError,
// naming the page and the label, when the declared encoding is one the
// program cannot decode (or one browsers refuse to decode at all).
QString decodePage(QByteArrayView bytes, QStringView pageName);

// The name of the encoding the page's first 1024 bytes declare, as the
// table of labels names it ("windows-1252", "UTF-8", "Shift_JIS", ...);
// empty when they declare none that counts.
QByteArray declaredCharset(QByteArrayView bytes);

// windows-1252: Latin-1 but for 0x80 to 0x9F, which hold typographic quotes,
// dashes, the euro sign and a few letters. The five bytes it leaves undefined
// stand for the control characters of their own number.
QString decodeWindows1252(QByteArrayView bytes);

} // namespace cellwright::services
