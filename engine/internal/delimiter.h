#pragma once

#include <string_view>

namespace cellwright::engine {

// Appends the delimiter to a line (a std::string or a LineBuffer). The usual
// delimiter is one byte, and appending it as one saves a copy call per cell.
template <typename Line> inline void appendDelimiter(Line &line, std::string_view delimiter)
{
    if (delimiter.size() == 1)
        line.push_back(delimiter.front());
    else
        line.append(delimiter);
}

} // namespace cellwright::engine
