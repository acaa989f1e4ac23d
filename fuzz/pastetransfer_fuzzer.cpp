// The paste rule: clipboard contents of any bytes give a text, and where
// the browser's markers are left out the lines Convert gives are not the
// same with them. The first byte picks the flavours; the rest is the HTML,
// and after a zero byte, the plain text.

#include "core/errors.h"
#include "engine/tableconverter.h"
#include "services/pagetransfer.h"

#include <QMimeData>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const QString &text)
{
    std::vector<std::string> lines;
    const QByteArray bytes = text.toUtf8();
    cellwright::engine::TableConverter converter(
        "\x1f", [&lines](std::string_view line) { lines.emplace_back(line); },
        [](std::string_view) {});
    try {
        converter.convert(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const cellwright::Exception &error) {
        lines.push_back("error: " + error.message());
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const unsigned flavours = data[0];
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype zero = rest.indexOf('\0');
    const QByteArrayView html = zero < 0 ? rest : rest.first(zero);
    const QByteArrayView plain = zero < 0 ? QByteArrayView() : rest.sliced(zero + 1);

    QMimeData contents;
    if (flavours & 1)
        contents.setData(QStringLiteral("text/html"), html.toByteArray());
    if (flavours & 2)
        contents.setText(QString::fromUtf8(plain));
    const QString inserted = cellwright::services::insertedText(contents);

    if ((flavours & 1) && !(flavours & 2) && !html.startsWith("\xFF\xFE") &&
        !html.startsWith("\xFE\xFF")) {
        QString asIs = QString::fromUtf8(html);
        while (asIs.endsWith(QChar(u'\0')))
            asIs.chop(1);
        if (inserted.size() > asIs.size())
            std::abort(); // leaving markers out never adds text
        if (inserted != asIs && linesOf(inserted) == linesOf(asIs))
            std::abort(); // markers left out that changed nothing
    }
    return 0;
}
