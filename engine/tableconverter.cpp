#include "tableconverter.h"

#include "cellquoting.h"
#include "cleanconverter.h"
#include "core/errors.h"
#include "linebuffer.h"
#include "markerscan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How the passes stay linear. Each pass (rows in the text, cells in a row)
// repeatedly finds its first start marker and its first end marker, hands
// over what lies between and removes it. Text in front of a unit stays and
// is searched again in the next round, joined to what follows the removed
// unit. The engine keeps that text ("held") compacted at the front of its
// own buffer and the unsearched rest behind it, so every byte is moved at
// most once and searched a bounded number of times. Held text never holds a
// whole marker: a marker can only appear where a removal joined it to the
// rest, and those few bytes are looked at before the rest is searched.
//
// Most rows of real pages are plain: every cell has its start marker, no
// span word, and nothing that a removal could join into a marker. Their
// cells are found and cleaned in one walk each, where they stand, by the
// walk that finds the row's end (walkPlainRow); a row that turns out
// otherwise goes through the general cell pass, as if the walk had not been.

namespace cellwright::engine {

namespace {

using namespace scan;

constexpr std::string_view kSpanWord = "colspan";

// Folds A to Z and nothing else.
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// First "colspan" (any case) at or after from.
std::size_t findSpanWord(std::string_view s, std::size_t from)
{
    if (s.size() < kSpanWord.size())
        return npos;
    const std::size_t last = s.size() - kSpanWord.size();
    for (std::size_t i = findMasked(s, from, 'c', 0x20); i != npos && i <= last;
         i = findMasked(s, i + 1, 'c', 0x20)) {
        if (isLetter(s[i + 1], 'o') && isLetter(s[i + 2], 'l') && isLetter(s[i + 3], 's') &&
            isLetter(s[i + 4], 'p') && isLetter(s[i + 5], 'a') && isLetter(s[i + 6], 'n'))
            return i;
    }
    return npos;
}

std::size_t endOfDigits(std::string_view s, std::size_t from)
{
    while (from < s.size() && isDigit(s[from]))
        ++from;
    return from;
}

// A run of digits as a span count; leading zeros are allowed.
std::int32_t spanValue(std::string_view digits)
{
    const std::size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string_view significant = digits.substr(firstSignificant);
    constexpr std::string_view kMax = "2147483647";
    if (significant.size() > kMax.size() ||
        (significant.size() == kMax.size() && significant > kMax))
        throw EConvertError::invalidInteger(digits);
    std::int32_t value = 0;
    for (char c : significant)
        value = value * 10 + (c - '0');
    return value;
}

// The passes over rows and over cells. The text is the pass's own buffer: it
// is rearranged as the pass goes. onUnit(char *unit, size, joined) gets each
// unit (row or cell text) as a writable piece of that buffer, for the
// duration of the call; joined tells that the unit was put together from
// text that a removal had separated, so it may hold words the raw text did not.
//
// findUnitEnd(rest, start) gives the end marker of the unit whose start
// marker is at start in the rest (positions in the rest): the first one from
// start + 3 on. A pass may do more on that walk (see convertOwnText).
template <typename OnUnit, typename FindUnitEnd>
void markerPass(char *text, std::size_t size, char letter, OnUnit &&onUnit, FindUnitEnd &&findUnitEnd)
{
    std::size_t heldEnd = 0;   // text[0, heldEnd): kept in front of the units so far
    std::size_t restBegin = 0; // text[restBegin, size): not searched yet
    const auto rest = [&] { return std::string_view(text + restBegin, size - restBegin); };
    // Moves the first count bytes of the rest to the end of the held text.
    const auto keep = [&](std::size_t count) {
        if (heldEnd != restBegin && count != 0)
            std::memmove(text + heldEnd, text + restBegin, count);
        heldEnd += count;
        restBegin += count;
    };

    for (bool firstRound = true;; firstRound = false) {
        // A marker that the last removal formed where it joined the held
        // text to the rest starts in the held text's last four bytes.
        // Every marker begins with "<", so most rounds look no further.
        const std::size_t tail = std::min<std::size_t>(heldEnd, 4);
        Marker joined;
        bool tailHoldsOpen = false;
        for (std::size_t i = heldEnd - tail; i < heldEnd; ++i)
            tailHoldsOpen = tailHoldsOpen || text[i] == '<';
        if (tailHoldsOpen) {
            const std::size_t head = std::min<std::size_t>(size - restBegin, 4);
            char joinBytes[8];
            std::memcpy(joinBytes, text + heldEnd - tail, tail);
            std::memcpy(joinBytes + tail, text + restBegin, head);
            const std::string_view join(joinBytes, tail + head);
            for (std::size_t i = 0; i < tail && joined.pos == npos; ++i) {
                if (endMarkerAt(join, i, letter))
                    joined = {i, true};
                else if (startMarkerAt(join, i, letter))
                    joined = {i, false};
            }
        }

        if (joined.pos != npos && joined.isEnd) {
            // An end with no start before it: the unit runs from the front.
            keep(joined.pos + kEndMarkerSize - tail);
            const std::size_t unitSize = std::exchange(heldEnd, 0);
            onUnit(text, unitSize, true);
            continue;
        }
        if (joined.pos != npos) {
            const std::size_t end = findEndMarker(rest(), 0, letter);
            if (end == npos)
                return; // no end marker is left: the pass is over
            const std::size_t unitBegin = heldEnd - (tail - joined.pos);
            keep(end + kEndMarkerSize);
            const std::size_t unitSize = heldEnd - unitBegin;
            heldEnd = unitBegin;
            onUnit(text + unitBegin, unitSize, true);
            continue;
        }

        const Marker first = findFirstMarker(rest(), letter);
        if (first.pos == npos)
            return;
        if (first.isEnd && heldEnd == 0) {
            // Nothing is held: the unit is the rest's front, where it stands.
            const std::size_t unitBegin = restBegin;
            const std::size_t unitSize = first.pos + kEndMarkerSize;
            restBegin += unitSize;
            onUnit(text + unitBegin, unitSize, false);
            continue;
        }
        if (first.isEnd) { // the unit runs from the front of the held text
            keep(first.pos + kEndMarkerSize);
            const std::size_t unitSize = std::exchange(heldEnd, 0);
            onUnit(text, unitSize, true);
            continue;
        }
        const std::size_t end = findUnitEnd(rest(), first.pos);
        if (end != npos) {
            keep(first.pos);
            const std::size_t unitBegin = restBegin;
            const std::size_t unitSize = end + kEndMarkerSize - first.pos;
            restBegin += unitSize;
            onUnit(text + unitBegin, unitSize, false);
            continue;
        }
        if (!firstRound)
            return;
        // The first round with a start marker and no end marker at all. The
        // unit is counted as running through a missing end marker right at
        // the start: it holds the start marker's bytes that fall within the
        // text's first five (none when it starts later), and those bytes are
        // removed. The join this leaves may still form an end marker.
        const std::size_t start = first.pos; // restBegin is 0 in the first round
        const std::size_t reach = std::min<std::size_t>(size, kEndMarkerSize - 1);
        const std::size_t unitSize = start < reach ? reach - start : 0;
        onUnit(text + start, unitSize, false);
        if (unitSize == 0)
            return;
        keep(start);
        restBegin = reach;
    }
}

template <typename OnUnit>
void markerPass(char *text, std::size_t size, char letter, OnUnit &&onUnit)
{
    markerPass(text, size, letter, onUnit, [letter](std::string_view rest, std::size_t start) {
        return findEndMarker(rest, start + kStartMarkerSize, letter);
    });
}

// Finds the first "colspan" in the cell's text as it stands in each round of
// the tag pass, and the first digit run after it, without rebuilding the text
// for every round. In round k the text is the cleaned text so far (which
// holds no "<") followed by the raw cell from the k-th tag on; the span word
// holds no "<", so it never straddles the two.
class SpanReader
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
    struct Cursor
    {
        std::size_t pos = 0;
        bool valid = false;
    };

    std::int32_t readAfterCleanedWord(std::string_view cleaned, std::size_t rawFrom)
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

// Whether a removal that puts a and b side by side may form the span word:
// a must be able to end a part of it and b to begin the rest.
bool mayJoinIntoSpanWord(char a, char b)
{
    constexpr std::string_view word = kSpanWord;
    const std::size_t ends = word.substr(0, word.size() - 1).find(fold(a));
    const std::size_t begins = word.substr(1).find(fold(b));
    return ends != npos && begins != npos;
}

// Collects the pieces of a cell's text between its tags at the end of out,
// and notes whether two pieces that a removed tag put side by side may form
// the span word.
template <typename Out>
class TagFreeText
{
public:
    TagFreeText(std::string_view cell, Out &out) : m_cell(cell), m_out(out), m_start(out.size()) {}

    void append(std::size_t from, std::size_t to)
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

// Appends the cell's text without its tags to out. A tag runs from "<" to
// the first ">" after it, or to the end of the cell. Returns whether a
// removed tag joined two pieces of text that may form the span word.
bool appendWithoutTags(std::string_view cell, std::string &out)
{
    TagFreeText text(cell, out);
    const auto appendText = [&](std::size_t from, std::size_t to) { text.append(from, to); };
    std::size_t textStart = 0; // where the text after the last tag begins
    std::size_t i = 0;         // everything before i is decided
    bool inTag = false;
#if defined(__SSE2__)
    // One walk over the cell, sixteen bytes at a time, instead of a search
    // for every "<" and ">": cells are short and tags close together.
    const __m128i open = _mm_set1_epi8('<');
    const __m128i close = _mm_set1_epi8('>');
    for (std::size_t base = 0; base < cell.size(); base += 16) {
        const char *p = cell.data() + base;
        const std::size_t left = cell.size() - base;
        if (left < 16 && !loadStaysInPage(p, 16))
            break;
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int valid = lowBits(left);
        const int opens = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, open)) & valid;
        const int closes = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, close)) & valid;
        for (;;) {
            const int decided = lowBits(i - base);
            const int next = (inTag ? closes : opens) & ~decided;
            if (next == 0)
                break;
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(next));
            if (!inTag)
                appendText(textStart, at);
            else
                textStart = at + 1;
            inTag = !inTag;
            i = at + 1;
        }
        i = std::max(i, base + std::min<std::size_t>(left, 16));
    }
#endif
    while (i < cell.size()) { // the byte-by-byte rest, where the walk could not go
        if (!inTag && cell[i] == '<') {
            appendText(textStart, i);
            inTag = true;
        } else if (inTag && cell[i] == '>') {
            textStart = i + 1;
            inTag = false;
        }
        ++i;
    }
    if (!inTag)
        appendText(textStart, cell.size());
    return text.mayHaveFormedSpanWord();
}

#if defined(__SSE2__)
// Where "</t" + any byte + ">" starts, given where "<" stands: the common
// part of the cells' and the rows' end markers.
inline __m128i endMarkerOpeningsAt(const char *p, __m128i opens)
{
    return _mm_and_si128(_mm_and_si128(opens, bytesAre(load16(p + 1), '/')),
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
    const __m128i cellStarts =
        _mm_and_si128(_mm_and_si128(opens, lettersAre(load16(p + 1), 't')), lettersAre(load16(p + 2), 'd'));
    return {_mm_movemask_epi8(cellStarts), _mm_movemask_epi8(_mm_and_si128(endOpenings, lettersAre(at3, 'd'))),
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
    const __m128i spanWordStarts = _mm_and_si128(lettersAre(at0, 'c'), lettersAre(load16(p + 1), 'o'));
    return {_mm_movemask_epi8(opens), _mm_movemask_epi8(bytesAre(at0, '>')),
            _mm_movemask_epi8(_mm_and_si128(endOpenings, lettersAre(at3, 'd'))),
            _mm_movemask_epi8(_mm_and_si128(endOpenings, lettersAre(at3, 'r'))),
            _mm_movemask_epi8(spanWordStarts)};
}

struct GapEnd
{
    enum Kind { CellStart, CellEnd, RowEnd };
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
        const int before = ends != 0 ? lowBits(static_cast<std::size_t>(__builtin_ctz(ends))) : 0xffff;
        for (int starts = hits.spanWordStarts & before; starts != 0; starts &= starts - 1) {
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(starts));
            if (FindNoCase(kSpanWord, text.substr(at, kSpanWord.size())) == 1)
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
#endif

// The tag pass with the span read in every round, as it must be done when
// the span word is in the cell or appears once tags are gone.
std::int32_t appendWithoutTagsReadingSpan(std::string_view cell, std::string &out)
{
    const std::size_t base = out.size();
    SpanReader reader(cell, out, base);
    std::int32_t span = 0;
    std::size_t tag = findByte(cell, 0, '<');
    out.append(cell.substr(0, std::min(tag, cell.size())));
    for (;;) {
        reader.read(tag == npos ? cell.size() : tag, span);
        if (tag == npos)
            return span;
        const std::size_t close = findByte(cell, tag + 1, '>');
        const std::size_t next = close == npos ? cell.size() : close + 1;
        tag = findByte(cell, next, '<');
        out.append(cell.substr(next, std::min(tag, cell.size()) - next));
        if (tag == npos)
            return span;
    }
}

} // namespace

std::size_t FindNoCase(std::string_view needle, std::string_view text)
{
    if (needle.empty() || needle.size() > text.size())
        return 0;
    const auto equalFolded = [](char a, char b) { return fold(a) == fold(b); };
    const auto hit = std::search(text.begin(), text.end(), needle.begin(), needle.end(), equalFolded);
    return hit == text.end() ? 0 : static_cast<std::size_t>(hit - text.begin()) + 1;
}

std::int32_t ReadColSpan(std::string_view cell)
{
    std::size_t i = FindNoCase(kSpanWord, cell) + kSpanWord.size() - 1;
    while (i < cell.size() && !isDigit(cell[i]))
        ++i;
    if (i >= cell.size())
        return 0;
    return spanValue(cell.substr(i, endOfDigits(cell, i) - i));
}

namespace {
// Copies in[0, size) to out without its line breaks and returns how many
// bytes it kept: LF, CR LF and lone CR all vanish, every CR and LF byte goes.
// out has room for size bytes; it may also be in itself (inPlace), and then
// no store may reach bytes that are still to be read.
std::size_t removeLineBreaks(const char *in, std::size_t size, char *out, [[maybe_unused]] bool inPlace)
{
    const char *const end = in + size;
    char *const outBegin = out;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto breaksIn = [&](__m128i chunk) {
        return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)));
    };
    const auto store = [](char *to, __m128i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), bytes);
    };
    // Sixteen bytes a step whatever they hold, so the next load never waits
    // for this one's breaks to be counted. The pieces between the breaks of a
    // step are copied sixteen bytes at a time from where they start; each
    // store also writes bytes past its piece, which the next store or the
    // next step overwrites. A piece may reach up to 15 bytes past the step.
    // When the text is converted in itself, such stores must stay clear of
    // bytes not read yet: while fewer than 32 bytes have been dropped, a
    // step copies its pieces byte by byte instead.
    while (end - in >= 32) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        int breaks = breaksIn(chunk);
        if (breaks == 0) {
            store(out, chunk);
            out += 16;
        } else if (inPlace && in - out < 32) {
            for (int i = 0; i < 16; ++i)
                if (((breaks >> i) & 1) == 0)
                    *out++ = in[i];
        } else {
            store(out, chunk);
            int pieceStart = __builtin_ctz(static_cast<unsigned>(breaks));
            out += pieceStart;
            for (;;) {
                ++pieceStart; // past the break
                breaks &= breaks - 1;
                const int pieceEnd = breaks == 0 ? 16 : __builtin_ctz(static_cast<unsigned>(breaks));
                store(out, _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + pieceStart)));
                out += pieceEnd - pieceStart;
                if (breaks == 0)
                    break;
                pieceStart = pieceEnd;
            }
        }
        in += 16;
    }
#endif
    for (; in < end; ++in)
        if (*in != '\n' && *in != '\r')
            *out++ = *in;
    return static_cast<std::size_t>(out - outBegin);
}

void joinLinesInto(std::string_view input, std::string &joined)
{
    joined.resize(input.size());
    joined.resize(removeLineBreaks(input.data(), input.size(), joined.data(), false));
}

} // namespace

std::string joinLines(std::string_view input)
{
    std::string joined;
    joinLinesInto(input, joined);
    return joined;
}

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

void TableConverter::convertWorkingText(std::string_view text)
{
    if (m_options.cleanCells) {
        convert(text);
        return;
    }
    m_text.assign(text);
    convertOwnText(m_text.data(), m_text.size());
}

void TableConverter::convertOwnText(char *text, std::size_t size)
{
    m_spanPaddingLeft = kMaxSpanPaddingPerRun;
    std::string &line = m_line;
    // Rows found by their start marker are walked while their end is looked
    // for; other rows (from the front of the text, or joined) are walked as
    // they stand. The walk leaves a plain row's line ready, and declines
    // any other row, which then goes through the cell pass. What the walk
    // found counts only for the row that the pass then takes: the one whose
    // end marker the walk found.
    RowWalk walk = RowWalk::NotYet;
    markerPass(
        text, size, 'r',
        [&](char *row, std::size_t rowSize, bool) {
            RowWalk rowWalk = std::exchange(walk, RowWalk::NotYet);
            if (rowWalk == RowWalk::NotYet) {
                const std::size_t end =
                    walkPlainRow(std::string_view(row, rowSize), 0, m_plainLine, rowWalk);
                if (end == npos || end + kEndMarkerSize != rowSize)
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
            const std::size_t end = walkPlainRow(rest, start, m_plainLine, walk);
            if (end == npos)
                walk = RowWalk::Declined;
            return end;
        });
}

std::string TableConverter::ConvertRow(std::string_view row)
{
    std::string copy(row);
    std::string line;
    appendRowLine(copy.data(), copy.size(), line);
    return line;
}

std::string TableConverter::CleanCell(std::string_view cell)
{
    std::string text;
    appendCleanCell(cell, text, true);
    return text;
}

void TableConverter::appendRowLine(char *row, std::size_t size, std::string &line)
{
    const bool rowHoldsSpanWord = findSpanWord(std::string_view(row, size), 0) != npos;
    markerPass(row, size, 'd', [&](char *cell, std::size_t cellSize, bool joined) {
        appendCleanCell(std::string_view(cell, cellSize), line, rowHoldsSpanWord || joined);
        if (m_delimiter.size() > kMaxLineBytes - line.size())
            throw EOutOfMemory();
        if (m_delimiter.size() == 1)
            line.push_back(m_delimiter.front()); // the usual case, without a copy call
        else
            line.append(m_delimiter);
    });
}

std::size_t TableConverter::walkPlainRow(std::string_view text, std::size_t start, LineBuffer &line,
                                         RowWalk &outcome)
{
    outcome = RowWalk::Declined;
    line.clear();
#if defined(__SSE2__)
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
        if (cell.end == npos) { // no cell end in the row
            if (restBegin == start)
                return leaveToCellPass(restBegin); // the first round's start without an end
            line.truncate(cellLineStart); // the pass is over
            if (cell.rowEnd != npos)
                outcome = RowWalk::LineReady;
            return cell.rowEnd;
        }
        if (cell.mayFormSpanWord && findSpanWord(line.view().substr(cellLineStart), 0) != npos)
            return leaveToCellPass(restBegin);
        if (m_options.quoteCells)
            quoteLastCell(line, cellLineStart);
        if (m_delimiter.size() == 1)
            line.push_back(m_delimiter.front());
        else
            line.append(m_delimiter);
        if (line.refused()) { // the line would pass its bound
            outcome = RowWalk::LineTooLong;
            line.clear();
            return findEndMarker(text, restBegin, 'r');
        }
        restBegin = cell.end + kEndMarkerSize;
    }
#else
    return findEndMarker(text, start + kStartMarkerSize, 'r');
#endif
}

void TableConverter::appendCleanCell(std::string_view cell, std::string &out,
                                     bool mayHoldSpanWord)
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
    // The padding is weighed before a byte of it is written, and without
    // multiplying: span - 1 copies of a long delimiter need not fit a size_t.
    const std::size_t copies = static_cast<std::size_t>(span - 1);
    const std::size_t room = std::min(m_spanPaddingLeft, kMaxLineBytes - out.size());
    if (!m_delimiter.empty() && copies > room / m_delimiter.size())
        throw EOutOfMemory();
    const std::size_t padding = copies * m_delimiter.size();
    m_spanPaddingLeft -= padding;
    out.reserve(out.size() + padding);
    for (std::int32_t i = 1; i < span && !m_delimiter.empty(); ++i)
        out += m_delimiter;
    m_notice(std::string_view(out).substr(start));
}

void TableConverter::quoteLastCell(LineBuffer &line, std::size_t cellStart)
{
    const std::string_view text = line.view().substr(cellStart);
    if (!cellNeedsQuotes(text, m_delimiter))
        return;
    const std::string quoted = quotedCell(text);
    line.truncate(cellStart);
    line.append(quoted);
}

} // namespace cellwright::engine
