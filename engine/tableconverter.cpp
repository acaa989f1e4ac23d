#include "tableconverter.h"

#include "errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// How the passes stay linear. Each pass (rows in the text, cells in a row)
// repeatedly finds its first start marker and its first end marker, hands
// over what lies between and removes it. Text in front of a unit stays and
// is searched again in the next round, joined to what follows the removed
// unit. The engine keeps that text ("held") compacted at the front of its
// own buffer and the unsearched rest behind it, so every byte is moved at
// most once and searched a bounded number of times. Held text never holds a
// whole marker: a marker can only appear where a removal joined it to the
// rest, and those few bytes are looked at before the rest is searched.

namespace cellwright::engine {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kSpanWord = "colspan";
constexpr std::size_t kStartMarkerSize = 3; // "<tr", "<td"
constexpr std::size_t kEndMarkerSize = 5;   // "</tr>", "</td>"

// Folds A to Z and nothing else.
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a lower-case letter, true when c is that letter in either case. Setting
// bit 0x20 folds exactly the capital letters onto the small ones of the same
// pair, so the test is exact for letters (and only used for letters).
inline bool isLetter(char c, char lowerLetter)
{
    return (static_cast<unsigned char>(c) | 0x20) == static_cast<unsigned char>(lowerLetter);
}

// "<t" + letter at i.
inline bool startMarkerAt(std::string_view s, std::size_t i, char letter)
{
    return i + kStartMarkerSize <= s.size() && s[i] == '<' && isLetter(s[i + 1], 't') &&
           isLetter(s[i + 2], letter);
}

// "</t" + letter + ">" at i.
inline bool endMarkerAt(std::string_view s, std::size_t i, char letter)
{
    return i + kEndMarkerSize <= s.size() && s[i] == '<' && s[i + 1] == '/' &&
           isLetter(s[i + 2], 't') && isLetter(s[i + 3], letter) && s[i + 4] == '>';
}

inline std::size_t findByte(std::string_view s, std::size_t from, char byte)
{
    if (from >= s.size())
        return npos;
    const void *hit = std::memchr(s.data() + from, byte, s.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - s.data()) : npos;
}

struct Marker
{
    std::size_t pos = npos;
    bool isEnd = false;
};

// The first start or end marker in s.
Marker findFirstMarker(std::string_view s, char letter)
{
    for (std::size_t i = findByte(s, 0, '<'); i != npos; i = findByte(s, i + 1, '<')) {
        if (startMarkerAt(s, i, letter))
            return {i, false};
        if (endMarkerAt(s, i, letter))
            return {i, true};
    }
    return {};
}

std::size_t findEndMarker(std::string_view s, std::size_t from, char letter)
{
    for (std::size_t i = findByte(s, from, '<'); i != npos; i = findByte(s, i + 1, '<')) {
        if (endMarkerAt(s, i, letter))
            return i;
    }
    return npos;
}

// First "colspan" (any case) at or after from.
std::size_t findSpanWord(std::string_view s, std::size_t from)
{
    if (s.size() < kSpanWord.size())
        return npos;
    const std::size_t last = s.size() - kSpanWord.size();
    for (std::size_t i = from; i <= last; ++i) {
        if (isLetter(s[i], 'c') && isLetter(s[i + 1], 'o') && isLetter(s[i + 2], 'l') &&
            isLetter(s[i + 3], 's') && isLetter(s[i + 4], 'p') && isLetter(s[i + 5], 'a') &&
            isLetter(s[i + 6], 'n'))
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
// is rearranged as the pass goes. onUnit(char *unit, size) gets each unit
// (row or cell text) as a writable piece of that buffer, for the duration of
// the call.
template <typename OnUnit>
void markerPass(char *text, std::size_t size, char letter, OnUnit &&onUnit)
{
    std::size_t heldEnd = 0;   // text[0, heldEnd): kept in front of the units so far
    std::size_t restBegin = 0; // text[restBegin, size): not searched yet
    const auto rest = [&] { return std::string_view(text + restBegin, size - restBegin); };
    // Moves the first count bytes of the rest to the end of the held text.
    const auto keep = [&](std::size_t count) {
        if (heldEnd != restBegin)
            std::memmove(text + heldEnd, text + restBegin, count);
        heldEnd += count;
        restBegin += count;
    };

    for (bool firstRound = true;; firstRound = false) {
        // A marker that the last removal formed where it joined the held
        // text to the rest starts in the held text's last four bytes.
        const std::size_t tail = std::min<std::size_t>(heldEnd, 4);
        const std::size_t head = std::min<std::size_t>(size - restBegin, 4);
        char joinBytes[8];
        std::memcpy(joinBytes, text + heldEnd - tail, tail);
        std::memcpy(joinBytes + tail, text + restBegin, head);
        const std::string_view join(joinBytes, tail + head);
        Marker joined;
        for (std::size_t i = 0; i < tail && joined.pos == npos; ++i) {
            if (endMarkerAt(join, i, letter))
                joined = {i, true};
            else if (startMarkerAt(join, i, letter))
                joined = {i, false};
        }

        if (joined.pos != npos && joined.isEnd) {
            // An end with no start before it: the unit runs from the front.
            keep(joined.pos + kEndMarkerSize - tail);
            const std::size_t unitSize = std::exchange(heldEnd, 0);
            onUnit(text, unitSize);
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
            onUnit(text + unitBegin, unitSize);
            continue;
        }

        const Marker first = findFirstMarker(rest(), letter);
        if (first.pos == npos)
            return;
        if (first.isEnd) {
            keep(first.pos + kEndMarkerSize);
            const std::size_t unitSize = std::exchange(heldEnd, 0);
            onUnit(text, unitSize);
            continue;
        }
        const std::size_t end = findEndMarker(rest(), first.pos + kStartMarkerSize, letter);
        if (end != npos) {
            keep(first.pos);
            const std::size_t unitBegin = restBegin;
            const std::size_t unitSize = end + kEndMarkerSize - first.pos;
            restBegin += unitSize;
            onUnit(text + unitBegin, unitSize);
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
        onUnit(text + start, unitSize);
        if (unitSize == 0)
            return;
        keep(start);
        restBegin = reach;
    }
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

// Appends the cell's text without its tags to out. A tag runs from "<" to
// the first ">" after it, or to the end of the cell.
void appendWithoutTags(std::string_view cell, std::string &out)
{
    std::size_t i = 0;
    while (i < cell.size()) {
        const std::size_t open = findByte(cell, i, '<');
        if (open == npos) {
            out.append(cell.substr(i));
            return;
        }
        out.append(cell.substr(i, open - i));
        const std::size_t close = findByte(cell, open + 1, '>');
        if (close == npos)
            return;
        i = close + 1;
    }
}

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

std::string joinLines(std::string_view input)
{
    std::string joined;
    joined.reserve(input.size());
    std::size_t i = 0;
    while (i < input.size()) {
        const std::size_t lf = findByte(input, i, '\n');
        std::string_view line = input.substr(i, (lf == npos ? input.size() : lf) - i);
        // Old Mac line breaks (lone CR) and the CR of CR LF vanish as well.
        for (std::size_t cr = line.find('\r'); cr != npos; cr = line.find('\r')) {
            joined.append(line.substr(0, cr));
            line.remove_prefix(cr + 1);
        }
        joined.append(line);
        i = lf == npos ? input.size() : lf + 1;
    }
    return joined;
}

TableConverter::TableConverter(std::string_view delimiter, LineSink sink, SpanNotice notice)
    : m_delimiter(delimiter), m_sink(std::move(sink)), m_notice(std::move(notice))
{
}

void TableConverter::convert(std::string_view input)
{
    std::string text = joinLines(input);
    convertOwnText(text);
}

void TableConverter::convertWorkingText(std::string_view text)
{
    std::string copy(text);
    convertOwnText(copy);
}

void TableConverter::convertOwnText(std::string &text)
{
    std::string line;
    markerPass(text.data(), text.size(), 'r', [&](char *row, std::size_t size) {
        line.clear();
        appendRowLine(row, size, line);
        m_sink(line);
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
    appendCleanCell(cell, text);
    return text;
}

void TableConverter::appendRowLine(char *row, std::size_t size, std::string &line)
{
    markerPass(row, size, 'd', [&](char *cell, std::size_t cellSize) {
        appendCleanCell(std::string_view(cell, cellSize), line);
        line += m_delimiter;
    });
}

void TableConverter::appendCleanCell(std::string_view cell, std::string &out)
{
    const std::size_t start = out.size();
    appendWithoutTags(cell, out);
    if (findSpanWord(cell, 0) == npos &&
        findSpanWord(std::string_view(out).substr(start), 0) == npos)
        return; // the common case: no span word, now or after a removal
    out.resize(start);
    const std::int32_t span = appendWithoutTagsReadingSpan(cell, out);
    if (span < 1)
        return;
    const std::size_t padding = static_cast<std::size_t>(span - 1) * m_delimiter.size();
    if (padding > m_spanPaddingLeft)
        throw EOutOfMemory();
    m_spanPaddingLeft -= padding;
    out.reserve(out.size() + padding);
    for (std::int32_t i = 1; i < span && !m_delimiter.empty(); ++i)
        out += m_delimiter;
    m_notice(std::string_view(out).substr(start));
}

} // namespace cellwright::engine
