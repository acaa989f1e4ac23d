#pragma once

// The exact mode's fast way through a plain row: most rows of real pages
// have a start marker on every cell, no span word, and nothing that a
// removal could join into a marker. Their cells are found and cleaned in one
// walk each, where they stand, by the walk that finds the row's end; a row
// that turns out otherwise is left to the general cell pass.

#include "engine/internal/linebuffer.h"

#include <cstddef>
#include <string_view>

namespace cellwright::engine {

// What the walk through a row made of it.
enum class RowWalk
{
    NotYet,
    LineReady,
    LineTooLong,
    Declined
};

// How the walk writes a row's line: the run's delimiter, and whether cells
// that need it are quoted.
struct PlainRowFormat
{
    std::string_view delimiter;
    bool quoteCells = false;
};

// From a row's start marker at start in text: the position of the row's
// end marker (npos when none). On the way it puts the row's line in line
// where it can (LineReady). A line that would pass the line's bound stops
// the walk (LineTooLong): the cell pass, which takes the same cells in the
// same way up to there, would end the run at that cell. Any other row is
// Declined, left to the cell pass. Without the SSE2 scanners every row is
// Declined: the walk only finds the row's end.
std::size_t walkPlainRow(std::string_view text, std::size_t start, const PlainRowFormat &format,
                         LineBuffer &line, RowWalk &outcome);

} // namespace cellwright::engine
