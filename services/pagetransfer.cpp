#include "services/pagetransfer.h"

#include "core/errors.h"
#include "engine/tableconverter.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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

// A stretch of the text to leave out: [start, start + size).
struct Cut
{
    qsizetype start;
    qsizetype size;
};

void addCutsOf(QStringView html, QStringView marker, QList<Cut> &cuts)
{
    for (qsizetype at = html.indexOf(marker); at >= 0;
         at = html.indexOf(marker, at + marker.size()))
        cuts.append({at, marker.size()});
}

// Where the markers browsers put around the selection stand, in order.
QList<Cut> fragmentMarkers(QStringView html)
{
    QList<Cut> cuts;
    qsizetype first = 0;
    while (first < html.size() && html.at(first).isSpace())
        ++first;
    qsizetype searchFrom = 0;
    if (html.sliced(first).startsWith(u"<meta", Qt::CaseInsensitive)) {
        const qsizetype close = html.indexOf(u'>', first);
        if (close > 0 &&
            html.sliced(first, close - first).contains(u"charset", Qt::CaseInsensitive)) {
            cuts.append({first, close - first + 1});
            searchFrom = close + 1;
        }
    }
    // Each marker is searched for in what the leading <meta> leaves, and
    // the two cannot overlap one another: no end of one is the start of the
    // other.
    const QStringView rest = html.sliced(searchFrom);
    QList<Cut> markers;
    addCutsOf(rest, u"<!--StartFragment-->", markers);
    addCutsOf(rest, u"<!--EndFragment-->", markers);
    std::sort(markers.begin(), markers.end(),
              [](const Cut &a, const Cut &b) { return a.start < b.start; });
    for (const Cut &marker : std::as_const(markers))
        cuts.append({marker.start + searchFrom, marker.size});
    return cuts;
}

// The text's UTF-8 bytes without the cut stretches: what toUtf8() gives for
// the text once cut, where a surrogate pair may meet across a cut.
QByteArray utf8Without(QStringView text, const QList<Cut> &cuts)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    QChar pending; // a high surrogate waiting for the next piece's first unit
    bool hasPending = false;
    const auto append = [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        if (hasPending) {
            hasPending = false;
            if (piece.front().isLowSurrogate()) {
                const QChar pair[2] = {pending, piece.front()};
                bytes += QStringView(pair, 2).toUtf8();
                piece = piece.sliced(1);
            } else {
                bytes += QStringView(&pending, 1).toUtf8();
            }
        }
        if (!piece.isEmpty() && piece.back().isHighSurrogate()) {
            pending = piece.back();
            hasPending = true;
            piece.chop(1);
        }
        bytes += piece.toUtf8();
    };
    qsizetype from = 0;
    for (const Cut &cut : cuts) {
        append(text.sliced(from, cut.start - from));
        from = cut.start + cut.size;
    }
    append(text.sliced(from));
    if (hasPending)
        bytes += QStringView(&pending, 1).toUtf8();
    return bytes;
}

// The text without the cut stretches, made in place.
QString without(QString text, const QList<Cut> &cuts)
{
    QChar *data = text.data();
    qsizetype to = 0;
    qsizetype from = 0;
    for (const Cut &cut : cuts) {
        std::copy(data + from, data + cut.start, data + to);
        to += cut.start - from;
        from = cut.start + cut.size;
    }
    std::copy(data + from, data + text.size(), data + to);
    to += text.size() - from;
    text.truncate(to);
    text.squeeze();
    return text;
}

// A delimiter no page holds keeps every cell's bounds in sight.
constexpr std::string_view kCellEnd = "\x1f";

// The error message that ends a conversion; empty when none does.
std::string convert(const QByteArray &bytes, const std::function<void(std::string_view)> &line)
{
    engine::TableConverter converter(kCellEnd, line, [](std::string_view) {});
    try {
        converter.convert(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const cellwright::Exception &error) {
        return error.message();
    }
    return {};
}

// The lines Convert gives for a text and the error that ends them, held
// compactly: a page of a million rows would otherwise cost a string each.
class LinesOf
{
public:
    explicit LinesOf(const QByteArray &bytes)
    {
        m_error = convert(bytes, [this](std::string_view line) {
            m_text.append(line);
            m_ends.push_back(m_text.size());
        });
    }

    // Whether another text gives the same lines and the same error, read
    // line by line as its conversion gives them.
    bool sameFor(const QByteArray &bytes) const
    {
        std::size_t count = 0;
        bool same = true;
        const std::string error = convert(bytes, [&](std::string_view line) {
            same = same && count < m_ends.size() && line == this->line(count);
            ++count;
        });
        return same && count == m_ends.size() && error == m_error;
    }

private:
    std::string_view line(std::size_t index) const
    {
        const std::size_t start = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_text).substr(start, m_ends[index] - start);
    }

    std::string m_text;
    std::vector<std::size_t> m_ends;
    std::string m_error;
};

// The markers are left out only where they would change what Convert gives;
// elsewhere the text stays as the browser gave it. One text is held at a
// time besides the HTML: each conversion's bytes are gone before the next
// are made, the second conversion is compared as it goes, and the HTML
// loses its markers in place.
QString keepMarkersUnlessTheyMatter(QString html)
{
    const QList<Cut> markers = fragmentMarkers(html);
    if (markers.isEmpty())
        return html;
    const LinesOf withMarkers(html.toUtf8());
    if (withMarkers.sameFor(utf8Without(html, markers)))
        return html;
    return without(std::move(html), markers);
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
    QString html = decodeHtmlFlavour(contents.data(htmlFormat()));
    if (html.isEmpty())
        return plain;
    return keepMarkersUnlessTheyMatter(std::move(html));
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
