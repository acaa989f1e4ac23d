#include "celltext.h"

#include "characterreferences.h"
#include "markerscan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace cellwright::engine {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Position of needle (lower case) in text from `from` on, ignoring the case
// of A to Z; npos when absent.
std::size_t findFolded(std::string_view text, std::size_t from, std::string_view needle)
{
    for (std::size_t i = text.find('<', from); i != npos; i = text.find('<', i + 1)) {
        if (text.size() - i < needle.size())
            return npos;
        bool same = true;
        for (std::size_t k = 1; k < needle.size() && same; ++k)
            same = lower(text[i + k]) == needle[k];
        if (same)
            return i;
    }
    return npos;
}

// The tag's name from `from` on: letters, digits and the like up to a blank,
// "/" or ">".
std::string_view tagName(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && !isTagSpace(text[end]) && text[end] != '/' && text[end] != '>')
        ++end;
    return text.substr(from, end - from);
}

bool nameIs(std::string_view name, std::string_view lowerName)
{
    if (name.size() != lowerName.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(name[i]) != lowerName[i])
            return false;
    return true;
}

// A name of up to 16 bytes folded to lower case and packed into two words,
// so that looking it up costs two comparisons per listed name of its length.
struct PackedName
{
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t size = 0;
    bool operator==(const PackedName &) const = default;
};

constexpr PackedName packed(std::string_view name)
{
    PackedName result;
    result.size = name.size();
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) {
        const auto c = static_cast<std::uint64_t>(static_cast<unsigned char>(lower(name[i])));
        (i < 8 ? result.head : result.tail) |= c << (8 * (i % 8));
    }
    return result;
}

constexpr std::size_t kLongestLineBreakingTag = 10;
constexpr std::size_t kLetters = 26;

// The listed names packed, grouped by their size and first letter, so that
// a tag is compared with the few names that begin as it does and are as
// long (most tags of a cell, "a", "b", "span", "em", with none).
struct LineBreakingTagIndex
{
    std::array<PackedName, kLineBreakingTags.size()> names{};
    // names[groups[key], groups[key + 1]) for key = size * 26 + first letter.
    std::array<std::uint8_t, (kLongestLineBreakingTag + 1) * kLetters + 1> groups{};
};

constexpr std::size_t groupKey(std::size_t size, char first)
{
    return size * kLetters + static_cast<std::size_t>(first - 'a');
}

constexpr LineBreakingTagIndex kLineBreakingTagIndex = [] {
    LineBreakingTagIndex index;
    std::array<std::uint8_t, (kLongestLineBreakingTag + 1) * kLetters + 1> next{};
    for (const std::string_view name : kLineBreakingTags)
        ++index.groups[groupKey(name.size(), name.front()) + 1];
    for (std::size_t key = 1; key < index.groups.size(); ++key)
        index.groups[key] = static_cast<std::uint8_t>(index.groups[key] + index.groups[key - 1]);
    for (const std::string_view name : kLineBreakingTags) {
        const std::size_t key = groupKey(name.size(), name.front());
        index.names[index.groups[key] + next[key]++] = packed(name);
    }
    return index;
}();

bool breaksLine(std::string_view name)
{
    if (name.empty() || name.size() > kLongestLineBreakingTag)
        return false;
    const char first = lower(name.front());
    if (first < 'a' || first > 'z')
        return false;
    const std::size_t key = groupKey(name.size(), first);
    const std::size_t begin = kLineBreakingTagIndex.groups[key];
    const std::size_t end = kLineBreakingTagIndex.groups[key + 1];
    if (begin == end)
        return false;
    const PackedName wanted = packed(name);
    for (std::size_t i = begin; i < end; ++i)
        if (kLineBreakingTagIndex.names[i] == wanted)
            return true;
    return false;
}

// From the tag's name on: the position after its ">", where a ">" inside a
// quoted attribute value does not count.
std::size_t endOfTag(std::string_view text, std::size_t from)
{
    if (from < text.size() && text[from] == '>')
        return from + 1; // a tag without attributes, the usual one
    for (std::size_t i = scan::findEitherByte(text, from, '>', '='); i != npos;
         i = scan::findEitherByte(text, i + 1, '>', '=')) {
        if (text[i] == '>')
            return i + 1;
        std::size_t v = i + 1;
        while (v < text.size() && isTagSpace(text[v]))
            ++v;
        if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
            const std::size_t close = scan::findByte(text, v + 1, text[v]);
            if (close == npos)
                return text.size();
            i = close;
        } else {
            i = v - 1;
        }
    }
    return text.size();
}

std::size_t afterOrEnd(std::string_view text, std::size_t from, std::string_view closing)
{
    const std::size_t at = text.find(closing, from);
    return at == npos ? text.size() : at + closing.size();
}

// Markup at `at`, and whether it breaks the line.
struct Markup
{
    std::size_t end;
    bool breaksLine;
};

Markup readMarkup(std::string_view text, std::size_t at)
{
    const std::size_t next = at + 1;
    if (next >= text.size())
        return {at, false};
    const char c = text[next];
    if (isAsciiLetter(c)) {
        const std::string_view name = tagName(text, next);
        std::size_t end = endOfTag(text, next + name.size());
        // The text of a script or a style is not shown.
        for (const std::string_view hidden : {std::string_view("script"), std::string_view("style")}) {
            if (nameIs(name, hidden)) {
                const std::string closing = "</" + std::string(hidden);
                const std::size_t close = findFolded(text, end, closing);
                end = close == npos ? text.size() : endOfTag(text, close + closing.size());
            }
        }
        return {end, breaksLine(name)};
    }
    if (c == '/') {
        if (next + 1 < text.size() && isAsciiLetter(text[next + 1])) {
            const std::string_view name = tagName(text, next + 1);
            return {endOfTag(text, next + 1 + name.size()), breaksLine(name)};
        }
        return {afterOrEnd(text, next, ">"), false};
    }
    if (c == '!') {
        if (text.substr(next, 3) == "!--")
            return {afterOrEnd(text, next + 3, "-->"), false};
        return {afterOrEnd(text, next, ">"), false};
    }
    if (c == '?')
        return {afterOrEnd(text, next, ">"), false};
    return {at, false};
}

// Bytes that start white space: the blanks, and the first byte of U+00A0.
constexpr std::array<bool, 256> kStartsSpace = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '\f'})
        table[c] = true;
    table[0xC2] = true;
    return table;
}();

bool startsSpace(char c) { return kStartsSpace[static_cast<unsigned char>(c)]; }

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
    case '\f': return 1;
    case '\xc2': return i + 1 < text.size() && text[i + 1] == '\xa0' ? 2 : 0;
    default: return 0;
    }
}

// Where the copy of a cell's text as it stands has to stop: at markup and
// references, at white space other than a lone blank, at a blank that more
// white space follows, and at a double quote or the watched byte (see
// appendCellText). Everything before the stop is written out as it is, so
// most text is copied a run at a time, and only these few bytes are looked
// at one by one. A stop may come early (the bytes there decide), but never
// late.
#if defined(__SSE2__)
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

std::size_t skipMarkup(std::string_view text, std::size_t at) { return readMarkup(text, at).end; }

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

std::string CellText(std::string_view cell)
{
    std::string text;
    appendCellText(cell, text);
    return text;
}

} // namespace cellwright::engine
