#pragma once

// Quoting of a cell as CSV readers expect it (RFC 4180): a cell whose text
// holds the delimiter, a double quote, a CR or an LF is written in double
// quotes with each double quote doubled; any other cell is written as it is,
// so a line without such a cell is the same with quoting or without.

#include <cstring>
#include <string>
#include <string_view>

namespace cellwright::engine {

inline bool cellNeedsQuotes(std::string_view text, std::string_view delimiter)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c == '"' || c == '\r' || c == '\n')
            return true;
    if (delimiter.empty())
        return false;
    if (delimiter.size() == 1)
        return std::memchr(text.data(), delimiter.front(), text.size()) != nullptr;
    return text.find(delimiter) != std::string_view::npos;
}

// text in double quotes, each double quote doubled.
inline std::string quotedCell(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (const char c : text) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace cellwright::engine
