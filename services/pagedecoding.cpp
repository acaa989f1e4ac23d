#include "services/pagedecoding.h"

#include "core/ascii.h"
#include "core/errors.h"

#include <QList>
#include <QStringDecoder>

#include <array>
#include <optional>
#include <string_view>

namespace cellwright::services {

namespace {

// Browsers look for a declaration in the first 1024 bytes only.
constexpr qsizetype kDeclarationWindow = 1024;

// The byte order mark is taken off before decoding; a second one is text.
constexpr QStringDecoder::Flags kDecoderFlags =
    QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

// A label a page may give its character set, and the encoding it names.
struct EncodingLabel
{
    std::string_view label;
    std::string_view name;
};

constexpr EncodingLabel kEncodingLabels[] = {
#include "encodinglabels.inc"
};

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kWindows1252 = "windows-1252";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

qsizetype skipBlanks(QByteArrayView text, qsizetype pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

bool startsWithNoCase(QByteArrayView text, qsizetype at, std::string_view word)
{
    return ascii::startsWithNoCase(view(text.sliced(at)), word);
}

// The encoding a label names, blanks around it and case aside; nothing for
// a label browsers do not know.
const EncodingLabel *encodingForLabel(QByteArrayView label)
{
    qsizetype start = 0;
    qsizetype end = label.size();
    while (start < end && isBlank(label[start]))
        ++start;
    while (end > start && isBlank(label[end - 1]))
        --end;
    QByteArray lower;
    for (qsizetype i = start; i < end; ++i)
        lower += ascii::toLower(label[i]);
    for (const EncodingLabel &entry : kEncodingLabels) {
        if (entry.label == view(lower))
            return &entry;
    }
    return nullptr;
}

const EncodingLabel *labelOf(std::string_view name)
{
    for (const EncodingLabel &entry : kEncodingLabels) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// What a page could not have been written in and still have its
// declaration read byte by byte: UTF-16 means UTF-8, and x-user-defined,
// which only ever stood for "bytes as they are", windows-1252.
const EncodingLabel *asReadable(const EncodingLabel *encoding)
{
    if (encoding->name == "UTF-16LE" || encoding->name == "UTF-16BE")
        return labelOf(kUtf8);
    if (encoding->name == "x-user-defined")
        return labelOf(kWindows1252);
    return encoding;
}

// How a step of the search ended. The search stops wherever it runs out of
// bytes: a declaration cut off at the window's end says nothing reliable.
enum class Step
{
    Found,
    NoMore,
    RanOut
};

struct Attribute
{
    QByteArray name; // in small letters, as the value
    QByteArray value;
};

// Reads the next attribute of a tag; NoMore at the tag's ">". The position
// is left on the byte that ended the attribute, or past its closing quote.
Step readAttribute(QByteArrayView text, qsizetype &pos, Attribute &attribute)
{
    const qsizetype size = text.size();
    while (pos < size && (isBlank(text[pos]) || text[pos] == '/'))
        ++pos;
    if (pos >= size)
        return Step::RanOut;
    if (text[pos] == '>')
        return Step::NoMore;
    attribute = {};
    for (;; ++pos) {
        if (pos >= size)
            return Step::RanOut;
        const char c = text[pos];
        if ((c == '=' && !attribute.name.isEmpty()) || isBlank(c))
            break;
        if (c == '/' || c == '>')
            return Step::Found;
        attribute.name += ascii::toLower(c);
    }
    pos = skipBlanks(text, pos);
    if (pos >= size)
        return Step::RanOut;
    if (text[pos] != '=')
        return Step::Found;
    pos = skipBlanks(text, pos + 1);
    if (pos >= size)
        return Step::RanOut;
    const char first = text[pos];
    if (first == '"' || first == '\'') {
        for (++pos; pos < size && text[pos] != first; ++pos)
            attribute.value += ascii::toLower(text[pos]);
        if (pos >= size)
            return Step::RanOut;
        ++pos;
        return Step::Found;
    }
    if (first == '>')
        return Step::Found;
    for (; pos < size && !isBlank(text[pos]) && text[pos] != '>'; ++pos)
        attribute.value += ascii::toLower(text[pos]);
    return pos < size ? Step::Found : Step::RanOut;
}

// The encoding a Content-Type value names ("text/html; charset=utf-8"): the
// first "charset" followed by "=", its value quoted, or up to a blank or
// ";". Nothing for a value without one, or with an unclosed quote.
const EncodingLabel *encodingOfContent(QByteArrayView content)
{
    qsizetype pos = 0;
    for (;;) {
        while (pos < content.size() && !startsWithNoCase(content, pos, "charset"))
            ++pos;
        if (pos >= content.size())
            return nullptr;
        pos = skipBlanks(content, pos + 7);
        if (pos < content.size() && content[pos] == '=')
            break;
    }
    pos = skipBlanks(content, pos + 1);
    if (pos >= content.size())
        return nullptr;
    const char quote = content[pos];
    if (quote == '"' || quote == '\'') {
        const qsizetype end = content.indexOf(quote, pos + 1);
        return end < 0 ? nullptr : encodingForLabel(content.sliced(pos + 1, end - pos - 1));
    }
    qsizetype end = pos;
    while (end < content.size() && !isBlank(content[end]) && content[end] != ';')
        ++end;
    return encodingForLabel(content.sliced(pos, end - pos));
}

// What a <meta> tag declares, read from just past "<meta". The first of
// each attribute name counts; a charset attribute beats a content one, and
// a content one counts only beside http-equiv="Content-Type".
Step readMeta(QByteArrayView text, qsizetype &pos, const EncodingLabel *&declared)
{
    QList<QByteArray> seen;
    bool isContentType = false;
    std::optional<bool> needsContentType;         // unset: nothing declared
    std::optional<const EncodingLabel *> charset; // nullptr: an unknown label
    Attribute attribute;
    Step step;
    while ((step = readAttribute(text, pos, attribute)) == Step::Found) {
        if (seen.contains(attribute.name))
            continue;
        seen.append(attribute.name);
        if (attribute.name == "http-equiv") {
            isContentType = isContentType || attribute.value == "content-type";
        } else if (attribute.name == "content") {
            const EncodingLabel *encoding = encodingOfContent(attribute.value);
            if (encoding && !charset) {
                charset = encoding;
                needsContentType = true;
            }
        } else if (attribute.name == "charset") {
            charset = encodingForLabel(attribute.value);
            needsContentType = false;
        }
    }
    if (step == Step::RanOut)
        return Step::RanOut;
    if (!needsContentType || (*needsContentType && !isContentType) || !charset || !*charset)
        return Step::NoMore;
    declared = asReadable(*charset);
    return Step::Found;
}

// A page starting with an XML declaration may name its encoding there
// instead (<?xml version="1.0" encoding="ISO-8859-1"?>).
const EncodingLabel *xmlDeclared(QByteArrayView text)
{
    if (!text.startsWith("<?xml"))
        return nullptr;
    const qsizetype end = text.indexOf('>');
    if (end < 0)
        return nullptr;
    const QByteArrayView declaration = text.first(end);
    qsizetype pos = declaration.indexOf("encoding");
    if (pos < 0)
        return nullptr;
    const auto skipControls = [&declaration](qsizetype at) {
        while (at < declaration.size() && static_cast<unsigned char>(declaration[at]) <= 0x20)
            ++at;
        return at;
    };
    pos = skipControls(pos + 8);
    if (pos >= declaration.size() || declaration[pos] != '=')
        return nullptr;
    pos = skipControls(pos + 1);
    if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\''))
        return nullptr;
    const qsizetype close = declaration.indexOf(declaration[pos], pos + 1);
    if (close < 0)
        return nullptr;
    const QByteArrayView label = declaration.sliced(pos + 1, close - pos - 1);
    for (const char c : label) {
        if (static_cast<unsigned char>(c) <= 0x20)
            return nullptr;
    }
    const EncodingLabel *encoding = encodingForLabel(label);
    return encoding ? asReadable(encoding) : nullptr;
}

// The search for a declaration, as browsers make it: byte by byte through
// the window, passing over comments, other tags with their attributes
// (a "<meta" inside an attribute value declares nothing), "</...>",
// "<!...>" and "<?...>".
const EncodingLabel *findDeclaration(QByteArrayView text)
{
    // A page in UTF-16 without a byte order mark still shows its XML
    // declaration's first letters.
    if (text.startsWith(QByteArrayView("<\0?\0x\0", 6)))
        return labelOf("UTF-16LE");
    if (text.startsWith(QByteArrayView("\0<\0?\0x", 6)))
        return labelOf("UTF-16BE");

    const qsizetype size = text.size();
    for (qsizetype pos = 0; pos < size; ++pos) {
        if (text[pos] != '<')
            continue;
        if (text.sliced(pos).startsWith("<!--")) {
            // "<!-->" ends where it starts: the dashes may be the opening's.
            const qsizetype close = text.indexOf("-->", pos + 2);
            if (close < 0)
                break;
            pos = close + 2;
            continue;
        }
        if (startsWithNoCase(text, pos, "<meta") && pos + 5 < size &&
            (isBlank(text[pos + 5]) || text[pos + 5] == '/')) {
            pos += 5;
            const EncodingLabel *declared = nullptr;
            const Step step = readMeta(text, pos, declared);
            if (step == Step::RanOut)
                break;
            if (step == Step::Found)
                return declared;
            continue;
        }
        const qsizetype nameAt = pos + 1 < size && text[pos + 1] == '/' ? pos + 2 : pos + 1;
        if (nameAt < size && ascii::isLetter(text[nameAt])) {
            while (pos < size && !isBlank(text[pos]) && text[pos] != '>')
                ++pos;
            Attribute attribute;
            Step step;
            while ((step = readAttribute(text, pos, attribute)) == Step::Found) {
            }
            if (step == Step::RanOut)
                break;
            continue;
        }
        if (pos + 1 < size &&
            (text[pos + 1] == '!' || text[pos + 1] == '/' || text[pos + 1] == '?')) {
            const qsizetype close = text.indexOf('>', pos + 1);
            if (close < 0)
                break;
            pos = close;
        }
    }
    return xmlDeclared(text);
}

// The text in an encoding the table names.
QString decodeAs(const EncodingLabel &encoding, QByteArrayView bytes, QStringView pageName)
{
    if (encoding.name == kWindows1252)
        return decodeWindows1252(bytes);
    // Browsers decode pages labelled GBK with the decoder of its superset.
    const std::string_view name = encoding.name == "GBK" ? "GB18030" : encoding.name;
    // "replacement" names no decoder: browsers show such a page (ISO-2022-KR,
    // HZ-GB-2312, ...) as a single replacement character, which would lose
    // it whole.
    QStringDecoder decoder(QByteArray(name.data(), qsizetype(name.size())).constData(),
                           kDecoderFlags);
    if (!decoder.isValid()) {
        const QByteArray page = pageName.toUtf8();
        throw EPageError::unknownCharacterSet(view(page), encoding.label);
    }
    return decoder(bytes);
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    static constexpr std::array<char16_t, 32> k80To9F = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = QChar(code >= 0x80 && code < 0xA0 ? k80To9F[code - 0x80] : char16_t(code));
    }
    return text;
}

QByteArray declaredCharset(QByteArrayView bytes)
{
    const EncodingLabel *declared =
        findDeclaration(bytes.first(qMin(bytes.size(), kDeclarationWindow)));
    if (!declared)
        return {};
    return QByteArray(declared->name.data(), qsizetype(declared->name.size()));
}

QString decodePage(QByteArrayView bytes, QStringView pageName)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8, kDecoderFlags)(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE, kDecoderFlags)(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE, kDecoderFlags)(bytes.sliced(2));

    if (const EncodingLabel *declared =
            findDeclaration(bytes.first(qMin(bytes.size(), kDeclarationWindow))))
        return decodeAs(*declared, bytes, pageName);

    QStringDecoder utf8(QStringDecoder::Utf8, kDecoderFlags);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // One text at a time: a page of hundreds of megabytes would otherwise
    // hold the failed attempt beside the second.
    text = QString();
    return decodeWindows1252(bytes);
}

} // namespace cellwright::services
