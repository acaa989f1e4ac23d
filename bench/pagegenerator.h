#pragma once

// Pages for the benchmarks: realistic ones made of many rows, and the
// adversarial ones that break naive marker searches.

#include <cstddef>
#include <string>
#include <string_view>

namespace cellwright::bench {

enum class PageKind
{
    DataTable,        // a pretty-printed data table, one row per line
    MinifiedTable,    // the same table on one line
    TablesInMarkup,   // several tables inside a lot of other markup
    OpenTags,         // "<" with no ">" after it, in one cell
    TaggedSpanCell,   // one cell full of tags and the word colspan
    EndsWithoutStart, // "</tr>" with no "<tr"
    StartsWithoutEnd, // "<tr" with no end
};

std::string_view pageKindName(PageKind kind);

// A page of about the given size in bytes.
std::string makePage(PageKind kind, std::size_t size);

} // namespace cellwright::bench
