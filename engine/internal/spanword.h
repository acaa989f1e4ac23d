#pragma once

// The span word ("colspan") of the exact mode and the run of digits after
// it: where it stands, and what the digits count.

#include "core/ascii.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cellwright::engine {

inline constexpr std::string_view kSpanWord = "colspan";

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// First "colspan" (any case) at or after from.
std::size_t findSpanWord(std::string_view s, std::size_t from);

// The end of the run of digits that starts at from (from when none does).
inline std::size_t endOfDigits(std::string_view s, std::size_t from)
{
    while (from < s.size() && isDigit(s[from]))
        ++from;
    return from;
}

// A run of digits as a span count; leading zeros are allowed. Throws
// EConvertError for a value above 2147483647.
std::int32_t spanValue(std::string_view digits);

// Whether a removal that puts a and b side by side may form the span word:
// a must be able to end a part of it and b to begin the rest.
inline bool mayJoinIntoSpanWord(char a, char b)
{
    constexpr std::string_view word = kSpanWord;
    const std::size_t ends = word.substr(0, word.size() - 1).find(ascii::toLower(a));
    const std::size_t begins = word.substr(1).find(ascii::toLower(b));
    return ends != std::string_view::npos && begins != std::string_view::npos;
}

} // namespace cellwright::engine
