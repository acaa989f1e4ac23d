#include "engine/tableconverter.h"

#include "core/errors.h"
#include "engine/cleanconverter.h"
#include "engine/internal/cellquoting.h"
#include "engine/internal/delimiter.h"
#include "engine/internal/linebreaks.h"
#include "engine/internal/markerpass.h"
#include "engine/internal/plainrowwalk.h"
#include "engine/internal/spanpadding.h"
#include "engine/internal/spanword.h"
#include "engine/internal/tagstripping.h"

#include <algorithm>
#include <utility>

// The exact mode: the row pass over the joined text, and for each row either
// the line its walk left ready (internal/plainrowwalk.h) or the cell pass
// (internal/markerpass.h), each cell without its tags
// (internal/tagstripping.h) and padded for its span.

namespace cellwright::engine {

namespace {
constexpr std::size_t npos = scan::npos;
} // namespace

TableConverter::TableConverter(std::string_view delimiter, LineSink sink, SpanNotice notice,
                               ConvertOptions options)
    : m_delimiter(delimiter), m_options(options), m_sink(std::move(sink)),
      m_notice(std::move(notice))
{
}

void TableConverter::convert(std::string_view input)
{
    if (m_options.cleanCells) {
        CleanTableConverter(m_delimiter, m_options.quoteCells, m_sink, m_notice).convert(input);
        return;
    }
    // The buffer only grows: shrinking it to the joined size would have the
    // next run fill the difference with zeros again.
    if (m_text.size() < input.size())
        m_text.resize(input.size());
    convertOwnText(m_text.data(),
                   removeLineBreaks(input.data(), input.size(), m_text.data(), false));
}

void TableConverter::convertInPlace(char *input, std::size_t size)
{
    if (m_options.cleanCells) {
        convert(std::string_view(input, size));
        return;
    }
    convertOwnText(input, removeLineBreaks(input, size, input, true));
}

void TableConverter::convertOwnText(char *text, std::size_t size)
{
    m_spanPadding.reset();
    std::string &line = m_line;
    // Rows found by their start marker are walked while their end is looked
    // for; other rows (from the front of the text, or joined) are walked as
    // they stand. The walk leaves a plain row's line ready, and declines
    // any other row, which then goes through the cell pass. What the walk
    // found counts only for the row that the pass then takes: the one whose
    // end marker the walk found.
    RowWalk walk = RowWalk::NotYet;
    const PlainRowFormat plainRowFormat{m_delimiter, m_options.quoteCells};
    markerPass(
        text, size, 'r',
        [&](char *row, std::size_t rowSize, bool) {
            RowWalk rowWalk = std::exchange(walk, RowWalk::NotYet);
            if (rowWalk == RowWalk::NotYet) {
                const std::size_t end = walkPlainRow(std::string_view(row, rowSize), 0,
                                                     plainRowFormat, m_plainLine, rowWalk);
                if (end == npos || end + scan::kEndMarkerSize != rowSize)
                    rowWalk = RowWalk::Declined;
            }
            if (rowWalk == RowWalk::LineReady) {
                m_sink(m_plainLine.view());
                return;
            }
            if (rowWalk == RowWalk::LineTooLong)
                throw EOutOfMemory();
            line.clear();
            appendRowLine(row, rowSize, line);
            m_sink(line);
        },
        [&](std::string_view rest, std::size_t start) {
            const std::size_t end = walkPlainRow(rest, start, plainRowFormat, m_plainLine, walk);
            if (end == npos)
                walk = RowWalk::Declined;
            return end;
        });
}

void TableConverter::appendRowLine(char *row, std::size_t size, std::string &line)
{
    const bool rowHoldsSpanWord = findSpanWord(std::string_view(row, size), 0) != npos;
    markerPass(row, size, 'd', [&](char *cell, std::size_t cellSize, bool joined) {
        appendCleanCell(std::string_view(cell, cellSize), line, rowHoldsSpanWord || joined);
        if (m_delimiter.size() > kMaxLineBytes - line.size())
            throw EOutOfMemory();
        appendDelimiter(line, m_delimiter);
    });
}

void TableConverter::appendCleanCell(std::string_view cell, std::string &out, bool mayHoldSpanWord)
{
    const std::size_t start = out.size();
    // The cell's text comes from the input, so it is counted once it is
    // clean: a span error found while cleaning it comes first.
    const auto holdToLineBound = [&] {
        if (out.size() > kMaxLineBytes)
            throw EOutOfMemory();
    };
    const auto quoteCellFrom = [&](std::size_t cellStart) {
        if (!m_options.quoteCells)
            return;
        const std::string_view text = std::string_view(out).substr(cellStart);
        if (!cellNeedsQuotes(text, m_delimiter))
            return;
        std::string quoted = quotedCell(text);
        out.resize(cellStart);
        out += quoted;
        holdToLineBound();
    };
    // Without the span word in the cell as it stands, it can only appear
    // where removing a tag joins two pieces of text.
    if (!mayHoldSpanWord || findSpanWord(cell, 0) == npos) {
        const bool mayHaveFormedSpanWord = appendWithoutTags(cell, out);
        if (!mayHaveFormedSpanWord ||
            findSpanWord(std::string_view(out).substr(start), 0) == npos) {
            holdToLineBound(); // the common case: a plain piece of a row without the span word
            quoteCellFrom(start);
            return;
        }
        out.resize(start);
    }
    const std::int32_t span = appendWithoutTagsReadingSpan(cell, out);
    holdToLineBound();
    quoteCellFrom(start);
    if (span < 1)
        return;
    m_spanPadding.append(out, m_delimiter, static_cast<std::uint64_t>(span - 1));
    m_notice(std::string_view(out).substr(start));
}

} // namespace cellwright::engine
