#pragma once

// Line-break removal: the exact mode reads an input as its lines joined with
// nothing between them.

#include <cstddef>

namespace cellwright::engine {

// Copies in[0, size) to out without its line breaks and returns how many
// bytes it kept: LF, CR LF and lone CR all vanish, every CR and LF byte goes.
// out has room for size bytes; it may also be in itself (inPlace), and then
// no store may reach bytes that are still to be read.
std::size_t removeLineBreaks(const char *in, std::size_t size, char *out, bool inPlace);

} // namespace cellwright::engine
