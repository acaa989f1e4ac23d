#include "engine/internal/plainrowwalk.h"

#include "core/ascii.h"
#include "engine/internal/cellquoting.h"
#include "engine/internal/delimiter.h"
#include "engine/internal/markerscan.h"
#include "engine/internal/simd.h"
#include "engine/internal/spanword.h"
#include "engine/internal/tagstripping.h"

#include <algorithm>

namespace cellwright::engine {

namespace {

using namespace scan;

#if CELLWRIGHT_SSE2_SCANNERS
// Where "</t" + any byte + ">" starts, given where "<" stands: the common
// part of the cells' and the rows' end markers.
inline __m128i endMarkerOpeningsAt(const char *p, __m128i opens)
{
    return _mm_and_si128(
        _mm_and_si128(opens, bytesAre(load16(p + 1), '/')),
        _mm_and_si128(lettersAre(load16(p + 2), 't'), bytesAre(load16(p + 4), '>')));
}

// The markers that end the text kept between a row's cells, among the
// sixteen positions from p on (bit i for p[i]).
struct GapHits
{
    int cellStarts; // "<td"
    int cellEnds;   // "</td>"
    int rowEnds;    // "</tr>"

    void keepWithin(std::size_t left)
    {
        cellStarts &= fitting(left, kStartMarkerSize);
        cellEnds &= fitting(left, kEndMarkerSize);
        rowEnds &= fitting(left, kEndMarkerSize);
    }
};

inline GapHits gapHits(const char *p)
{
    const __m128i opens = bytesAre(load16(p), '<');
    const __m128i endOpenings = endMarkerOpeningsAt(p, opens);
    const __m128i at3 = load16(p + 3);
    const __m128i cellStarts = _mm_and_si128(_mm_and_si128(opens, lettersAre(load16(p + 1), 't')),
                                             lettersAre(load16(p + 2), 'd'));
    return {_mm_movemask_epi8(cellStarts),
            _mm_movemask_epi8(_mm_and_si128(endOpenings, lettersAre(at3, 'd'))),
            _mm_movemask_epi8(_mm_and_si128(endOpenings, lettersAre(at3, 'r')))};
}

// What the walk through a cell needs of the sixteen positions from p on.
struct CellHits
{
    int opens;          // "<"
    int closes;         // ">"
    int cellEnds;       // "</td>"
    int rowEnds;        // "</tr>"
    int spanWordStarts; // "co" in any case, where the span word may begin

    void keepWithin(std::size_t left)
    {
        opens &= fitting(left, 1);
        closes &= fitting(left, 1);
        cellEnds &= fitting(left, kEndMarkerSize);
        rowEnds &= fitting(left, kEndMarkerSize);
        spanWordStarts &= fitting(left, 2);
    }
};

inline CellHits cellHits(const char *p)
{
    const __m128i at0 = load16(p);
    const __m128i opens = bytesAre(at0, '<');
    const __m128i endOpenings = endMarkerOpeningsAt(p, opens);
    const __m128i at3 = load16(p + 3);
    const __m128i spanWordStarts =
        _mm_and_si128(lettersAre(at0, 'c'), lettersAre(load16(p + 1), 'o'));
    return {_mm_movemask_epi8(opens), _mm_movemask_epi8(bytesAre(at0, '>')),
            _mm_movemask_epi8(_mm_and_si128(endOpenings, lettersAre(at3, 'd'))),
            _mm_movemask_epi8(_mm_and_si128(endOpenings, lettersAre(at3, 'r'))),
            _mm_movemask_epi8(spanWordStarts)};
}

struct GapEnd
{
    enum Kind
    {
        CellStart,
        CellEnd,
        RowEnd
    };
    std::size_t pos = npos;
    Kind kind = RowEnd;
};

// The first cell start, cell end or row end marker from `from` on.
GapEnd findGapEnd(std::string_view text, std::size_t from)
{
    for (std::size_t base = from; base < text.size(); base += 16) {
        const GapHits hits = hitsAt(text, base, gapHits);
        const int any = hits.cellStarts | hits.cellEnds | hits.rowEnds;
        if (any != 0) {
            const int bit = __builtin_ctz(any);
            const GapEnd::Kind kind = ((hits.cellStarts >> bit) & 1) != 0 ? GapEnd::CellStart
                                      : ((hits.cellEnds >> bit) & 1) != 0 ? GapEnd::CellEnd
                                                                          : GapEnd::RowEnd;
            return {base + static_cast<std::size_t>(bit), kind};
        }
    }
    return {};
}

struct CellWalk
{
    std::size_t end = npos;     // the cell's end marker
    std::size_t rowEnd = npos;  // the row's end marker, when it comes first
    bool holdsSpanWord = false; // the walk stopped there: the cell holds the span word
    bool mayFormSpanWord = false;
};

// From a cell's start marker at start, walks to the first cell or row end
// marker after it and, in the same walk, appends the text of the cell
// without its tags. What was appended means nothing unless the cell's end
// came first and the cell does not hold the span word.
CellWalk appendCellToEnd(std::string_view text, std::size_t start, LineBuffer &out)
{
    TagFreeText cellText(text.substr(start), out);
    std::size_t textStart = start; // where the text after the last tag begins
    std::size_t i = start;         // everything before i is decided
    bool inTag = false;
    for (std::size_t base = start; base < text.size(); base += 16) {
        const CellHits hits = hitsAt(text, base, cellHits);
        // Only the brackets before the end marker belong to the walk: the
        // marker's own "<" and ">" end the cell whatever the walk's state.
        const int ends = hits.cellEnds | hits.rowEnds;
        const int before =
            ends != 0 ? lowBits(static_cast<std::size_t>(__builtin_ctz(ends))) : 0xffff;
        for (int starts = hits.spanWordStarts & before; starts != 0; starts &= starts - 1) {
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(starts));
            if (ascii::startsWithNoCase(text.substr(at), kSpanWord))
                return {.holdsSpanWord = true}; // no need to walk further
        }
        const int opens = hits.opens & before;
        const int closes = hits.closes & before;
        for (;;) {
            const int next = (inTag ? closes : opens) & ~lowBits(i - base);
            if (next == 0)
                break;
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(next));
            if (!inTag)
                cellText.append(textStart - start, at - start);
            else
                textStart = at + 1;
            inTag = !inTag;
            i = at + 1;
        }
        if (ends != 0) {
            const std::size_t end = base + static_cast<std::size_t>(__builtin_ctz(ends));
            if (((hits.rowEnds >> (end - base)) & 1) != 0)
                return {.rowEnd = end};
            if (!inTag)
                cellText.append(textStart - start, end - start);
            return {.end = end, .mayFormSpanWord = cellText.mayHaveFormedSpanWord()};
        }
        i = std::max(i, base + 16);
    }
    return {};
}

// Out of the walk's loop: folded into it, the quoting that most runs never
// ask for costs every cell of a plain row (bench/engine_bench).
[[gnu::noinline]] void quoteLastCell(LineBuffer &line, std::size_t cellStart,
                                     std::string_view delimiter)
{
    const std::string_view text = line.view().substr(cellStart);
    if (!cellNeedsQuotes(text, delimiter))
        return;
    const std::string quoted = quotedCell(text);
    line.truncate(cellStart);
    line.append(quoted);
}
#endif

} // namespace

std::size_t walkPlainRow(std::string_view text, std::size_t start, const PlainRowFormat &format,
                         LineBuffer &line, RowWalk &outcome)
{
    outcome = RowWalk::Declined;
    line.clear();
#if CELLWRIGHT_SSE2_SCANNERS
    // The row's end is found by walking its cells, and on the way they are
    // taken where they stand, each found and cleaned in one walk. That is
    // the cell pass for a row whose cells all have a start marker and hold
    // no span word, and where the text kept between the cells never joins
    // into a marker. Any other row is left to the cell pass; the walk then
    // only looks for the row's end (nothing before restBegin holds it).
    const auto leaveToCellPass = [&](std::size_t restBegin) {
        line.clear();
        return findEndMarker(text, restBegin, 'r');
    };
    char heldTail[4]; // the last bytes of the row's text kept in front of its cells
    std::size_t heldSize = 0;
    for (std::size_t restBegin = start;;) {
        for (std::size_t i = 0; i < heldSize; ++i)
            if (heldTail[i] == '<')
                return leaveToCellPass(restBegin); // a marker may form where the last cell went
        const GapEnd gapEnd = findGapEnd(text, restBegin);
        if (gapEnd.pos == npos || gapEnd.kind == GapEnd::RowEnd) {
            if (gapEnd.pos != npos)
                outcome = RowWalk::LineReady;
            return gapEnd.pos;
        }
        if (gapEnd.kind == GapEnd::CellEnd)
            return leaveToCellPass(restBegin); // a cell runs from the row's front
        const std::size_t cellStart = gapEnd.pos;
        const std::size_t kept = std::min<std::size_t>(cellStart - restBegin, 4);
        const std::size_t stays = std::min(heldSize, 4 - kept);
        for (std::size_t i = 0; i < stays; ++i)
            heldTail[i] = heldTail[heldSize - stays + i];
        for (std::size_t i = 0; i < kept; ++i)
            heldTail[stays + i] = text[cellStart - kept + i];
        heldSize = stays + kept;

        const std::size_t cellLineStart = line.size();
        const CellWalk cell = appendCellToEnd(text, cellStart, line);
        if (cell.holdsSpanWord)
            return leaveToCellPass(restBegin); // its span is read round by round
        if (cell.end == npos) {                // no cell end in the row
            if (restBegin == start)
                return leaveToCellPass(restBegin); // the first round's start without an end
            line.truncate(cellLineStart);          // the pass is over
            if (cell.rowEnd != npos)
                outcome = RowWalk::LineReady;
            return cell.rowEnd;
        }
        if (cell.mayFormSpanWord && findSpanWord(line.view().substr(cellLineStart), 0) != npos)
            return leaveToCellPass(restBegin);
        if (format.quoteCells)
            quoteLastCell(line, cellLineStart, format.delimiter);
        appendDelimiter(line, format.delimiter);
        if (line.refused()) { // the line would pass its bound
            outcome = RowWalk::LineTooLong;
            line.clear();
            return findEndMarker(text, restBegin, 'r');
        }
        restBegin = cell.end + kEndMarkerSize;
    }
#else
    (void)format;
    return findEndMarker(text, start + kStartMarkerSize, 'r');
#endif
}

} // namespace cellwright::engine
