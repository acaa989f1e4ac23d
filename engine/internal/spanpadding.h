#pragma once

// The delimiters a run adds for cells that span columns (and, in the clean
// mode, the empty cells under a cell that spans rows): what one run may add
// in all, held together with the line's own bound.

#include "core/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellwright::engine {

class SpanPadding final
{
public:
    SpanPadding(std::size_t perRun, std::size_t maxLineBytes)
        : m_perRun(perRun), m_maxLineBytes(maxLineBytes), m_left(perRun)
    {
    }

    // Every run has the whole allowance.
    void reset() { m_left = m_perRun; }

    // Appends copies delimiters to line, or throws EOutOfMemory when they
    // would pass the run's allowance or the line's bound (which line is within).
    // They are weighed before a byte is written, and without multiplying:
    // copies of a long delimiter need not fit a size_t.
    void append(std::string &line, std::string_view delimiter, std::uint64_t copies)
    {
        if (delimiter.empty())
            return;
        const std::size_t room = std::min(m_left, m_maxLineBytes - line.size());
        if (copies > room / delimiter.size())
            throw EOutOfMemory();
        const std::size_t padding = static_cast<std::size_t>(copies) * delimiter.size();
        m_left -= padding;
        line.reserve(line.size() + padding);
        for (std::uint64_t i = 0; i < copies; ++i)
            line += delimiter;
    }

private:
    std::size_t m_perRun;
    std::size_t m_maxLineBytes;
    std::size_t m_left;
};

} // namespace cellwright::engine
