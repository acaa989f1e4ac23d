#pragma once

// The span of a cell whose text holds the span word, read round by round as
// the exact mode's tag pass removes the cell's tags.

#include "core/errors.h"
#include "engine/internal/spanword.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellwright::engine {

// Internal to the file that includes this (the tag pass), so that the
// compiler weighs it as that file's own helper when it inlines.
namespace {

// Finds the first "colspan" in the cell's text as it stands in each round of
// the tag pass, and the first digit run after it, without rebuilding the text
// for every round. In round k the text is the cleaned text so far (which
// holds no "<") followed by the raw cell from the k-th tag on; the span word
// holds no "<", so it never straddles the two.
class SpanReader final
{
public:
    SpanReader(std::string_view cell, const std::string &cleaned, std::size_t cleanedBase)
        : m_cell(cell), m_cleaned(cleaned), m_base(cleanedBase)
    {
    }

    // The span read in the round whose raw part starts at rawFrom, if the
    // span word is in that round's text.
    bool read(std::size_t rawFrom, std::int32_t &span)
    {
        const std::string_view cleaned = std::string_view(m_cleaned).substr(m_base);
        if (m_wordInCleaned == npos) {
            const std::size_t from = m_wordSearched >= 6 ? m_wordSearched - 6 : 0;
            m_wordInCleaned = findSpanWord(cleaned, from);
            m_wordSearched = cleaned.size();
        }
        if (m_wordInCleaned != npos) {
            span = readAfterCleanedWord(cleaned, rawFrom);
            return true;
        }
        const std::size_t word = nextRawWord(rawFrom);
        if (word == npos)
            return false;
        span = rawRunValue(nextRawDigit(m_digitAfterWord, word + kSpanWord.size()));
        return true;
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;

    struct Cursor
    {
        std::size_t pos = 0;
        bool valid = false;
    };

    // Kept inside read(), its one caller, in every round of a cell with the
    // span word; the compiler leaves it out of line by itself.
    [[gnu::always_inline]] std::int32_t readAfterCleanedWord(std::string_view cleaned,
                                                             std::size_t rawFrom)
    {
        if (m_runStart == npos) {
            std::size_t i = std::max(m_digitSearched, m_wordInCleaned + kSpanWord.size());
            while (i < cleaned.size() && !isDigit(cleaned[i]))
                ++i;
            m_digitSearched = i;
            if (i < cleaned.size()) {
                m_runStart = i;
                m_runEnd = i;
            }
        }
        if (m_runStart == npos) // no digit in the cleaned text yet: look in the raw part
            return rawRunValue(nextRawDigit(m_digitAfterTag, rawFrom));
        // A run that reaches the end of the cleaned text grows when the next
        // removal appends more digits; only the new digits are read.
        const std::size_t end = endOfDigits(cleaned, m_runEnd);
        for (; m_runEnd < end; ++m_runEnd) {
            const char digit = cleaned[m_runEnd];
            if (m_significantDigits == 0 && digit == '0')
                continue; // leading zeros
            ++m_significantDigits;
            m_runValue = m_runValue * 10 + (digit - '0');
            if (m_runValue > INT32_MAX)
                throw EConvertError::invalidInteger(cleaned.substr(m_runStart, end - m_runStart));
        }
        return static_cast<std::int32_t>(m_runValue);
    }

    // The first span word at or after from; from never decreases.
    std::size_t nextRawWord(std::size_t from)
    {
        if (m_rawWord.valid && (m_rawWord.pos == npos || m_rawWord.pos >= from))
            return m_rawWord.pos;
        m_rawWord = {findSpanWord(m_cell, from), true};
        return m_rawWord.pos;
    }

    // The first digit at or after from (the cell's size when none); from
    // never decreases for one cursor.
    std::size_t nextRawDigit(Cursor &cursor, std::size_t from)
    {
        if (cursor.valid && cursor.pos >= from)
            return cursor.pos;
        std::size_t i = std::max(from, cursor.pos);
        while (i < m_cell.size() && !isDigit(m_cell[i]))
            ++i;
        cursor = {i, true};
        return i;
    }

    std::int32_t rawRunValue(std::size_t start)
    {
        if (start >= m_cell.size())
            return 0; // no digit after the word
        if (start != m_rawRunStart) {
            m_rawRunValue = spanValue(m_cell.substr(start, endOfDigits(m_cell, start) - start));
            m_rawRunStart = start;
        }
        return m_rawRunValue;
    }

    std::string_view m_cell;
    const std::string &m_cleaned;
    std::size_t m_base;

    std::size_t m_wordInCleaned = npos;
    std::size_t m_wordSearched = 0;
    std::size_t m_digitSearched = 0;
    std::size_t m_runStart = npos;
    std::size_t m_runEnd = 0;
    std::size_t m_significantDigits = 0;
    std::int64_t m_runValue = 0;

    Cursor m_rawWord;
    Cursor m_digitAfterWord;
    Cursor m_digitAfterTag;
    std::size_t m_rawRunStart = npos;
    std::int32_t m_rawRunValue = 0;
};

} // namespace

} // namespace cellwright::engine
