#pragma once

// The markers of the clean mode's passes: a marker is the tag name followed
// by a blank, ">", "/" or the end of the text, so "<thead>" or "<track>" is
// none. Every one of them is "<t" or "</t" in any case, which is what the
// scans look for; the bytes that follow decide what stands there.

#include "core/ascii.h"
#include "engine/internal/markerscan.h"
#include "engine/internal/simd.h"
#include "engine/tableconverter.h"

#include <cstddef>
#include <string_view>

namespace cellwright::engine::clean {

// Internal to the one file that includes this, so that the compiler weighs
// these as that file's own helpers when it decides what to inline into the
// cell pass.
namespace {

inline constexpr std::size_t npos = std::string_view::npos;
inline constexpr std::size_t kEndMarkerSize = 5; // "</tr>", "</td>", "</th>"

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether `name` (lower case) stands at `at`, ignoring the case of A to Z.
inline bool namedAt(std::string_view text, std::size_t at, std::string_view name)
{
    if (text.size() - at < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (ascii::toLower(text[at + i]) != name[i])
            return false;
    return true;
}

// Whether the tag name that ends before `at` ends there: a blank, ">", "/"
// or the text's end follows it.
inline bool nameEndsAt(std::string_view text, std::size_t at)
{
    return at >= text.size() || isBlank(text[at]) || text[at] == '>' || text[at] == '/';
}

// "<" + name + a name end at `at`.
inline bool startMarkerAt(std::string_view text, std::size_t at, std::string_view name)
{
    return namedAt(text, at + 1, name) && nameEndsAt(text, at + 1 + name.size());
}

inline bool rowStartAt(std::string_view text, std::size_t at)
{
    return startMarkerAt(text, at, "tr");
}

// What stands at a "<" for the pass over a row's cells.
enum class CellPassMarker
{
    None,
    CellStart, // "<td" or "<th" and a name end
    CellEnd,   // "</td>" or "</th>"
    RowEnd     // "</tr>"
};

inline CellPassMarker cellPassMarkerAt(std::string_view text, std::size_t at)
{
    const std::size_t left = text.size() - at;
    if (left >= kEndMarkerSize && text[at + 1] == '/') {
        if (!scan::isLetter(text[at + 2], 't') || text[at + 4] != '>')
            return CellPassMarker::None;
        const char letter = text[at + 3];
        if (scan::isLetter(letter, 'r'))
            return CellPassMarker::RowEnd;
        return scan::isLetter(letter, 'd') || scan::isLetter(letter, 'h') ? CellPassMarker::CellEnd
                                                                          : CellPassMarker::None;
    }
    if (left >= 3 && scan::isLetter(text[at + 1], 't') &&
        (scan::isLetter(text[at + 2], 'd') || scan::isLetter(text[at + 2], 'h')) &&
        nameEndsAt(text, at + 3))
        return CellPassMarker::CellStart;
    return CellPassMarker::None;
}

// The last row end marker of the text (npos when there is none): a row
// start after it has no end.
inline std::size_t findLastRowEnd(std::string_view text)
{
    for (std::size_t i = text.size(); i >= kEndMarkerSize; --i) {
        const std::size_t at = i - kEndMarkerSize;
        if (text[at] == '<' && scan::endMarkerAt(text, at, 'r'))
            return at;
    }
    return npos;
}

// Whether a start tag may hold "colspan" or "rowspan": most hold neither
// "span" nor even an "s".
inline bool mayHoldSpanWord(std::string_view startTag)
{
    for (std::size_t i = scan::findMasked(startTag, 0, 's', 0x20); i != npos;
         i = scan::findMasked(startTag, i + 1, 's', 0x20))
        if (FindNoCase("span", startTag.substr(i, 4)) == 1)
            return true;
    return false;
}

// A table's or a row group's start or end tag: a cell's span of rows ends
// there.
inline bool groupMarkerAt(std::string_view text, std::size_t at)
{
    const std::size_t name = at + 1 < text.size() && text[at + 1] == '/' ? at + 2 : at + 1;
    for (const std::string_view group : {"table", "thead", "tbody", "tfoot"})
        if (namedAt(text, name, group) && nameEndsAt(text, name + group.size()))
            return true;
    return false;
}

// Every marker of the passes is "<t" or "</t" in any case: the scans stop
// there only, and the bytes that follow decide what stands there.
#if CELLWRIGHT_SSE2_SCANNERS
struct MarkerStartHits
{
    int starts;

    void keepWithin(std::size_t left) { starts &= scan::fitting(left, 2); }
};

// Where "<t" or "</t" starts among the sixteen positions from p on. Reads
// p[0] to p[17].
inline MarkerStartHits markerStarts(const char *p)
{
    using scan::bytesAre;
    using scan::lettersAre;
    const __m128i at1 = scan::load16(p + 1);
    const __m128i named =
        _mm_or_si128(lettersAre(at1, 't'),
                     _mm_and_si128(bytesAre(at1, '/'), lettersAre(scan::load16(p + 2), 't')));
    return {_mm_movemask_epi8(_mm_and_si128(bytesAre(scan::load16(p), '<'), named))};
}
#endif

// The first "<t" or "</t" in text from `from` on; npos when there is none.
inline std::size_t findMarkerStart(std::string_view text, std::size_t from)
{
#if CELLWRIGHT_SSE2_SCANNERS
    for (std::size_t base = from; base < text.size(); base += 16) {
        const int starts = scan::hitsAt(text, base, markerStarts).starts;
        if (starts != 0)
            return base + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(starts)));
    }
    return npos;
#else
    for (std::size_t i = scan::findByte(text, from, '<'); i != npos;
         i = scan::findByte(text, i + 1, '<')) {
        const std::size_t name = i + 1 < text.size() && text[i + 1] == '/' ? i + 2 : i + 1;
        if (name < text.size() && scan::isLetter(text[name], 't'))
            return i;
    }
    return npos;
#endif
}

// Every "<t" and "</t" of a text in turn, for the pass that looks at each
// of them: the positions of one sixteen-byte step are handed out before
// the next step is read.
class MarkerStarts
{
public:
    MarkerStarts(std::string_view text, std::size_t from) : m_text(text), m_base(from) {}

    // The next one; npos when there is none left.
    std::size_t next()
    {
#if CELLWRIGHT_SSE2_SCANNERS
        while (m_starts == 0) {
            if (m_base >= m_text.size())
                return npos;
            m_starts = static_cast<unsigned>(scan::hitsAt(m_text, m_base, markerStarts).starts);
            m_stepBase = m_base;
            m_base += 16;
        }
        const std::size_t at = m_stepBase + static_cast<std::size_t>(__builtin_ctz(m_starts));
        m_starts &= m_starts - 1;
        return at;
#else
        const std::size_t at = findMarkerStart(m_text, m_base);
        m_base = at == npos ? m_text.size() : at + 1;
        return at;
#endif
    }

private:
    std::string_view m_text;
    std::size_t m_base;
    std::size_t m_stepBase = 0;
    unsigned m_starts = 0;
};

} // namespace

} // namespace cellwright::engine::clean
