#pragma once

// The span of a cell whose text holds the span word, read round by round as
// the exact mode's tag pass removes the cell's tags.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellwright::engine {

// Finds the first "colspan" in the cell's text as it stands in each round of
// the tag pass, and the first digit run after it, without rebuilding the text
// for every round. In round k the text is the cleaned text so far (which
// holds no "<") followed by the raw cell from the k-th tag on; the span word
// holds no "<", so it never straddles the two.
class SpanReader final
{
public:
    SpanReader(std::string_view cell, const std::string &cleaned, std::size_t cleanedBase);

    // The span read in the round whose raw part starts at rawFrom, if the
    // span word is in that round's text.
    bool read(std::size_t rawFrom, std::int32_t &span);

private:
    struct Cursor
    {
        std::size_t pos = 0;
        bool valid = false;
    };

    std::int32_t readAfterCleanedWord(std::string_view cleaned, std::size_t rawFrom);
    // The first span word at or after from; from never decreases.
    std::size_t nextRawWord(std::size_t from);
    // The first digit at or after from (the cell's size when none); from
    // never decreases for one cursor.
    std::size_t nextRawDigit(Cursor &cursor, std::size_t from);
    std::int32_t rawRunValue(std::size_t start);

    std::string_view m_cell;
    const std::string &m_cleaned;
    std::size_t m_base;

    std::size_t m_wordInCleaned = std::string_view::npos;
    std::size_t m_wordSearched = 0;
    std::size_t m_digitSearched = 0;
    std::size_t m_runStart = std::string_view::npos;
    std::size_t m_runEnd = 0;
    std::size_t m_significantDigits = 0;
    std::int64_t m_runValue = 0;

    Cursor m_rawWord;
    Cursor m_digitAfterWord;
    Cursor m_digitAfterTag;
    std::size_t m_rawRunStart = std::string_view::npos;
    std::int32_t m_rawRunValue = 0;
};

} // namespace cellwright::engine
