/*
 * Converts between UTF-16LE byte strings and UTF-8 byte strings in two mappings. characterAt
 * decodes one UTF-8 character strictly, and utf16LeFromUtf8 walks the text with it: each character
 * becomes one or two units, and each byte that starts none becomes the escape unit kEscapeBase
 * plus that byte. utf8FromUtf16Le reads two bytes per unit, low byte first, joins surrogate pairs,
 * turns escape units back into bytes only under EscapedBytes, and writes any other unit as UTF-8,
 * lone surrogates included.
 */
#include "settings/utf16text.h"

#include <cstdint>
#include <optional>

namespace cellwright::settings {

namespace {

// Only bytes 0x80 to 0xFF can fail to start a character, since every byte below 0x80 decodes, so
// escapes fall in 0xDC80 to 0xDCFF, the range the reading side turns back into bytes.
constexpr std::uint32_t kEscapeBase = 0xDC00;

bool isHighSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string &text, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void appendUnit(std::string &bytes, std::uint32_t unit)
{
    // Low byte first. The callers pass units below 0x10000, so the shifted byte fits.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
}

void appendUtf16(std::string &bytes, std::uint32_t codePoint)
{
    if (codePoint < 0x10000) {
        appendUnit(bytes, codePoint);
        return;
    }
    // U+1F600 gives 0xF600; 0xF600 >> 10 = 0x3D, so the high unit is 0xD83D, and 0xF600 & 0x3FF =
    // 0x200, so the low unit is 0xDE00.
    codePoint -= 0x10000;
    appendUnit(bytes, 0xD800 | codePoint >> 10);
    appendUnit(bytes, 0xDC00 | (codePoint & 0x3FF));
}

struct Character
{
    std::uint32_t codePoint;
    std::size_t length;
};

// The character that starts at `pos`, when the bytes there are one in UTF-8
// (the shortest form, at most U+10FFFF). With `surrogates`, the three-byte
// forms of U+D800 to U+DFFF count as characters too.
std::optional<Character> characterAt(std::string_view text, std::size_t pos, bool surrogates)
{
    // Reads text[pos], so pos must be below text.size(); both callers loop only while that holds.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return Character{lead, 1};
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t smallest = 0;
    // Continuation bytes 0x80 to 0xBF and leads from 0xF8 up reach the else and start no
    // character.
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos < length)
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // The shortest-form check rejects C0 80, which decodes to 0 and is below 0x80; F4 90 80 80
    // decodes to 0x110000 and fails the upper bound.
    if (codePoint < smallest || codePoint > 0x10FFFF || (surrogate && !surrogates))
        return std::nullopt;
    return Character{codePoint, length};
}

} // namespace

std::size_t utf8CharacterLength(std::string_view text, std::size_t pos)
{
    const auto character = characterAt(text, pos, false);
    return character ? character->length : 0;
}

std::string utf8FromUtf16Le(std::string_view utf16, Utf16Mapping mapping)
{
    std::string text;
    text.reserve(utf16.size());
    // Integer division drops an odd trailing byte.
    const std::size_t units = utf16.size() / 2;
    const auto unitAt = [utf16](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(utf16[2 * i]) |
                                          static_cast<unsigned char>(utf16[2 * i + 1]) << 8);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high unit at the end, or one
        // before a non-low unit, falls through as a lone surrogate.
        if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (mapping == Utf16Mapping::EscapedBytes && unit >= kEscapeBase + 0x80 &&
                   unit <= kEscapeBase + 0xFF) {
            // Pairs are joined first, so a DCxx unit right after a high surrogate stays part of
            // its pair and is never taken for an escaped byte.
            text += static_cast<char>(unit - kEscapeBase);
        } else {
            appendUtf8(text, unit); // an unpaired surrogate takes three bytes
        }
    }
    return text;
}

std::string utf16LeFromUtf8(std::string_view text, Utf16Mapping mapping)
{
    std::string bytes;
    bytes.reserve(2 * text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Under Wtf8, the three-byte form of a lone surrogate that utf8FromUtf16Le wrote decodes
        // back to one unit. Under EscapedBytes those bytes fail, and each is escaped on its own,
        // so ED A0 80 becomes DCED DCA0 DC80.
        const auto character = characterAt(text, pos, mapping == Utf16Mapping::Wtf8);
        if (character) {
            appendUtf16(bytes, character->codePoint);
            pos += character->length;
        } else {
            // Advancing a single byte resynchronises on the next byte, which may start a valid
            // character.
            appendUnit(bytes, kEscapeBase + static_cast<unsigned char>(text[pos]));
            ++pos;
        }
    }
    return bytes;
}

} // namespace cellwright::settings
