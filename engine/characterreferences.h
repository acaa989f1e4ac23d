#pragma once

// Character references in text (not in attribute values), decoded as a
// browser decodes them: every named reference of the HTML5 list, the old
// names that a page may write without ";" also without it (the longest name
// that begins the text after "&" is taken), and decimal and hexadecimal
// references, with the replacements browsers apply to the values that are
// not characters. Python's html.unescape follows the same rules and is what
// the tests compare with.

#include <cstddef>
#include <string>
#include <string_view>

namespace cellwright::engine {

// From the "&" at amp in text: appends the text of the reference that starts
// there, or the "&" alone where none does, and returns where the text after
// what was taken begins.
std::size_t appendReferenceAt(std::string_view text, std::size_t amp, std::string &out);

// Appends text to out in UTF-8 with its references decoded.
void appendDecodedReferences(std::string_view text, std::string &out);

// text with its references decoded.
std::string DecodeCharacterReferences(std::string_view text);

} // namespace cellwright::engine
