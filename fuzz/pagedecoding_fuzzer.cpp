// A saved page's decoding: any bytes give a text or the program's own
// error, and what the declaration search finds is an encoding the table
// names.

#include "core/errors.h"
#include "services/pagedecoding.h"

#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace cellwright::services;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray declared = declaredCharset(bytes);
    try {
        const QString text = decodePage(bytes, u"page.html");
        // A page without a byte order mark or a declaration is UTF-8 when
        // it can be, else windows-1252, which keeps one character a byte.
        if (declared.isEmpty() && !bytes.startsWith("\xEF\xBB\xBF") &&
            !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString asUtf8 = utf8(bytes);
            if (text != (utf8.hasError() ? decodeWindows1252(bytes) : asUtf8))
                std::abort();
        }
    } catch (const cellwright::EPageError &) {
        if (declared.isEmpty())
            std::abort(); // only a declared set may be refused
    }
    return 0;
}
