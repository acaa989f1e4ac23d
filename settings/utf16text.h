#pragma once

// UTF-16 little-endian text, as the Windows registry and its editor keep it,
// and the program's UTF-8 byte strings. Two ways of going between them, for
// two different needs:
//
// - Whole files (Wtf8): every UTF-16 text comes back exactly, even one with
//   a surrogate that has no partner, which becomes the three bytes UTF-8
//   would give it on its own.
// - Registry data (EscapedBytes): every byte string comes back exactly, even
//   one that is not UTF-8 (the delimiter is any bytes): a byte that is not
//   part of a UTF-8 character is written as the unpaired surrogate U+DC00
//   plus the byte (U+DC80 to U+DCFF), and read back as that byte.

#include <string>
#include <string_view>

namespace cellwright::settings {

enum class Utf16Mapping
{
    Wtf8,
    EscapedBytes
};

// From UTF-16LE bytes; an odd byte at the end, which holds no character, is
// left out.
std::string utf8FromUtf16Le(std::string_view utf16, Utf16Mapping mapping);

// To UTF-16LE bytes.
std::string utf16LeFromUtf8(std::string_view text, Utf16Mapping mapping);

// How many bytes the UTF-8 character at `pos` takes: 1 to 4, or 0 when the
// bytes there are none (not the shortest form, a surrogate, above U+10FFFF,
// or cut off).
std::size_t utf8CharacterLength(std::string_view text, std::size_t pos);

} // namespace cellwright::settings
