#pragma once

// Markup in a cell's source, for the clean mode: where a tag, comment or
// other markup that starts at a "<" ends, and whether it breaks the line in a
// browser (see kLineBreakingTags in celltext.h).

#include <cstddef>
#include <string_view>

namespace cellwright::engine {

// Markup at `at`, and whether it breaks the line.
struct Markup
{
    std::size_t end;
    bool breaksLine;
};

// From a "<" at `at`: the markup that starts there, its end being `at`
// itself when the "<" is text.
Markup readMarkup(std::string_view text, std::size_t at);

} // namespace cellwright::engine
