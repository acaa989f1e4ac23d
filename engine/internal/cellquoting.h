#pragma once

// Quoting of a cell as CSV readers expect it (RFC 4180): a cell whose text
// holds the delimiter, a double quote, a CR or an LF is written in double
// quotes with each double quote doubled; any other cell is written as it is,
// so a line without such a cell is the same with quoting or without.

#include "engine/internal/markerscan.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/internal/simd.h"

namespace cellwright::engine {

// Whether text holds a double quote, a CR, an LF or the delimiter: one look
// at each byte for all four, sixteen bytes at a time where SSE2 is there,
// as nearly every cell holds none of them.
inline bool cellNeedsQuotes(std::string_view text, std::string_view delimiter)
{
    // With the empty delimiter, only the other three count.
    const char lead = delimiter.empty() ? '"' : delimiter.front();
    const auto startsDelimiterAt = [&](std::size_t i) {
        return !delimiter.empty() && text.substr(i, delimiter.size()) == delimiter;
    };
    std::size_t i = 0;
#if CELLWRIGHT_SSE2_SCANNERS
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i leadByte = _mm_set1_epi8(lead);
    // A short cell, the usual one, is read in one step where the bytes
    // after it may be read; they are masked off.
    for (; i < text.size(); i += 16) {
        const std::size_t left = text.size() - i;
        if (left < 16 && !scan::loadStaysInPage(text.data() + i, 16))
            break;
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i));
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf));
        unsigned hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), breaks),
                                           _mm_cmpeq_epi8(chunk, leadByte))) &
            scan::lowBits(left));
        for (; hits != 0; hits &= hits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(hits));
            const char c = text[at];
            if (c == '"' || c == '\r' || c == '\n' || startsDelimiterAt(at))
                return true;
        }
    }
#endif
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\r' || c == '\n' || (c == lead && startsDelimiterAt(i)))
            return true;
    }
    return false;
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
