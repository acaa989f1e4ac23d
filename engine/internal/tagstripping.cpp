/*
 * Removes a cell's tags in two ways. appendWithoutTags walks the cell once, in SSE2 chunks where
 * it can and byte by byte for the rest, and passes each piece between tags to TagFreeText.
 * appendWithoutTagsReadingSpan goes tag by tag and lets SpanReader read the span after each piece
 * is appended. A tag still open at the end of the cell drops everything after its "<".
 */
#include "engine/internal/tagstripping.h"

#include "engine/internal/markerscan.h"
#include "engine/internal/simd.h"
#include "engine/internal/spanreader.h"

#include <algorithm>

namespace cellwright::engine {

using scan::findByte;
using scan::npos;

bool appendWithoutTags(std::string_view cell, std::string &out)
{
    TagFreeText text(cell, out);
    const auto appendText = [&](std::size_t from, std::size_t to) { text.append(from, to); };
    std::size_t textStart = 0; // where the text after the last tag begins
    std::size_t i = 0;         // everything before i is decided
    bool inTag = false;
#if CELLWRIGHT_SSE2_SCANNERS
    // One walk over the cell, sixteen bytes at a time, instead of a search
    // for every "<" and ">": cells are short and tags close together.
    const __m128i open = _mm_set1_epi8('<');
    const __m128i close = _mm_set1_epi8('>');
    for (std::size_t base = 0; base < cell.size(); base += 16) {
        const char *p = cell.data() + base;
        const std::size_t left = cell.size() - base;
        // A short tail is loaded only when the sixteen-byte read stays within its page; otherwise
        // the byte loop below finishes the cell.
        if (left < 16 && !scan::loadStaysInPage(p, 16))
            break;
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int valid = scan::lowBits(left);
        const int opens = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, open)) & valid;
        const int closes = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, close)) & valid;
        for (;;) {
            // Bits below i stand for bytes already handled, so a "<" or ">" already passed in this
            // chunk is not taken twice.
            const int decided = scan::lowBits(i - base);
            // Inside a tag only a ">" counts, and outside one only a "<". In "a<b>c" the walk
            // appends "a", moves textStart past the ">", and the final append adds "c".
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
        // Moves i past the whole chunk, or to the cell's last byte, so the byte loop only sees
        // what a break left behind.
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
        // An unclosed tag runs to the end of the cell, so nothing after it is appended.
        const std::size_t close = findByte(cell, tag + 1, '>');
        const std::size_t next = close == npos ? cell.size() : close + 1;
        tag = findByte(cell, next, '<');
        out.append(cell.substr(next, std::min(tag, cell.size()) - next));
        if (tag == npos)
            return span;
    }
}

} // namespace cellwright::engine
