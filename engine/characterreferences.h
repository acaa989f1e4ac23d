#pragma once

// Character references in text (not in attribute values), decoded as a
// browser decodes them: every named reference of the HTML5 list, the old
// names that a page may write without ";" also without it (the longest name
// that begins the text after "&" is taken), and decimal and hexadecimal
// references, with the replacements browsers apply to the values that are
// not characters. Python's html.unescape follows the same rules and is what
// the tests compare with.

#include <string>
#include <string_view>

namespace cellwright::engine {

// Appends text to out in UTF-8 with its references decoded.
void appendDecodedReferences(std::string_view text, std::string &out);

// text with its references decoded.
std::string DecodeCharacterReferences(std::string_view text);

} // namespace cellwright::engine
