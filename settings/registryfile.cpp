#include "settings/registryfile.h"

#include "settings/utf16text.h"

#include "core/ascii.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cellwright::settings {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16ByteOrderMark = "\xFF\xFE";
constexpr RegistryValueType kRegMultiSz = 7;
// Regedit wraps its hex lists so that no line is longer than this.
constexpr std::size_t kLineWidth = 80;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    return trimLeft(trimRight(s));
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A number of 1 to 8 hex digits, or nothing.
std::optional<std::uint32_t> parseHexNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    return number;
}

std::string littleEndian(std::uint32_t number)
{
    std::string bytes(4, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(number & 0xFF);
        number >>= 8;
    }
    return bytes;
}

std::uint32_t fromLittleEndian(std::string_view bytes)
{
    std::uint32_t number = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        number = number << 8 | static_cast<unsigned char>(bytes[i]);
    return number;
}

std::string hexNumber(std::uint32_t number, int minDigits)
{
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    if (static_cast<int>(text.size()) < minDigits)
        text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
    return text;
}

// Whether a byte run can stand between the quotes of a "..." string and be
// read back unchanged by any editor that opens the file: printable ASCII,
// tabs and well-formed UTF-8. No line breaks, no zero bytes, no other
// control characters and no stray bytes above 127.
bool isPlainText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == '\t' || (lead >= 0x20 && lead < 0x7F)) {
            ++i;
            continue;
        }
        if (lead < 0x80)
            return false; // a control character
        const std::size_t length = utf8CharacterLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string quoted(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    result += '"';
    return result;
}

// Reads a "..." string starting at `pos` (on the opening quote); moves `pos`
// past the closing quote. Only \\ and \" are escapes.
std::optional<std::string> readQuoted(std::string_view line, std::size_t &pos)
{
    std::string text;
    for (std::size_t i = pos + 1; i < line.size(); ++i) {
        if (line[i] == '"') {
            pos = i + 1;
            return text;
        }
        if (line[i] == '\\') {
            if (++i == line.size() || (line[i] != '\\' && line[i] != '"'))
                return std::nullopt;
        }
        text += line[i];
    }
    return std::nullopt;
}

// The lines of a text, each with its line end, and each line's content
// without it. A line ends with LF, CR LF or a lone CR, and is written back
// with the same end.
class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    bool next()
    {
        if (m_pos >= m_text.size())
            return false;
        const std::size_t lineEnd = m_text.find_first_of("\r\n", m_pos);
        std::size_t stop = m_text.size();
        if (lineEnd != std::string_view::npos) {
            stop = lineEnd + 1;
            if (m_text[lineEnd] == '\r' && stop < m_text.size() && m_text[stop] == '\n')
                ++stop;
        }
        m_start = m_pos;
        m_raw = m_text.substr(m_pos, stop - m_pos);
        m_content =
            m_raw.substr(0, lineEnd == std::string_view::npos ? m_raw.size() : lineEnd - m_pos);
        m_pos = stop;
        ++m_number;
        return true;
    }

    std::string_view raw() const { return m_raw; }
    std::string_view content() const { return m_content; }
    int number() const { return m_number; }
    // Where the current line starts, and where the next one does.
    std::size_t start() const { return m_start; }
    std::size_t position() const { return m_pos; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_start = 0;
    std::string_view m_raw;
    std::string_view m_content;
    int m_number = 0;
};

bool endsWithLineBreak(std::string_view text)
{
    return text.ends_with('\n') || text.ends_with('\r');
}

// The text of a line without its line end.
std::string_view withoutLineBreak(std::string_view text)
{
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    return text;
}

// What reading a part of the file gives: the thing read, or the line that
// was not understood.
template <typename T> struct Parsed
{
    std::optional<T> result;
    int badLine = 0;

    static Parsed bad(int line) { return {std::nullopt, line}; }
};

// A hex list: bytes as one or two hex digits separated by commas, carried
// on to the next line by a backslash at the end of a line. Reads the lines
// it goes on over from `reader`.
Parsed<std::string> readHexList(std::string_view firstPart, LineReader &reader)
{
    std::string joined;
    std::vector<std::pair<std::size_t, int>> lineStarts; // where each line's part begins
    std::string_view part = firstPart;
    int lineNumber = reader.number();
    for (;;) {
        lineStarts.emplace_back(joined.size(), lineNumber);
        part = trimRight(part);
        const bool continued = !part.empty() && part.back() == '\\';
        if (continued)
            part = trimRight(part.substr(0, part.size() - 1));
        joined += part;
        if (!continued)
            break;
        if (!reader.next())
            return Parsed<std::string>::bad(lineNumber);
        lineNumber = reader.number();
        part = trimLeft(reader.content());
    }

    std::string bytes;
    if (trim(joined).empty())
        return {std::move(bytes)};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = joined.find(',', start);
        const std::size_t stop = comma == std::string::npos ? joined.size() : comma;
        const std::string_view item = trim(std::string_view(joined).substr(start, stop - start));
        const auto number = item.size() <= 2 ? parseHexNumber(item) : std::nullopt;
        if (!number) {
            int badLine = lineStarts.front().second;
            for (const auto &[offset, line] : lineStarts) {
                if (offset <= start)
                    badLine = line;
            }
            return Parsed<std::string>::bad(badLine);
        }
        bytes += static_cast<char>(*number);
        if (comma == std::string::npos)
            return {std::move(bytes)};
        start = comma + 1;
    }
}

// The types whose data the registry keeps as text: UTF-16 in a file of
// version 5.00.
bool holdsText(RegistryValueType type)
{
    return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// The data after the "=" of a value line; may read continuation lines.
Parsed<RegistryValue> readData(std::string_view data, LineReader &reader, bool textInUtf16)
{
    const int lineNumber = reader.number();
    const auto bad = [lineNumber] { return Parsed<RegistryValue>::bad(lineNumber); };
    if (data.starts_with('"')) {
        std::size_t pos = 0;
        auto text = readQuoted(data, pos);
        if (!text || !trim(data.substr(pos)).empty())
            return bad();
        text->push_back('\0');
        return {RegistryValue{kRegSz, std::move(*text)}};
    }
    if (ascii::startsWithNoCase(data, "dword:")) {
        const auto number = parseHexNumber(trimRight(data.substr(6)));
        if (!number)
            return bad();
        return {RegistryValue{kRegDword, littleEndian(*number)}};
    }
    if (ascii::startsWithNoCase(data, "hex:")) {
        Parsed<std::string> bytes = readHexList(data.substr(4), reader);
        if (!bytes.result)
            return Parsed<RegistryValue>::bad(bytes.badLine);
        return {RegistryValue{kRegBinary, std::move(*bytes.result)}};
    }
    if (ascii::startsWithNoCase(data, "hex(")) {
        const std::size_t close = data.find("):");
        const auto type = close == std::string_view::npos
                              ? std::nullopt
                              : parseHexNumber(data.substr(4, close - 4));
        if (!type)
            return bad();
        Parsed<std::string> bytes = readHexList(data.substr(close + 2), reader);
        if (!bytes.result)
            return Parsed<RegistryValue>::bad(bytes.badLine);
        if (textInUtf16 && holdsText(*type))
            *bytes.result = utf8FromUtf16Le(*bytes.result, Utf16Mapping::EscapedBytes);
        return {RegistryValue{*type, std::move(*bytes.result)}};
    }
    return bad();
}

// A key's line: its path between the brackets. "[-key]" deletes a key when
// imported; a store holds no deletions.
std::optional<std::string_view> readKeyLine(std::string_view line)
{
    const std::string_view bracketed = trimRight(line);
    if (bracketed.size() < 3 || !bracketed.ends_with(']') || bracketed[1] == '-')
        return std::nullopt;
    return bracketed.substr(1, bracketed.size() - 2);
}

// A value's name, "..." or @ for the default value, and where its "=" is.
struct ValueName
{
    std::string name;
    std::size_t equalsSign = 0;
};

std::optional<ValueName> readValueName(std::string_view line)
{
    ValueName result;
    std::size_t pos = 1;
    if (line.starts_with('"')) {
        pos = 0;
        auto name = readQuoted(line, pos);
        if (!name)
            return std::nullopt;
        result.name = std::move(*name);
    }
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    result.equalsSign = pos;
    return result;
}

// A value's lines as they stand in the file: its name and its data.
struct ValueLines
{
    ValueName name;
    RegistryValue value;
};

// Reads the value whose first line the reader is on.
Parsed<ValueLines> readValue(LineReader &reader, std::string_view line, bool textInUtf16)
{
    std::optional<ValueName> name = readValueName(line);
    if (!name)
        return Parsed<ValueLines>::bad(reader.number());
    Parsed<RegistryValue> data = readData(line.substr(name->equalsSign + 1), reader, textInUtf16);
    if (!data.result)
        return Parsed<ValueLines>::bad(data.badLine);
    return {ValueLines{std::move(*name), std::move(*data.result)}};
}

// The first line of a file: its header, if it has one, and what it tells
// of the lines after it.
struct HeaderLine
{
    enum class Kind
    {
        Regedit4,
        Version5,
        Missing // the line is the file's first key, value or comment
    };
    Kind kind = Kind::Missing;
    // Kept in the first line, to be written back with it.
    std::string_view byteOrderMark;
    // The line end the file uses; empty when the file is one line.
    std::string_view lineBreak;
};

// Reads the first line, which the reader is on.
HeaderLine readHeaderLine(const LineReader &reader)
{
    HeaderLine header;
    if (reader.raw().starts_with(kByteOrderMark))
        header.byteOrderMark = kByteOrderMark;
    header.lineBreak = reader.raw().substr(reader.content().size());
    const std::string_view text = trimRight(reader.content().substr(header.byteOrderMark.size()));
    if (text == kHeader)
        header.kind = HeaderLine::Kind::Regedit4;
    else if (text == kVersion5Header)
        header.kind = HeaderLine::Kind::Version5;
    return header;
}

// What a line after the header is: a key, the first line of a value (which
// reads the lines the value goes on over), anything else that is kept (a
// blank line, a comment), or the number of the line that is not understood.
struct LineReading
{
    enum class Kind
    {
        Other,
        Key,
        Value,
        NotUnderstood
    };
    Kind kind = Kind::Other;
    int badLine = 0; // for NotUnderstood
};

// `inKey`: whether the last key line was understood, so that a value has
// a key to go to; updated by a key line.
LineReading readLine(LineReader &reader, std::string_view line, bool &inKey, bool textInUtf16)
{
    using Kind = LineReading::Kind;
    const LineReading notUnderstood{Kind::NotUnderstood, reader.number()};
    if (line.empty() || line.starts_with(';'))
        return {Kind::Other};
    if (line.starts_with('[')) {
        inKey = readKeyLine(line).has_value();
        return inKey ? LineReading{Kind::Key} : notUnderstood;
    }
    if (!line.starts_with('"') && !line.starts_with('@'))
        return notUnderstood;
    if (!inKey)
        return notUnderstood;
    // Checked here, read again when asked for.
    const Parsed<ValueLines> value = readValue(reader, line, textInUtf16);
    if (!value.result)
        return {Kind::NotUnderstood, value.badLine};
    return {Kind::Value};
}

std::string formatHexList(std::string line, std::string_view bytes, std::string_view lineBreak)
{
    std::string text;
    bool lineHoldsBytes = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string item = hexNumber(static_cast<unsigned char>(bytes[i]), 2);
        if (i + 1 < bytes.size())
            item += ',';
        // Leave room for the backslash that carries the list on.
        if (lineHoldsBytes && line.size() + item.size() + 1 > kLineWidth) {
            text += line;
            text += '\\';
            text += lineBreak;
            line = "  ";
        }
        line += item;
        lineHoldsBytes = true;
    }
    text += line;
    text += lineBreak;
    return text;
}

std::string formatValue(std::string_view name, const RegistryValue &value,
                        std::string_view lineBreak, bool textInUtf16)
{
    std::string head = name.empty() ? std::string("@=") : quoted(name) + '=';
    const std::string_view data = value.data;
    if (value.type == kRegSz && data.ends_with('\0')) {
        const std::string_view text = data.substr(0, data.size() - 1);
        if (isPlainText(text))
            return head + quoted(text) + std::string(lineBreak);
    }
    if (value.type == kRegDword && data.size() == 4)
        return head + "dword:" + hexNumber(fromLittleEndian(data), 8) + std::string(lineBreak);
    head +=
        value.type == kRegBinary ? std::string("hex:") : "hex(" + hexNumber(value.type, 1) + "):";
    if (textInUtf16 && holdsText(value.type))
        return formatHexList(std::move(head), utf16LeFromUtf8(data, Utf16Mapping::EscapedBytes),
                             lineBreak);
    return formatHexList(std::move(head), data, lineBreak);
}

} // namespace

RegistryFile::RegistryFile()
{
    appendSegment(Segment::Kind::Other, std::string(kHeader) + m_lineBreak);
}

RegistryFile RegistryFile::parse(std::string_view bytes)
{
    Reading reading = read(bytes);
    if (reading.firstBadLine)
        throw SyntaxError(*reading.firstBadLine);
    return std::move(reading.file);
}

RegistryFile::Reading RegistryFile::read(std::string_view bytes)
{
    Reading reading;
    RegistryFile &file = reading.file;
    if (bytes.empty())
        return reading;
    file.m_segments.clear();
    file.m_text.clear();
    const auto badLine = [&reading](int line) {
        if (!reading.firstBadLine)
            reading.firstBadLine = line;
    };

    // The lines are read as UTF-8 whatever the file's encoding; the byte
    // order mark stays in the first line, to be written back with it.
    std::string decoded;
    std::string_view text = bytes;
    if (bytes.starts_with(kUtf16ByteOrderMark)) {
        file.m_encoding = Encoding::Utf16Le;
        decoded = utf8FromUtf16Le(bytes, Utf16Mapping::Wtf8);
        text = decoded;
    }
    // What is kept of the text is never more than the text.
    file.m_text.reserve(text.size());

    LineReader reader(text);
    reader.next();
    const HeaderLine header = readHeaderLine(reader);
    if (!header.lineBreak.empty())
        file.m_lineBreak = header.lineBreak;
    if (header.kind == HeaderLine::Kind::Missing) {
        // A header of the file's own kind: version 5.00 is the one in UTF-16.
        badLine(reader.number());
        if (file.m_encoding == Encoding::Utf16Le)
            file.m_format = Format::Version5;
        const std::string_view newHeader =
            file.m_format == Format::Version5 ? kVersion5Header : kHeader;
        file.appendSegment(Segment::Kind::Other, std::string(header.byteOrderMark) +
                                                     std::string(newHeader) + file.m_lineBreak);
    } else {
        if (header.kind == HeaderLine::Kind::Version5)
            file.m_format = Format::Version5;
        file.appendSegment(Segment::Kind::Other, reader.raw());
    }
    const bool textInUtf16 = file.m_format == Format::Version5;

    // Without a header the first line may still be a key or a comment.
    bool lineRead = header.kind == HeaderLine::Kind::Missing;
    bool inKey = false;
    while (lineRead || reader.next()) {
        // The first line's byte order mark went to the new header.
        const std::size_t skipped = lineRead ? header.byteOrderMark.size() : 0;
        lineRead = false;
        const std::size_t start = reader.start() + skipped;
        const std::string_view line = trimLeft(reader.content().substr(skipped));
        const LineReading kept = readLine(reader, line, inKey, textInUtf16);
        if (kept.kind == LineReading::Kind::NotUnderstood) {
            // Left out, with the lines a value went on over.
            badLine(kept.badLine);
            continue;
        }
        const Segment::Kind kind = kept.kind == LineReading::Kind::Key     ? Segment::Kind::Key
                                   : kept.kind == LineReading::Kind::Value ? Segment::Kind::Value
                                                                           : Segment::Kind::Other;
        file.appendSegment(kind, text.substr(start, reader.position() - start));
    }
    // UTF-16 comes in pairs of bytes; an odd one at the end belongs to no
    // character and cannot be kept.
    if (file.m_encoding == Encoding::Utf16Le && bytes.size() % 2 != 0)
        badLine(reader.number());
    return reading;
}

std::string RegistryFile::text() const
{
    std::size_t size = 0;
    for (const Segment &segment : m_segments)
        size += segment.end - segment.begin;
    std::string text;
    text.reserve(size);
    for (const Segment &segment : m_segments)
        text += textOf(segment);
    if (m_encoding == Encoding::Utf16Le)
        return utf16LeFromUtf8(text, Utf16Mapping::Wtf8);
    return text;
}

bool RegistryFile::hasKey(std::string_view keyPath) const
{
    return findKey(keyPath).has_value();
}

void RegistryFile::createKey(std::string_view keyPath)
{
    if (hasKey(keyPath))
        return;
    endWithLineBreak(m_segments.size() - 1);
    // A blank line before each key and after the last, as regedit writes them.
    const Segment &last = m_segments.back();
    const std::string_view lastText = withoutLineBreak(textOf(last));
    const std::size_t lastLineStart = lastText.find_last_of("\r\n");
    const std::string_view lastLine =
        lastLineStart == std::string_view::npos ? lastText : lastText.substr(lastLineStart + 1);
    const bool lastIsBlank = last.kind == Segment::Kind::Other &&
                             lastLine.find_first_not_of(" \t") == std::string_view::npos;
    if (!lastIsBlank)
        appendSegment(Segment::Kind::Other, m_lineBreak);
    appendSegment(Segment::Kind::Key, '[' + std::string(keyPath) + ']' + m_lineBreak);
    appendSegment(Segment::Kind::Other, m_lineBreak);
}

std::optional<RegistryValue> RegistryFile::value(std::string_view keyPath,
                                                 std::string_view name) const
{
    const auto index = findValue(keyPath, name);
    if (!index)
        return std::nullopt;
    LineReader reader(textOf(m_segments[*index]));
    reader.next();
    Parsed<ValueLines> value =
        readValue(reader, trimLeft(reader.content()), m_format == Format::Version5);
    // Every value kept was read whole when the file was.
    if (!value.result)
        return std::nullopt;
    return std::move(value.result->value);
}

void RegistryFile::setValue(std::string_view keyPath, std::string_view name,
                            const RegistryValue &value)
{
    const std::string lines = formatValue(name, value, m_lineBreak, m_format == Format::Version5);
    if (const auto index = findValue(keyPath, name)) {
        m_segments[*index] = storedSegment(Segment::Kind::Value, lines);
        return;
    }
    createKey(keyPath);
    // After the last value of the key's last section, before any blank lines.
    std::size_t position = *findKey(keyPath) + 1;
    for (std::size_t i = position;
         i < m_segments.size() && m_segments[i].kind != Segment::Kind::Key; ++i) {
        if (m_segments[i].kind == Segment::Kind::Value)
            position = i + 1;
    }
    endWithLineBreak(position - 1);
    m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(position),
                      storedSegment(Segment::Kind::Value, lines));
}

std::string_view RegistryFile::textOf(const Segment &segment) const
{
    return std::string_view(m_text).substr(segment.begin, segment.end - segment.begin);
}

RegistryFile::Segment RegistryFile::storedSegment(Segment::Kind kind, std::string_view text)
{
    Segment segment;
    segment.begin = m_text.size();
    m_text += text;
    segment.end = m_text.size();
    segment.kind = kind;
    return segment;
}

void RegistryFile::appendSegment(Segment::Kind kind, std::string_view text)
{
    if (kind == Segment::Kind::Other && !m_segments.empty() &&
        m_segments.back().kind == Segment::Kind::Other && m_segments.back().end == m_text.size()) {
        m_text += text;
        m_segments.back().end = m_text.size();
        return;
    }
    m_segments.push_back(storedSegment(kind, text));
}

std::optional<std::size_t> RegistryFile::findValue(std::string_view keyPath,
                                                   std::string_view name) const
{
    // When the same value appears more than once, the last one counts.
    std::optional<std::size_t> found;
    bool inKey = false;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const Segment &segment = m_segments[i];
        if (segment.kind == Segment::Kind::Key) {
            const auto path = readKeyLine(trimLeft(withoutLineBreak(textOf(segment))));
            inKey = path && ascii::equalNoCase(*path, keyPath);
        } else if (segment.kind == Segment::Kind::Value && inKey) {
            const std::string_view text = trimLeft(textOf(segment));
            const auto valueName = readValueName(text.substr(0, text.find_first_of("\r\n")));
            if (valueName && ascii::equalNoCase(valueName->name, name))
                found = i;
        }
    }
    return found;
}

std::optional<std::size_t> RegistryFile::findKey(std::string_view keyPath) const
{
    for (std::size_t i = m_segments.size(); i-- > 0;) {
        if (m_segments[i].kind != Segment::Kind::Key)
            continue;
        const auto path = readKeyLine(trimLeft(withoutLineBreak(textOf(m_segments[i]))));
        if (path && ascii::equalNoCase(*path, keyPath))
            return i;
    }
    return std::nullopt;
}

void RegistryFile::endWithLineBreak(std::size_t index)
{
    Segment &segment = m_segments[index];
    if (endsWithLineBreak(textOf(segment)))
        return;
    if (segment.end == m_text.size()) {
        m_text += m_lineBreak;
        segment.end = m_text.size();
        return;
    }
    // Copied first: storing it may move the text it comes from.
    const std::string lines = std::string(textOf(segment)) + m_lineBreak;
    segment = storedSegment(segment.kind, lines);
}

} // namespace cellwright::settings
