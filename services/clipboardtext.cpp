#include "services/clipboardtext.h"

#include "engine/errors.h"

#include <new>

namespace cellwright::services {

QString clipboardText(const QStringList &lines)
{
    const QLatin1StringView lineBreak("\r\n");
    try {
        qsizetype size = 0;
        for (const QString &line : lines)
            size += line.size() + lineBreak.size();
        QString text;
        text.reserve(size);
        for (const QString &line : lines) {
            text += line;
            text += lineBreak;
        }
        return text;
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
}

} // namespace cellwright::services
