#include "services/pagedecoding.h"

#include "engine/errors.h"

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

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithNoCase(QByteArrayView text, qsizetype at, QByteArrayView word)
{
    if (text.size() - at < word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (asciiLower(text[at + i]) != word[i])
            return false;
    }
    return true;
}

qsizetype skipBlanks(QByteArrayView text, qsizetype pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

// An attribute's value after its "=": quoted with " or ', or up to a blank
// or the tag's end. Nothing when the text ends before the value does.
std::optional<QByteArray> readAttributeValue(QByteArrayView text, qsizetype &pos)
{
    if (pos >= text.size())
        return std::nullopt;
    const char quote = text[pos];
    if (quote == '"' || quote == '\'') {
        const qsizetype end = text.indexOf(quote, pos + 1);
        if (end < 0)
            return std::nullopt;
        QByteArray value = text.sliced(pos + 1, end - pos - 1).toByteArray();
        pos = end + 1;
        return value;
    }
    const qsizetype start = pos;
    while (pos < text.size() && !isBlank(text[pos]) && text[pos] != '>')
        ++pos;
    if (pos >= text.size())
        return std::nullopt;
    return text.sliced(start, pos - start).toByteArray();
}

struct Attribute
{
    QByteArray name; // in small letters
    QByteArray value;
};

enum class TagStep
{
    Attribute,
    TagEnd,
    WindowEnd
};

// Reads the next attribute of a tag, or its closing ">".
TagStep readAttribute(QByteArrayView text, qsizetype &pos, Attribute &attribute)
{
    while (pos < text.size() && (isBlank(text[pos]) || text[pos] == '/'))
        ++pos;
    if (pos >= text.size())
        return TagStep::WindowEnd;
    if (text[pos] == '>') {
        ++pos;
        return TagStep::TagEnd;
    }
    attribute = {};
    while (pos < text.size() && !isBlank(text[pos]) && text[pos] != '/' && text[pos] != '>' &&
           (text[pos] != '=' || attribute.name.isEmpty())) {
        attribute.name += asciiLower(text[pos]);
        ++pos;
    }
    pos = skipBlanks(text, pos);
    if (pos >= text.size())
        return TagStep::WindowEnd;
    if (text[pos] != '=')
        return TagStep::Attribute;
    pos = skipBlanks(text, pos + 1);
    std::optional<QByteArray> value = readAttributeValue(text, pos);
    if (!value)
        return TagStep::WindowEnd;
    attribute.value = std::move(*value);
    return TagStep::Attribute;
}

// The charset part of a Content-Type value ("text/html; charset=utf-8").
QByteArray charsetOfContentType(QByteArrayView content)
{
    qsizetype pos = 0;
    for (;;) {
        while (pos < content.size() && !startsWithNoCase(content, pos, "charset"))
            ++pos;
        if (pos >= content.size())
            return {};
        pos = skipBlanks(content, pos + 7);
        if (pos < content.size() && content[pos] == '=')
            break;
    }
    pos = skipBlanks(content, pos + 1);
    if (pos >= content.size())
        return {};
    const char quote = content[pos];
    if (quote == '"' || quote == '\'') {
        const qsizetype end = content.indexOf(quote, pos + 1);
        return end < 0 ? QByteArray() : content.sliced(pos + 1, end - pos - 1).toByteArray();
    }
    qsizetype end = pos;
    while (end < content.size() && !isBlank(content[end]) && content[end] != ';')
        ++end;
    return content.sliced(pos, end - pos).toByteArray();
}

// What a <meta> tag declares; the position is past the tag afterwards.
// Nothing when the window ends inside the tag: a cut declaration says
// nothing reliable.
std::optional<QByteArray> metaCharset(QByteArrayView text, qsizetype &pos)
{
    QByteArray charset;
    QByteArray content;
    bool seenCharset = false;
    bool seenHttpEquiv = false;
    bool seenContent = false;
    bool isContentType = false;
    Attribute attribute;
    TagStep step;
    // The first attribute of a name counts, as in a browser.
    while ((step = readAttribute(text, pos, attribute)) == TagStep::Attribute) {
        if (attribute.name == "charset" && !seenCharset) {
            seenCharset = true;
            charset = attribute.value;
        } else if (attribute.name == "http-equiv" && !seenHttpEquiv) {
            seenHttpEquiv = true;
            isContentType = attribute.value.trimmed().toLower() == "content-type";
        } else if (attribute.name == "content" && !seenContent) {
            seenContent = true;
            content = attribute.value;
        }
    }
    if (step == TagStep::WindowEnd)
        return std::nullopt;
    if (!seenCharset && isContentType)
        charset = charsetOfContentType(content);
    return charset.trimmed();
}

// Names as browsers compare them: case, "-" and "_" ignored.
QByteArray comparableName(QByteArrayView name)
{
    QByteArray comparable;
    for (const char c : name) {
        if (c != '-' && c != '_')
            comparable += asciiLower(c);
    }
    return comparable;
}

// The names browsers read as windows-1252: a page that says ISO-8859-1 or
// US-ASCII almost always holds its typographic quotes at 0x91 to 0x94.
bool namesWindows1252(QByteArrayView comparable)
{
    static constexpr std::array<std::string_view, 11> names = {
        "windows1252", "cp1252", "xcp1252", "iso88591", "iso885911987", "latin1",
        "l1",          "ibm819", "cp819",   "usascii",  "ascii"};
    for (const std::string_view name : names) {
        if (comparable == QByteArrayView(name.data(), qsizetype(name.size())))
            return true;
    }
    return false;
}

QString decodeWith(QStringDecoder decoder, QByteArrayView bytes)
{
    return decoder(bytes);
}

// The text by the declared character set; nothing when the declaration is
// to be passed over.
std::optional<QString> decodeAsDeclared(QByteArrayView bytes, const QByteArray &declared,
                                        QStringView pageName)
{
    const QByteArray comparable = comparableName(declared);
    if (namesWindows1252(comparable))
        return decodeWindows1252(bytes);
    // Only a page in an ASCII-compatible character set could have been
    // read this far; "unicode" is what some editors write for UTF-16.
    if (comparable.startsWith("utf16") || comparable == "unicode")
        return std::nullopt;
    QStringDecoder decoder(declared.constData(), kDecoderFlags);
    if (!decoder.isValid() || declared.contains('\0')) {
        const QByteArray page = pageName.toUtf8();
        const QByteArray charset = QString::fromLatin1(declared).toUtf8();
        throw EPageError::unknownCharacterSet(
            std::string_view(page.constData(), page.size()),
            std::string_view(charset.constData(), charset.size()));
    }
    return decodeWith(std::move(decoder), bytes);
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
    const QByteArrayView text = bytes.first(qMin(bytes.size(), kDeclarationWindow));
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf('<', pos);
        if (open < 0)
            return {};
        pos = open + 1;
        if (text.sliced(open).startsWith("<!--")) {
            // A declaration in a comment declares nothing.
            const qsizetype close = text.indexOf("-->", open + 4);
            if (close < 0)
                return {};
            pos = close + 3;
            continue;
        }
        if (!startsWithNoCase(text, open, "<meta") || open + 5 >= text.size() ||
            !(isBlank(text[open + 5]) || text[open + 5] == '/'))
            continue;
        pos = open + 5;
        const std::optional<QByteArray> charset = metaCharset(text, pos);
        if (!charset)
            return {};
        if (!charset->isEmpty())
            return *charset;
    }
}

QString decodePage(QByteArrayView bytes, QStringView pageName)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringDecoder(QStringDecoder::Utf8, kDecoderFlags), bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringDecoder(QStringDecoder::Utf16LE, kDecoderFlags), bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringDecoder(QStringDecoder::Utf16BE, kDecoderFlags), bytes.sliced(2));

    const QByteArray declared = declaredCharset(bytes);
    if (!declared.isEmpty()) {
        if (std::optional<QString> text = decodeAsDeclared(bytes, declared, pageName))
            return *std::move(text);
    }

    QStringDecoder utf8(QStringDecoder::Utf8, kDecoderFlags);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

} // namespace cellwright::services
