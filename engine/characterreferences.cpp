#include "characterreferences.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace cellwright::engine {

namespace {

struct NamedReference
{
    std::string_view name;
    std::string_view text;
};

constexpr NamedReference kNamedReferences[] = {
#include "characterreferencetable.inc"
};

constexpr std::size_t kLongestName = 32; // characters after "&", without the ";"

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Numeric references to the C1 controls stand for the characters that
// windows-1252 puts there; the five it leaves undefined stay themselves.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Values that decode to nothing: controls other than the blanks, and the
// noncharacters.
bool decodesToNothing(std::uint32_t value)
{
    return (value >= 0x01 && value <= 0x08) || value == 0x0B || (value >= 0x0E && value <= 0x1F) ||
           (value >= 0x7F && value <= 0x9F) || (value >= 0xFDD0 && value <= 0xFDEF) ||
           (value & 0xFFFE) == 0xFFFE;
}

// value is saturated: anything past U+10FFFF stands as one value past it.
void appendNumericReference(std::uint32_t value, std::string &out)
{
    if (value == 0) {
        appendUtf8(kReplacementCharacter, out);
        return;
    }
    if (value >= 0x80 && value <= 0x9F) {
        appendUtf8(kWindows1252High[value - 0x80], out);
        return;
    }
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        appendUtf8(kReplacementCharacter, out);
        return;
    }
    if (decodesToNothing(value))
        return;
    appendUtf8(static_cast<char32_t>(value), out);
}

bool isDecimal(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// After "&#" at from: the reference's end (past its ";" when it has one), or
// from itself when no digit follows.
std::size_t decodeNumeric(std::string_view text, std::size_t from, std::string &out)
{
    const bool hex = from < text.size() && (text[from] == 'x' || text[from] == 'X');
    std::size_t i = hex ? from + 1 : from;
    const std::size_t digitsBegin = i;
    std::uint32_t value = 0;
    constexpr std::uint32_t kPastLast = 0x110000;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hexValue(text[i]) : (isDecimal(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit),
                                        kPastLast);
    }
    if (i == digitsBegin)
        return from;
    if (i < text.size() && text[i] == ';')
        ++i;
    appendNumericReference(value, out);
    return i;
}

// Bytes that end the run of characters a name is looked for in.
bool endsNameRun(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&' || c == '#' ||
           c == ';';
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// After "&" at from: the end of the reference taken there (from itself when
// no name begins the text there).
std::size_t decodeNamed(std::string_view text, std::size_t from, std::string &out)
{
    // The run: up to 32 characters that may be in a name or not, then an
    // optional ";". Names are ASCII, but the run counts characters.
    std::size_t end = from;
    for (std::size_t characters = 0; end < text.size() && !endsNameRun(text[end]);) {
        if (!isContinuationByte(text[end]) && characters++ == kLongestName)
            break;
        ++end;
    }
    if (end == from)
        return from;
    if (end < text.size() && text[end] == ';')
        ++end;
    const std::string_view run = text.substr(from, end - from);
    // The longest name that begins the run. Names with ";" match only the
    // whole run, as ";" can only end it.
    for (std::size_t length = run.size(); length >= 2; --length) {
        const std::string_view candidate = run.substr(0, length);
        const auto found = std::lower_bound(
            std::begin(kNamedReferences), std::end(kNamedReferences), candidate,
            [](const NamedReference &entry, std::string_view name) { return entry.name < name; });
        if (found != std::end(kNamedReferences) && found->name == candidate) {
            out.append(found->text);
            return from + length;
        }
    }
    return from;
}

} // namespace

std::size_t appendReferenceAt(std::string_view text, std::size_t amp, std::string &out)
{
    const std::size_t next = amp + 1;
    const bool numeric = next < text.size() && text[next] == '#';
    const std::size_t after = numeric ? next + 1 : next;
    const std::size_t end =
        numeric ? decodeNumeric(text, after, out) : decodeNamed(text, after, out);
    if (end != after)
        return end;
    out.push_back('&'); // not a reference: the "&" stays as it is
    return next;
}

void appendDecodedReferences(std::string_view text, std::string &out)
{
    std::size_t copied = 0;
    for (std::size_t amp = text.find('&'); amp != std::string_view::npos;
         amp = text.find('&', copied)) {
        out.append(text.substr(copied, amp - copied));
        copied = appendReferenceAt(text, amp, out);
    }
    out.append(text.substr(copied));
}

std::string DecodeCharacterReferences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendDecodedReferences(text, out);
    return out;
}

} // namespace cellwright::engine
