#pragma once

// Tag stripping for the exact mode: a cell's text without its tags, where a
// tag runs from "<" to the first ">" after it, or to the end of the cell.

#include "engine/internal/linebuffer.h"
#include "engine/internal/spanword.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace cellwright::engine {

// Internal to each file that includes this, so that the compiler weighs
// it as that file's own helper when it inlines.
namespace {

// Collects the pieces of a cell's text between its tags at the end of out,
// and notes whether two pieces that a removed tag put side by side may form
// the span word.
template <typename Out> class TagFreeText
{
public:
    TagFreeText(std::string_view cell, Out &out) : m_cell(cell), m_out(out), m_start(out.size()) {}

    // Called for every piece of every cell: it is kept inside the walks that
    // call it, which the compiler does not do by itself for a template that
    // several files share (bench/engine_bench shows the difference).
    [[gnu::always_inline]] void append(std::size_t from, std::size_t to)
    {
        if (from == to)
            return; // most pieces between tags are empty
        if (from != 0 && m_out.size() != m_start && !m_mayHaveFormedWord)
            m_mayHaveFormedWord = mayJoinIntoSpanWord(m_out.back(), m_cell[from]);
        if constexpr (std::is_same_v<Out, LineBuffer>)
            m_out.append(m_cell.data() + from, to - from, m_cell.size() - from);
        else
            m_out.append(m_cell.data() + from, to - from);
    }

    bool mayHaveFormedSpanWord() const { return m_mayHaveFormedWord; }

private:
    std::string_view m_cell;
    Out &m_out;
    std::size_t m_start;
    bool m_mayHaveFormedWord = false;
};

} // namespace

// Appends the cell's text without its tags to out. Returns whether a
// removed tag joined two pieces of text that may form the span word.
bool appendWithoutTags(std::string_view cell, std::string &out);

// The tag pass with the span read in every round, as it must be done when
// the span word is in the cell or appears once tags are gone. Returns the
// span (0 when the cell asks for none).
std::int32_t appendWithoutTagsReadingSpan(std::string_view cell, std::string &out);

} // namespace cellwright::engine
