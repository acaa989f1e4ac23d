#include "cleanconverter.h"

#include "celltext.h"
#include "core/errors.h"
#include "engine/internal/cellquoting.h"
#include "engine/internal/cleanmarkers.h"
#include "engine/internal/markerscan.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace cellwright::engine {

namespace {

using namespace clean;

constexpr std::uint32_t kMaxRowSpan = 65534;

} // namespace

std::uint32_t ReadRowSpan(std::string_view startTag)
{
    const std::size_t word = FindNoCase("rowspan", startTag);
    if (word == 0)
        return 1;
    std::size_t i = word - 1 + 7;
    const auto skipBlanks = [&] {
        while (i < startTag.size() && isBlank(startTag[i]))
            ++i;
    };
    skipBlanks();
    if (i >= startTag.size() || startTag[i] != '=')
        return 1;
    ++i;
    skipBlanks();
    if (i < startTag.size() && (startTag[i] == '"' || startTag[i] == '\''))
        ++i;
    skipBlanks();
    if (i < startTag.size() && startTag[i] == '+')
        ++i;
    std::uint32_t rows = 0;
    bool anyDigit = false;
    for (; i < startTag.size() && startTag[i] >= '0' && startTag[i] <= '9'; ++i) {
        anyDigit = true;
        rows = std::min<std::uint32_t>(rows * 10 + static_cast<std::uint32_t>(startTag[i] - '0'),
                                       kMaxRowSpan);
    }
    // 0 asks for the rest of the row group, which this mode does not follow.
    return anyDigit && rows > 1 ? rows : 1;
}

CleanTableConverter::CleanTableConverter(std::string_view delimiter, bool quoteCells,
                                         const LineSink &sink, const SpanNotice &notice)
    : m_delimiter(delimiter), m_quoteCells(quoteCells), m_sink(sink), m_notice(notice)
{
}

void CleanTableConverter::convert(std::string_view text)
{
    m_spanPadding.reset();
    m_spans.clear();
    std::size_t lastRowEnd = npos;
    bool lastRowEndKnown = false;
    for (std::size_t pos = 0, round = 0;; ++round) {
        // A row runs from its start marker, or without one from the end of
        // the row before, to the first row end marker after that: the first
        // of the two from pos on decides.
        std::size_t start = npos;
        std::size_t end = npos;
        for (std::size_t from = pos; start == npos && end == npos;) {
            const scan::Marker marker = scan::findMarker<true>(text, from, 'r');
            if (marker.pos == npos)
                return; // neither is left: the run is over
            if (marker.isEnd)
                end = marker.pos;
            else if (rowStartAt(text, marker.pos))
                start = marker.pos;
            from = marker.pos + 1;
        }
        if (start != npos) {
            // The row's end is found on the walk through its cells; whether
            // it has one is known beforehand, as a row without an end gives
            // no cells, no span messages and no errors.
            if (!std::exchange(lastRowEndKnown, true))
                lastRowEnd = findLastRowEnd(text);
            if (lastRowEnd == npos || lastRowEnd < start) {
                // As in the exact mode: a row start without any row end
                // gives one empty line.
                if (round == 0)
                    m_sink(std::string_view());
                return;
            }
        }
        if (!m_spans.empty())
            endSpansAtGroupMarkers(text, pos, start != npos ? start : end);
        const std::size_t rowEnd = convertRow(text, start != npos ? start : pos);
        if (rowEnd == npos)
            return; // cannot be: the row's end was made sure of above
        pos = rowEnd + kEndMarkerSize;
    }
}

void CleanTableConverter::endSpansAtGroupMarkers(std::string_view text, std::size_t from,
                                                 std::size_t to)
{
    for (std::size_t i = findMarkerStart(text, from); i < to; i = findMarkerStart(text, i + 1)) {
        if (groupMarkerAt(text, i)) {
            m_spans.clear();
            return;
        }
    }
}

std::size_t CleanTableConverter::convertRow(std::string_view text, std::size_t begin)
{
    m_line.clear();
    m_column = 0;
    m_nextSpan = 0;
    m_newSpans.clear();
    std::size_t cellBegin = begin; // where a cell without a start marker runs from
    std::size_t start = npos;
    bool anyCell = false;
    MarkerStarts markers(text, begin);
    std::size_t i = markers.next();
    for (; i != npos; i = markers.next()) {
        const CellPassMarker marker = cellPassMarkerAt(text, i);
        if (marker == CellPassMarker::RowEnd)
            break;
        if (marker == CellPassMarker::CellEnd) {
            const std::size_t from = start != npos ? start : cellBegin;
            appendCell(text.substr(from, i + kEndMarkerSize - from), start != npos);
            cellBegin = i + kEndMarkerSize;
            start = npos;
            anyCell = true;
        } else if (marker == CellPassMarker::CellStart && start == npos) {
            start = i;
        }
    }
    if (!anyCell && start != npos)
        appendCell(std::string_view(), false); // as in the exact mode: one empty cell
    endRow();
    m_sink(m_line);
    return i;
}

void CleanTableConverter::appendCell(std::string_view cell, bool hasStartTag)
{
    fillSpannedColumns(false);
    std::int32_t span = 0;
    std::uint32_t rows = 1;
    std::size_t textFrom = 0;
    if (hasStartTag) {
        // "<td>" and "<th>", the usual start tags, ask for no span.
        textFrom = cell[3] == '>' ? 4 : skipMarkup(cell, 0);
        const std::string_view startTag = cell.substr(0, textFrom);
        if (textFrom > 4 && mayHoldSpanWord(startTag)) {
            if (FindNoCase("colspan", startTag) != 0)
                span = ReadColSpan(startTag);
            rows = ReadRowSpan(startTag);
        }
    }
    const std::size_t start = m_line.size();
    // Neither tag of the cell gives text: the start tag breaks the line,
    // where no blank is written at the front of a cell, and the end tag's
    // blank at its end would be trimmed.
    const bool mayNeedQuotes =
        appendCellText(cell, m_line, textFrom, cell.empty() ? 0 : cell.size() - kEndMarkerSize,
                       m_delimiter.empty() ? '"' : m_delimiter.front());
    holdToLineBound();
    // A cell's text never holds a line break, and it holds a quote or the
    // delimiter only where the walk saw one: no other cell is looked at
    // again.
    if (m_quoteCells && mayNeedQuotes) {
        const std::string_view text = std::string_view(m_line).substr(start);
        if (cellNeedsQuotes(text, m_delimiter)) {
            std::string quoted = quotedCell(text);
            m_line.resize(start);
            m_line += quoted;
            holdToLineBound();
        }
    }
    const std::uint64_t columns = span > 1 ? static_cast<std::uint64_t>(span) : 1;
    if (span >= 1) {
        m_spanPadding.append(m_line, m_delimiter, static_cast<std::uint64_t>(span - 1));
        m_notice(std::string_view(m_line).substr(start));
    }
    if (rows > 1)
        m_newSpans.push_back({m_column, columns, rows - 1});
    m_column += columns;
    appendDelimiter();
}

void CleanTableConverter::fillSpannedColumns(bool toRowEnd)
{
    while (m_nextSpan < m_spans.size()) {
        const RowSpan span = m_spans[m_nextSpan];
        const std::uint64_t end = span.firstColumn + span.columns;
        if (end <= m_column) {
            ++m_nextSpan;
            continue;
        }
        if (span.firstColumn > m_column && !toRowEnd)
            return; // the current column is free
        // The row's own cells stop before a column spanned from above: the
        // columns in between get empty cells too, so the spanned one keeps
        // its place.
        m_spanPadding.append(m_line, m_delimiter, end - m_column);
        m_column = end;
        ++m_nextSpan;
    }
}

void CleanTableConverter::endRow()
{
    fillSpannedColumns(true);
    if (m_spans.empty() && m_newSpans.empty())
        return;
    std::vector<RowSpan> &kept = m_keptSpans;
    kept.clear();
    std::size_t next = 0;
    const auto byColumn = [](const RowSpan &a, const RowSpan &b) {
        return a.firstColumn < b.firstColumn;
    };
    for (RowSpan span : m_spans) {
        if (--span.rowsLeft == 0)
            continue;
        while (next < m_newSpans.size() && byColumn(m_newSpans[next], span))
            kept.push_back(m_newSpans[next++]);
        kept.push_back(span);
    }
    kept.insert(kept.end(), m_newSpans.begin() + static_cast<std::ptrdiff_t>(next),
                m_newSpans.end());
    m_spans.swap(kept);
}

void CleanTableConverter::appendDelimiter()
{
    if (m_delimiter.size() > kMaxLineBytes - m_line.size())
        throw EOutOfMemory();
    m_line += m_delimiter;
}

void CleanTableConverter::holdToLineBound() const
{
    if (m_line.size() > kMaxLineBytes)
        throw EOutOfMemory();
}

} // namespace cellwright::engine
