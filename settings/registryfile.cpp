#include "settings/registryfile.h"

#include "settings/utf16text.h"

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

char foldCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return foldCase(x) == foldCase(y); });
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalNoCase(s.substr(0, prefix.size()), prefix);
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

// The lines of a text, each with its line break, and each line's content
// without it (a CR before the LF belongs to the break).
class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    bool next()
    {
        if (m_pos >= m_text.size())
            return false;
        const std::size_t end = m_text.find('\n', m_pos);
        const std::size_t stop = end == std::string_view::npos ? m_text.size() : end + 1;
        m_raw = m_text.substr(m_pos, stop - m_pos);
        m_content = m_raw;
        if (!m_content.empty() && m_content.back() == '\n')
            m_content.remove_suffix(1);
        if (!m_content.empty() && m_content.back() == '\r')
            m_content.remove_suffix(1);
        m_pos = stop;
        ++m_number;
        return true;
    }

    std::string_view raw() const { return m_raw; }
    std::string_view content() const { return m_content; }
    int number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string_view m_raw;
    std::string_view m_content;
    int m_number = 0;
};

// A hex list: bytes as one or two hex digits separated by commas, carried
// on to the next line by a backslash at the end of a line. Adds every line
// it reads to `lines`.
std::string readHexList(std::string_view firstPart, LineReader &reader, std::string &lines)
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
            throw RegistryFile::SyntaxError(lineNumber);
        lines += reader.raw();
        lineNumber = reader.number();
        part = trimLeft(reader.content());
    }

    std::string bytes;
    if (trim(joined).empty())
        return bytes;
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
            throw RegistryFile::SyntaxError(badLine);
        }
        bytes += static_cast<char>(*number);
        if (comma == std::string::npos)
            return bytes;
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
RegistryValue readData(std::string_view data, LineReader &reader, std::string &lines,
                       bool textInUtf16)
{
    const int lineNumber = reader.number();
    if (data.starts_with('"')) {
        std::size_t pos = 0;
        auto text = readQuoted(data, pos);
        if (!text || !trim(data.substr(pos)).empty())
            throw RegistryFile::SyntaxError(lineNumber);
        text->push_back('\0');
        return {kRegSz, std::move(*text)};
    }
    if (startsWithNoCase(data, "dword:")) {
        const auto number = parseHexNumber(trimRight(data.substr(6)));
        if (!number)
            throw RegistryFile::SyntaxError(lineNumber);
        return {kRegDword, littleEndian(*number)};
    }
    if (startsWithNoCase(data, "hex:"))
        return {kRegBinary, readHexList(data.substr(4), reader, lines)};
    if (startsWithNoCase(data, "hex(")) {
        const std::size_t close = data.find("):");
        const auto type = close == std::string_view::npos
                              ? std::nullopt
                              : parseHexNumber(data.substr(4, close - 4));
        if (!type)
            throw RegistryFile::SyntaxError(lineNumber);
        std::string bytes = readHexList(data.substr(close + 2), reader, lines);
        if (textInUtf16 && holdsText(*type))
            bytes = utf8FromUtf16Le(bytes, Utf16Mapping::EscapedBytes);
        return {*type, std::move(bytes)};
    }
    throw RegistryFile::SyntaxError(lineNumber);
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
    m_entries.push_back({Entry::Kind::Other, std::string(kHeader) + m_lineBreak, {}, {}, {}});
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
    file.m_entries.clear();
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

    LineReader reader(text);
    reader.next();
    const std::string_view byteOrderMark =
        reader.raw().starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view();
    const std::string_view header = reader.content().substr(byteOrderMark.size());
    if (reader.raw().ends_with("\r\n"))
        file.m_lineBreak = "\r\n";
    const bool headerRead = trimRight(header) == kHeader || trimRight(header) == kVersion5Header;
    if (headerRead) {
        if (trimRight(header) == kVersion5Header)
            file.m_format = Format::Version5;
        file.m_entries.push_back({Entry::Kind::Other, std::string(reader.raw()), {}, {}, {}});
    } else {
        // A header of the file's own kind: version 5.00 is the one in UTF-16.
        badLine(reader.number());
        if (file.m_encoding == Encoding::Utf16Le)
            file.m_format = Format::Version5;
        const std::string_view newHeader =
            file.m_format == Format::Version5 ? kVersion5Header : kHeader;
        file.m_entries.push_back(
            {Entry::Kind::Other,
             std::string(byteOrderMark) + std::string(newHeader) + file.m_lineBreak,
             {},
             {},
             {}});
    }
    const bool textInUtf16 = file.m_format == Format::Version5;

    // Without a header the first line may still be a key or a comment.
    bool lineRead = !headerRead;
    std::optional<std::string> currentKey;
    while (lineRead || reader.next()) {
        // The first line's byte order mark went to the new header.
        const std::size_t skipped = lineRead ? byteOrderMark.size() : 0;
        lineRead = false;
        const int lineNumber = reader.number();
        Entry entry;
        entry.lines = reader.raw().substr(skipped);
        const std::string_view line = trimLeft(reader.content().substr(skipped));
        try {
            if (line.empty() || line.starts_with(';')) {
                entry.kind = Entry::Kind::Other;
            } else if (line.starts_with('[')) {
                // Until a key is understood, no value has a key to go to.
                currentKey.reset();
                // "[-key]" deletes a key when imported; a store holds no deletions.
                const std::string_view bracketed = trimRight(line);
                if (bracketed.size() < 3 || !bracketed.ends_with(']') || bracketed[1] == '-')
                    throw SyntaxError(lineNumber);
                entry.kind = Entry::Kind::Key;
                entry.keyPath = bracketed.substr(1, bracketed.size() - 2);
                currentKey = entry.keyPath;
            } else if (line.starts_with('"') || line.starts_with('@')) {
                if (!currentKey)
                    throw SyntaxError(lineNumber);
                std::size_t pos = 1;
                if (line.starts_with('"')) {
                    pos = 0;
                    auto name = readQuoted(line, pos);
                    if (!name)
                        throw SyntaxError(lineNumber);
                    entry.name = std::move(*name);
                }
                if (pos >= line.size() || line[pos] != '=')
                    throw SyntaxError(lineNumber);
                entry.kind = Entry::Kind::Value;
                entry.keyPath = *currentKey;
                entry.value = readData(line.substr(pos + 1), reader, entry.lines, textInUtf16);
            } else {
                throw SyntaxError(lineNumber);
            }
        } catch (const SyntaxError &error) {
            // Left out, with the lines a value went on over.
            badLine(error.line());
            continue;
        }
        file.m_entries.push_back(std::move(entry));
    }
    // UTF-16 comes in pairs of bytes; an odd one at the end belongs to no
    // character and cannot be kept.
    if (file.m_encoding == Encoding::Utf16Le && bytes.size() % 2 != 0)
        badLine(reader.number());
    return reading;
}

std::string RegistryFile::text() const
{
    std::string text;
    for (const Entry &entry : m_entries)
        text += entry.lines;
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
    endLastEntryWithLineBreak();
    // A blank line before each key and after the last, as regedit writes them.
    const Entry &last = m_entries.back();
    const bool lastIsBlank = last.kind == Entry::Kind::Other &&
                             last.lines.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!lastIsBlank)
        m_entries.push_back({Entry::Kind::Other, m_lineBreak, {}, {}, {}});
    m_entries.push_back({Entry::Kind::Key,
                         '[' + std::string(keyPath) + ']' + m_lineBreak,
                         std::string(keyPath),
                         {},
                         {}});
    m_entries.push_back({Entry::Kind::Other, m_lineBreak, {}, {}, {}});
}

std::optional<RegistryValue> RegistryFile::value(std::string_view keyPath,
                                                 std::string_view name) const
{
    if (const auto index = findValue(keyPath, name))
        return m_entries[*index].value;
    return std::nullopt;
}

void RegistryFile::setValue(std::string_view keyPath, std::string_view name,
                            const RegistryValue &value)
{
    Entry entry{Entry::Kind::Value,
                formatValue(name, value, m_lineBreak, m_format == Format::Version5),
                std::string(keyPath), std::string(name), value};
    if (const auto index = findValue(keyPath, name)) {
        m_entries[*index] = std::move(entry);
        return;
    }
    createKey(keyPath);
    // After the last value of the key's last section, before any blank lines.
    std::size_t position = *findKey(keyPath) + 1;
    for (std::size_t i = position; i < m_entries.size() && m_entries[i].kind != Entry::Kind::Key;
         ++i) {
        if (m_entries[i].kind == Entry::Kind::Value)
            position = i + 1;
    }
    if (!m_entries[position - 1].lines.ends_with('\n'))
        m_entries[position - 1].lines += m_lineBreak;
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
}

std::optional<std::size_t> RegistryFile::findValue(std::string_view keyPath,
                                                   std::string_view name) const
{
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        const Entry &entry = m_entries[i];
        if (entry.kind == Entry::Kind::Value && equalNoCase(entry.keyPath, keyPath) &&
            equalNoCase(entry.name, name))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> RegistryFile::findKey(std::string_view keyPath) const
{
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        if (m_entries[i].kind == Entry::Kind::Key && equalNoCase(m_entries[i].keyPath, keyPath))
            return i;
    }
    return std::nullopt;
}

void RegistryFile::endLastEntryWithLineBreak()
{
    if (!m_entries.back().lines.ends_with('\n'))
        m_entries.back().lines += m_lineBreak;
}

} // namespace cellwright::settings
