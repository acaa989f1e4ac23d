#include "services/pagetransfer.h"

#include "engine/errors.h"
#include "engine/tableconverter.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include <string>
#include <string_view>
#include <vector>

namespace cellwright::services {

namespace {

const QString &htmlFormat()
{
    static const QString format = QStringLiteral("text/html");
    return format;
}

QString plainText(const QMimeData &contents)
{
    return contents.hasText() ? contents.text() : QString();
}

QString decodeHtmlFlavour(const QByteArray &bytes)
{
    QString html;
    if (bytes.startsWith("\xFF\xFE"))
        html = QStringDecoder(QStringDecoder::Utf16LE)(QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith("\xFE\xFF"))
        html = QStringDecoder(QStringDecoder::Utf16BE)(QByteArrayView(bytes).sliced(2));
    else
        html = QString::fromUtf8(bytes);
    // Some programs count the terminator of their C string in.
    while (html.endsWith(QChar(u'\0')))
        html.chop(1);
    return html;
}

// The HTML without the markers browsers put around the selection.
QString withoutFragmentMarkers(QString html)
{
    qsizetype first = 0;
    while (first < html.size() && html.at(first).isSpace())
        ++first;
    if (QStringView(html).sliced(first).startsWith(u"<meta", Qt::CaseInsensitive)) {
        const qsizetype close = html.indexOf(u'>', first);
        if (close > 0 && QStringView(html)
                             .sliced(first, close - first)
                             .contains(u"charset", Qt::CaseInsensitive))
            html.remove(first, close - first + 1);
    }
    html.remove(QStringLiteral("<!--StartFragment-->"));
    html.remove(QStringLiteral("<!--EndFragment-->"));
    return html;
}

// What Convert makes of a text: its lines, and the error that ends it.
struct Conversion
{
    std::vector<std::string> lines;
    std::string error;
    bool operator==(const Conversion &) const = default;
};

Conversion convert(const QString &text)
{
    // A delimiter no page holds keeps every cell's bounds in sight.
    constexpr std::string_view delimiter = "\x1f";
    Conversion result;
    const QByteArray bytes = text.toUtf8();
    engine::TableConverter converter(
        delimiter, [&result](std::string_view line) { result.lines.emplace_back(line); },
        [](std::string_view) {});
    try {
        converter.convert(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const cellwright::Exception &error) {
        result.error = error.message();
    }
    return result;
}

// The markers are left out only where they would change what Convert gives;
// elsewhere the text stays as the browser gave it.
QString keepMarkersUnlessTheyMatter(const QString &html)
{
    QString bare = withoutFragmentMarkers(html);
    if (bare.size() == html.size() || convert(bare) == convert(html))
        return html;
    return bare;
}

} // namespace

bool holdsText(const QMimeData &contents)
{
    // By the formats alone: reading the X clipboard's text is a transfer of
    // all of it, and a page of megabytes would be fetched twice.
    return contents.hasHtml() || contents.hasText();
}

QString insertedText(const QMimeData &contents)
{
    QString plain = plainText(contents);
    // A rendered table's visible text may well show a "<" (a cell reading
    // "a < b", a code sample); only table markup in the plain text tells
    // that it is the page's source.
    if (!contents.hasFormat(htmlFormat()) || plain.contains(u"<tr", Qt::CaseInsensitive) ||
        plain.contains(u"<td", Qt::CaseInsensitive))
        return plain;
    const QString html = decodeHtmlFlavour(contents.data(htmlFormat()));
    if (html.isEmpty())
        return plain;
    return keepMarkersUnlessTheyMatter(html);
}

QString firstLocalFile(const QMimeData &contents)
{
    if (!contents.hasUrls())
        return {};
    const QList<QUrl> urls = contents.urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace cellwright::services
