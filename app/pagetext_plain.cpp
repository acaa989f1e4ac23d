// The page's text without Qt (the converter of a build without the window
// program): a byte order mark for UTF-8 or UTF-16, else the character set
// declared in the page's first 1024 bytes when it is one this reading knows
// (UTF-8, windows-1252 and their labels; a UTF-16 label means UTF-8 and
// x-user-defined windows-1252, as browsers take them), else UTF-8 when
// valid, else windows-1252. A label browsers do not know is passed over; any
// other set browsers know is refused with the error the window gives for a
// set it cannot decode.

#include "app/pagetext.h"

#include "core/ascii.h"
#include "core/errors.h"

#include <array>
#include <cstdint>

namespace cellwright::app {

namespace {

void appendUtf8(std::uint32_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string windows1252(std::string_view bytes)
{
    static constexpr std::array<std::uint16_t, 32> k80To9F = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        appendUtf8(code >= 0x80 && code < 0xA0 ? k80To9F[code - 0x80] : code, out);
    }
    return out;
}

std::string utf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = [&](std::size_t at) {
            const auto a = static_cast<unsigned char>(bytes[at]);
            const auto b = static_cast<unsigned char>(bytes[at + 1]);
            return std::uint32_t(bigEndian ? (a << 8) | b : (b << 8) | a);
        };
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c, out);
    }
    if (bytes.size() % 2 != 0)
        appendUtf8(0xFFFD, out);
    return out;
}

bool validUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80                ? 1
                             : c >= 0xC2 && c < 0xE0 ? 2
                             : c >= 0xE0 && c < 0xF0 ? 3
                             : c >= 0xF0 && c < 0xF5 ? 4
                                                     : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        std::uint32_t value = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value < 0xE000))) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// The name after the first "charset=" in the page's first 1024 bytes, in
// lower case; empty when there is none.
std::string declaredCharset(std::string_view bytes)
{
    std::string head(bytes.substr(0, 1024));
    for (char &c : head)
        c = ascii::toLower(c);
    const std::size_t at = head.find("charset=");
    if (at == std::string::npos)
        return {};
    std::size_t i = at + 8;
    while (i < head.size() && (head[i] == '"' || head[i] == '\'' || head[i] == ' '))
        ++i;
    std::string name;
    for (; i < head.size() && head[i] != '"' && head[i] != '\'' && head[i] != ' ' &&
           head[i] != ';' && head[i] != '>' && head[i] != '/';
         ++i)
        name += head[i];
    return name;
}

struct EncodingLabel
{
    std::string_view label;
    std::string_view encoding;
};

constexpr EncodingLabel kEncodingLabels[] = {
#include "encodinglabels.inc"
};

// The encoding a declared label names; empty for a label browsers do not know.
std::string_view encodingOfLabel(std::string_view label)
{
    for (const EncodingLabel &known : kEncodingLabels)
        if (known.label == label)
            return known.encoding;
    return {};
}

} // namespace

std::string pageTextAsUtf8(std::string_view bytes, std::string_view pageName)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return utf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return utf16(bytes.substr(2), true);
    const std::string declared = declaredCharset(bytes);
    const std::string_view encoding = encodingOfLabel(declared);
    const bool declaresWindows1252 = encoding == "windows-1252" || encoding == "x-user-defined";
    const bool readable = encoding.empty() || declaresWindows1252 || encoding == "UTF-8" ||
                          encoding == "UTF-16LE" || encoding == "UTF-16BE";
    if (!readable)
        throw EPageError::unknownCharacterSet(pageName, declared);
    if (!declaresWindows1252 && validUtf8(bytes))
        return std::string(bytes);
    return windows1252(bytes);
}

} // namespace cellwright::app
