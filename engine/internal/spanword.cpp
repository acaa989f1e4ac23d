/*
 * Finds the span word in a text and turns the digits after it into a count. ReadColSpan builds on
 * the 1-based FindNoCase search: it skips to the first digit after the word and hands the digit
 * run to spanValue.
 */
#include "engine/internal/spanword.h"

#include "core/ascii.h"
#include "core/errors.h"
#include "engine/internal/markerscan.h"
#include "engine/tableconverter.h"

#include <algorithm>

namespace cellwright::engine {

using scan::findMasked;
using scan::isLetter;
using scan::npos;

std::size_t findSpanWord(std::string_view s, std::size_t from)
{
    if (s.size() < kSpanWord.size())
        return npos;
    // The last start where all seven letters still fit: for a text of 9 bytes it is 2, so s[i + 6]
    // stays in range.
    const std::size_t last = s.size() - kSpanWord.size();
    for (std::size_t i = findMasked(s, from, 'c', 0x20); i != npos && i <= last;
         i = findMasked(s, i + 1, 'c', 0x20)) {
        if (isLetter(s[i + 1], 'o') && isLetter(s[i + 2], 'l') && isLetter(s[i + 3], 's') &&
            isLetter(s[i + 4], 'p') && isLetter(s[i + 5], 'a') && isLetter(s[i + 6], 'n'))
            return i;
    }
    return npos;
}

std::int32_t spanValue(std::string_view digits)
{
    // With only zeros, or no digits at all, this is the size and the value is 0; "0042" keeps
    // "42".
    const std::size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string_view significant = digits.substr(firstSignificant);
    constexpr std::string_view kMax = "2147483647";
    // Digit strings of the same length compare as numbers do, so "2147483648" throws before the
    // loop below could overflow.
    if (significant.size() > kMax.size() ||
        (significant.size() == kMax.size() && significant > kMax))
        throw EConvertError::invalidInteger(digits);
    std::int32_t value = 0;
    for (char c : significant)
        value = value * 10 + (c - '0');
    return value;
}

std::size_t FindNoCase(std::string_view needle, std::string_view text)
{
    if (needle.empty() || needle.size() > text.size())
        return 0;
    const auto equalFolded = [](char a, char b) { return ascii::toLower(a) == ascii::toLower(b); };
    const auto hit =
        std::search(text.begin(), text.end(), needle.begin(), needle.end(), equalFolded);
    return hit == text.end() ? 0 : static_cast<std::size_t>(hit - text.begin()) + 1;
}

std::int32_t ReadColSpan(std::string_view cell)
{
    // FindNoCase counts from 1, so adding the word's size less one lands just past the word: found
    // at index 3, it returns 4, and i is 10.
    std::size_t i = FindNoCase(kSpanWord, cell) + kSpanWord.size() - 1;
    while (i < cell.size() && !isDigit(cell[i]))
        ++i;
    if (i >= cell.size())
        return 0;
    return spanValue(cell.substr(i, endOfDigits(cell, i) - i));
}

} // namespace cellwright::engine
