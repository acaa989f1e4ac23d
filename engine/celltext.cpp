#include "celltext.h"

#include "characterreferences.h"
#include "engine/internal/markerscan.h"
#include "engine/internal/markup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace cellwright::engine {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Bytes that start white space: the blanks, and the first byte of U+00A0.
constexpr std::array<bool, 256> kStartsSpace = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '\f'})
        table[c] = true;
    table[0xC2] = true;
    return table;
}();

bool startsSpace(char c)
{
    return kStartsSpace[static_cast<unsigned char>(c)];
}

// The size of the white space at i (0 when there is none).
std::size_t spaceAt(const char *text, std::size_t i, std::size_t size)
{
    if (text[i] != '\xc2')
        return 1;
    return i + 1 < size && text[i + 1] == '\xa0' ? 2 : 0;
}

// Collapses white space in out[from, end): every run becomes one blank, none
// at the front of the cell (start), a blank at the end left for the caller
// to trim. Works in place, as the text only shrinks.
void collapseInPlace(std::string &out, std::size_t start, std::size_t from)
{
    char *text = out.data();
    const std::size_t size = out.size();
    std::size_t write = from;
    std::size_t read = from;
    while (read < size) {
        std::size_t run = read;
        while (run < size && !startsSpace(text[run]))
            ++run;
        if (run < size && spaceAt(text, run, size) == 0) { // a C2 that is not a no-break space
            ++run;
            if (write != read)
                std::memmove(text + write, text + read, run - read);
            write += run - read;
            read = run;
            continue;
        }
        if (write != read && run != read)
            std::memmove(text + write, text + read, run - read);
        write += run - read;
        read = run;
        if (read >= size)
            break;
        while (read < size && startsSpace(text[read])) {
            const std::size_t space = spaceAt(text, read, size);
            if (space == 0)
                break;
            read += space;
        }
        if (write > start && text[write - 1] != ' ')
            text[write++] = ' ';
    }
    out.resize(write);
}

// The size of the white space at i in a cell's text: 1 for a blank, tab,
// line break or form feed, 2 for a no-break space, 0 for anything else.
std::size_t whiteSpaceAt(std::string_view text, std::size_t i)
{
    switch (text[i]) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
        return 1;
    case '\xc2':
        return i + 1 < text.size() && text[i + 1] == '\xa0' ? 2 : 0;
    default:
        return 0;
    }
}

// Where the copy of a cell's text as it stands has to stop: at markup and
// references, at white space other than a lone blank, at a blank that more
// white space follows, and at a double quote or the watched byte (see
// appendCellText). Everything before the stop is written out as it is, so
// most text is copied a run at a time, and only these few bytes are looked
// at one by one. A stop may come early (the bytes there decide), but never
// late.
#if CELLWRIGHT_SSE2_SCANNERS
struct TextStops
{
    int stops;

    void keepWithin(std::size_t left) { stops &= scan::fitting(left, 1); }
};

inline __m128i otherWhiteSpace(__m128i bytes)
{
    using scan::bytesAre;
    return _mm_or_si128(_mm_or_si128(bytesAre(bytes, '\t'), bytesAre(bytes, '\n')),
                        _mm_or_si128(bytesAre(bytes, '\r'), bytesAre(bytes, '\f')));
}

// The stops among the sixteen positions from p on. Reads p[0] to p[16].
inline TextStops textStops(const char *p, __m128i watched)
{
    using scan::bytesAre;
    const __m128i at0 = scan::load16(p);
    const __m128i at1 = scan::load16(p + 1);
    const __m128i noBreakSpaces = _mm_and_si128(bytesAre(at0, '\xc2'), bytesAre(at1, '\xa0'));
    const __m128i spaceFollows =
        _mm_or_si128(_mm_or_si128(otherWhiteSpace(at1), bytesAre(at1, ' ')), bytesAre(at1, '\xc2'));
    const __m128i quoted = _mm_or_si128(bytesAre(at0, '"'), _mm_cmpeq_epi8(at0, watched));
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(bytesAre(at0, '<'), bytesAre(at0, '&')), otherWhiteSpace(at0)),
        _mm_or_si128(_mm_or_si128(noBreakSpaces, quoted),
                     _mm_and_si128(bytesAre(at0, ' '), spaceFollows)));
    return {_mm_movemask_epi8(stops)};
}

std::size_t findTextStop(std::string_view text, std::size_t from, char watched)
{
    const __m128i watchedBytes = _mm_set1_epi8(watched);
    const auto stopsAt = [watchedBytes](const char *p) { return textStops(p, watchedBytes); };
    for (std::size_t base = from; base < text.size(); base += 16) {
        const int stops = scan::hitsAt(text, base, stopsAt).stops;
        if (stops != 0)
            return base + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stops)));
    }
    return text.size();
}
#else
std::size_t findTextStop(std::string_view text, std::size_t from, char watched)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<' || c == '&' || c == '"' || c == watched)
            return i;
        const std::size_t space = whiteSpaceAt(text, i);
        if (space == 2 || (space == 1 && c != ' '))
            return i;
        if (c == ' ' && i + 1 < text.size() &&
            (whiteSpaceAt(text, i + 1) != 0 || text[i + 1] == '\xc2'))
            return i;
    }
    return text.size();
}
#endif

} // namespace

bool appendCellText(std::string_view cell, std::string &out, std::size_t from, std::size_t to,
                    char watched)
{
    const std::size_t start = out.size();
    // The text only shrinks but for a few references: room for the whole
    // cell at once keeps a long cell from growing the line step by step.
    if (cell.size() > 4096)
        out.reserve(start + cell.size() + 64);
    // A run of white space, and a tag that breaks the line, stand for one
    // blank: none at the front of the cell and none after another.
    bool mayHoldWatched = false;
    const auto appendBlank = [&] {
        if (out.size() > start && out.back() != ' ') {
            out.push_back(' ');
            mayHoldWatched = mayHoldWatched || watched == ' ';
        }
    };
    // Only markup is read in the whole cell: everything else stops at a
    // "<", as the one at `to` does.
    const std::string_view text = cell.substr(0, std::min(to, cell.size()));
    for (std::size_t i = from; i < text.size();) {
        const char c = text[i];
        if (c == '<') {
            const Markup markup = readMarkup(cell, i);
            if (markup.end != i) {
                if (markup.breaksLine)
                    appendBlank();
                i = markup.end;
                continue;
            }
            // A "<" that is text is copied with what follows it.
        } else if (c == '&') {
            // A reference may stand for white space (&nbsp;, &#10;): its
            // text is collapsed like the cell's own.
            const std::size_t decoded = out.size();
            i = appendReferenceAt(text, i, out);
            mayHoldWatched = true; // "&quot;", "&#59;" or the "&" itself
            collapseInPlace(out, start, decoded);
            continue;
        } else if (std::size_t space = whiteSpaceAt(text, i); space != 0) {
            do
                i += space;
            while (i < text.size() && (space = whiteSpaceAt(text, i)) != 0);
            appendBlank();
            continue;
        }
        // The run's first byte may be a stop itself; the rest are none.
        mayHoldWatched = mayHoldWatched || c == '"' || c == watched;
        const std::size_t stop = findTextStop(text, i + 1, watched);
        out.append(text.data() + i, stop - i);
        i = stop;
    }
    if (out.size() > start && out.back() == ' ')
        out.pop_back();
    return mayHoldWatched;
}

} // namespace cellwright::engine
