#pragma once

// The clean mode of the Convert command: rows and cells found at the same
// markers as in the exact mode, with header cells taken as cells, and each
// cell's text as a browser shows it (see celltext.h). A marker is the tag
// name followed by a blank, ">", "/" or the end of the text, so "<thead>" or
// "<track>" is none. Line breaks are white space like blanks.
//
// A cell spanning rows (rowspan=n) takes its columns in the next n - 1 rows
// of its table (or row group); those rows get an empty cell there, so the
// cells after it keep their columns. A span is at most 65534 rows, and the
// bookkeeping holds one entry per spanning cell still in force, never one
// per spanned row. The empty cells count towards the run's span padding
// allowance, like colspan's padding.
//
// The work is one walk through the text. The gap between two rows is
// searched for the next row marker only; a row's cells are found by one
// scan for "<t" and "</t" that ends at the row's end marker; and each cell's
// text is walked once, plain text copied a run at a time, with only tags,
// references and white space other than a lone blank looked at byte by byte
// (celltext.cpp). Whether a row start has an end at all is known from the
// text's last row end, so no row is searched twice.

#include "engine/internal/spanpadding.h"
#include "engine/tableconverter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellwright::engine {

// The span of rows a cell's start tag asks for: 1 when it asks for none or
// for a value that is not a number; at most 65534.
std::uint32_t ReadRowSpan(std::string_view startTag);

class CleanTableConverter final
{
public:
    CleanTableConverter(std::string_view delimiter, bool quoteCells, const LineSink &sink,
                        const SpanNotice &notice);

    void convert(std::string_view text);

private:
    struct RowSpan
    {
        std::uint64_t firstColumn;
        std::uint64_t columns;
        std::uint32_t rowsLeft;
    };

    // Spans end at a table's or a row group's start or end tag between rows.
    void endSpansAtGroupMarkers(std::string_view text, std::size_t from, std::size_t to);
    // The line of the row that runs from begin to the first row end marker
    // after it, which the text is known to hold; returns where that is.
    std::size_t convertRow(std::string_view text, std::size_t begin);
    void appendCell(std::string_view cell, bool hasStartTag);
    // Empty cells for the columns that cells of earlier rows span at the
    // line's current column; with toRowEnd, for all of them still ahead.
    void fillSpannedColumns(bool toRowEnd);
    void endRow();
    void appendDelimiter();
    void holdToLineBound() const;

    std::string m_delimiter;
    bool m_quoteCells;
    const LineSink &m_sink;
    const SpanNotice &m_notice;
    SpanPadding m_spanPadding{kMaxSpanPaddingPerRun, kMaxLineBytes};
    std::string m_line;
    std::uint64_t m_column = 0;
    std::vector<RowSpan> m_spans;     // in force from earlier rows, by first column
    std::size_t m_nextSpan = 0;       // the first of m_spans that may lie at or after m_column
    std::vector<RowSpan> m_newSpans;  // started in this row
    std::vector<RowSpan> m_keptSpans; // the next row's, put together at a row's end
};

} // namespace cellwright::engine
