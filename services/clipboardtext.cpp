#include "services/clipboardtext.h"

#include "core/errors.h"

#include <new>

namespace cellwright::services {

QString clipboardText(QStringView outputText)
{
    try {
        QString text;
        text.reserve(outputText.size() + outputText.count(u'\n'));
        qsizetype lineStart = 0;
        for (qsizetype lineEnd; (lineEnd = outputText.indexOf(u'\n', lineStart)) >= 0;
             lineStart = lineEnd + 1) {
            text += outputText.sliced(lineStart, lineEnd - lineStart);
            text += u"\r\n";
        }
        // Every output line ends with its LF; anything after the last one is
        // a line all the same.
        if (lineStart < outputText.size()) {
            text += outputText.sliced(lineStart);
            text += u"\r\n";
        }
        return text;
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
}

} // namespace cellwright::services
