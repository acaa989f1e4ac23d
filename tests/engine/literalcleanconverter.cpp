// The clean mode as it was first written: three passes that each search for
// "<" on their own (rows, cells, a cell's text) and a cell's text decoded and
// then collapsed byte by byte. Slow and plain, kept to check the engine's
// one-walk clean mode against on many generated inputs.

#include "literalcleanconverter.h"

#include "core/errors.h"
#include "engine/celltext.h"
#include "engine/characterreferences.h"
#include "engine/cleanconverter.h"
#include "engine/internal/cellquoting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace cellwright::testing {

using namespace engine;

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

constexpr char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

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

// The listed names by their size, packed.
struct NamesOfOneSize
{
    std::array<PackedName, 20> names{};
    std::size_t count = 0;
};
constexpr std::size_t kLongestLineBreakingTag = 10;

constexpr std::array<NamesOfOneSize, kLongestLineBreakingTag + 1> kLineBreakingTagsBySize = [] {
    std::array<NamesOfOneSize, kLongestLineBreakingTag + 1> bySize{};
    for (const std::string_view name : kLineBreakingTags) {
        NamesOfOneSize &bucket = bySize[name.size()];
        bucket.names[bucket.count++] = packed(name);
    }
    return bySize;
}();

bool breaksLine(std::string_view name)
{
    if (name.empty() || name.size() > kLongestLineBreakingTag)
        return false;
    const NamesOfOneSize &bucket = kLineBreakingTagsBySize[name.size()];
    if (bucket.count == 0)
        return false;
    const PackedName wanted = packed(name);
    for (std::size_t i = 0; i < bucket.count; ++i)
        if (bucket.names[i].head == wanted.head && bucket.names[i].tail == wanted.tail)
            return true;
    return false;
}

// From the tag's name on: the position after its ">", where a ">" inside a
// quoted attribute value does not count.
std::size_t endOfTag(std::string_view text, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '>')
            return i + 1;
        if (c != '=')
            continue;
        std::size_t v = i + 1;
        while (v < text.size() && isTagSpace(text[v]))
            ++v;
        if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
            const std::size_t close = text.find(text[v], v + 1);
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
        for (const std::string_view hidden :
             {std::string_view("script"), std::string_view("style")}) {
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

void appendCellText(std::string_view cell, std::string &out)
{
    const std::size_t start = out.size();
    // The text only shrinks but for a few references: room for the whole
    // cell at once keeps a long cell from growing the line step by step.
    if (cell.size() > 4096)
        out.reserve(start + cell.size() + 64);
    std::size_t textBegin = 0;
    const auto takeText = [&](std::size_t end) {
        if (end == textBegin)
            return;
        const std::size_t from = out.size();
        const std::string_view text = cell.substr(textBegin, end - textBegin);
        if (std::memchr(text.data(), '&', text.size()) != nullptr)
            appendDecodedReferences(text, out);
        else
            out.append(text);
        collapseInPlace(out, start, from);
    };
    for (std::size_t at = cell.find('<'); at != npos; at = cell.find('<', at)) {
        const Markup markup = readMarkup(cell, at);
        if (markup.end == at) { // a "<" that is text
            ++at;
            continue;
        }
        takeText(at);
        if (markup.breaksLine && out.size() > start && out.back() != ' ')
            out.push_back(' ');
        textBegin = at = markup.end;
        if (at >= cell.size())
            break;
    }
    takeText(cell.size());
    if (out.size() > start && out.back() == ' ')
        out.pop_back();
}

constexpr std::size_t kEndMarkerSize = 5; // "</tr>", "</td>", "</th>"

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether `name` (lower case) stands at `at`, ignoring the case of A to Z.
bool namedAt(std::string_view text, std::size_t at, std::string_view name)
{
    if (text.size() - at < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(text[at + i]) != name[i])
            return false;
    return true;
}

// Whether the tag name that ends before `at` ends there: a blank, ">", "/"
// or the text's end follows it.
bool nameEndsAt(std::string_view text, std::size_t at)
{
    return at >= text.size() || isBlank(text[at]) || text[at] == '>' || text[at] == '/';
}

// "<" + name + a name end at `at`.
bool startMarkerAt(std::string_view text, std::size_t at, std::string_view name)
{
    return namedAt(text, at + 1, name) && nameEndsAt(text, at + 1 + name.size());
}

bool rowStartAt(std::string_view text, std::size_t at)
{
    return startMarkerAt(text, at, "tr");
}
bool rowEndAt(std::string_view text, std::size_t at)
{
    return namedAt(text, at, "</tr>");
}
bool cellStartAt(std::string_view text, std::size_t at)
{
    return startMarkerAt(text, at, "td") || startMarkerAt(text, at, "th");
}
bool cellEndAt(std::string_view text, std::size_t at)
{
    return namedAt(text, at, "</td>") || namedAt(text, at, "</th>");
}

// A table's or a row group's start or end tag: a cell's span of rows ends
// there.
bool groupMarkerAt(std::string_view text, std::size_t at)
{
    const std::size_t name = at + 1 < text.size() && text[at + 1] == '/' ? at + 2 : at + 1;
    for (const std::string_view group : {"table", "thead", "tbody", "tfoot"})
        if (namedAt(text, name, group) && nameEndsAt(text, name + group.size()))
            return true;
    return false;
}

// Every marker of the passes is "<t" or "</t" in any case: most tags are
// passed over on that alone.
bool mayStartMarker(std::string_view text, std::size_t at)
{
    const std::size_t name = at + 1 < text.size() && text[at + 1] == '/' ? at + 2 : at + 1;
    return name < text.size() && (text[name] | 0x20) == 't';
}

class LiteralCleanConverter
{
public:
    LiteralCleanConverter(std::string_view delimiter, bool quoteCells, const LineSink &sink,
                          const SpanNotice &notice);
    void convert(std::string_view text);

private:
    struct RowSpan
    {
        std::uint64_t firstColumn;
        std::uint64_t columns;
        std::uint32_t rowsLeft;
    };

    void convertRow(std::string_view row);
    void appendCell(std::string_view cell, bool hasStartTag);
    void fillSpannedColumns(bool toRowEnd);
    void appendEmptyCells(std::uint64_t count);
    void endRow();
    void appendDelimiter();
    void holdToLineBound() const;

    std::string m_delimiter;
    bool m_quoteCells;
    const LineSink &m_sink;
    const SpanNotice &m_notice;
    std::size_t m_spanPaddingLeft = kMaxSpanPaddingPerRun;
    std::string m_line;
    std::uint64_t m_column = 0;
    std::vector<RowSpan> m_spans;
    std::size_t m_nextSpan = 0;
    std::vector<RowSpan> m_newSpans;
};

LiteralCleanConverter::LiteralCleanConverter(std::string_view delimiter, bool quoteCells,
                                             const LineSink &sink, const SpanNotice &notice)
    : m_delimiter(delimiter), m_quoteCells(quoteCells), m_sink(sink), m_notice(notice)
{
}

void LiteralCleanConverter::convert(std::string_view text)
{
    m_spanPaddingLeft = kMaxSpanPaddingPerRun;
    m_spans.clear();
    for (std::size_t pos = 0, round = 0;; ++round) {
        std::size_t start = npos;
        std::size_t end = npos;
        for (std::size_t i = text.find('<', pos); i != npos; i = text.find('<', i + 1)) {
            if (!mayStartMarker(text, i))
                continue;
            if (rowEndAt(text, i)) {
                end = i;
                break;
            }
            if (start != npos)
                continue;
            if (rowStartAt(text, i))
                start = i;
            else if (groupMarkerAt(text, i))
                m_spans.clear();
        }
        if (end == npos) {
            // As in the exact mode: a row start without any row end gives
            // one empty line.
            if (round == 0 && start != npos)
                m_sink(std::string_view());
            return;
        }
        // A row end without a start before it: the row runs from the end of
        // the one before.
        const std::size_t rowBegin = start != npos ? start : pos;
        convertRow(text.substr(rowBegin, end + kEndMarkerSize - rowBegin));
        pos = end + kEndMarkerSize;
    }
}

void LiteralCleanConverter::convertRow(std::string_view row)
{
    m_line.clear();
    m_column = 0;
    m_nextSpan = 0;
    m_newSpans.clear();
    for (std::size_t pos = 0, round = 0;; ++round) {
        std::size_t start = npos;
        std::size_t end = npos;
        for (std::size_t i = row.find('<', pos); i != npos; i = row.find('<', i + 1)) {
            if (!mayStartMarker(row, i))
                continue;
            if (cellEndAt(row, i)) {
                end = i;
                break;
            }
            if (start == npos && cellStartAt(row, i))
                start = i;
        }
        if (end == npos) {
            if (round == 0 && start != npos)
                appendCell(std::string_view(), false); // as in the exact mode: one empty cell
            break;
        }
        const std::size_t cellBegin = start != npos ? start : pos;
        appendCell(row.substr(cellBegin, end + kEndMarkerSize - cellBegin), start != npos);
        pos = end + kEndMarkerSize;
    }
    endRow();
    m_sink(m_line);
}

void LiteralCleanConverter::appendCell(std::string_view cell, bool hasStartTag)
{
    fillSpannedColumns(false);
    std::int32_t span = 0;
    std::uint32_t rows = 1;
    if (hasStartTag) {
        const std::string_view startTag = cell.substr(0, readMarkup(cell, 0).end);
        if (FindNoCase("colspan", startTag) != 0)
            span = ReadColSpan(startTag);
        rows = ReadRowSpan(startTag);
    }
    const std::size_t start = m_line.size();
    appendCellText(cell, m_line);
    holdToLineBound();
    if (m_quoteCells) {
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
        // Weighed before a byte is written, and without multiplying.
        const std::size_t copies = static_cast<std::size_t>(span - 1);
        const std::size_t room = std::min(m_spanPaddingLeft, kMaxLineBytes - m_line.size());
        if (!m_delimiter.empty() && copies > room / m_delimiter.size())
            throw EOutOfMemory();
        m_spanPaddingLeft -= copies * m_delimiter.size();
        for (std::size_t i = 0; i < copies && !m_delimiter.empty(); ++i)
            m_line += m_delimiter;
        m_notice(std::string_view(m_line).substr(start));
    }
    if (rows > 1)
        m_newSpans.push_back({m_column, columns, rows - 1});
    m_column += columns;
    appendDelimiter();
}

void LiteralCleanConverter::fillSpannedColumns(bool toRowEnd)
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
        appendEmptyCells(end - m_column);
        m_column = end;
        ++m_nextSpan;
    }
}

void LiteralCleanConverter::appendEmptyCells(std::uint64_t count)
{
    if (m_delimiter.empty())
        return;
    const std::size_t room = std::min(m_spanPaddingLeft, kMaxLineBytes - m_line.size());
    if (count > room / m_delimiter.size())
        throw EOutOfMemory();
    m_spanPaddingLeft -= static_cast<std::size_t>(count) * m_delimiter.size();
    for (std::uint64_t i = 0; i < count; ++i)
        m_line += m_delimiter;
}

void LiteralCleanConverter::endRow()
{
    fillSpannedColumns(true);
    std::vector<RowSpan> kept;
    kept.reserve(m_spans.size() + m_newSpans.size());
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

void LiteralCleanConverter::appendDelimiter()
{
    if (m_delimiter.size() > kMaxLineBytes - m_line.size())
        throw EOutOfMemory();
    m_line += m_delimiter;
}

void LiteralCleanConverter::holdToLineBound() const
{
    if (m_line.size() > kMaxLineBytes)
        throw EOutOfMemory();
}

} // namespace

LiteralResult literalCleanConvert(std::string_view input, std::string_view delimiter,
                                  bool quoteCells)
{
    LiteralResult result;
    const LineSink sink = [&](std::string_view line) { result.lines.emplace_back(line); };
    const SpanNotice notice = [&](std::string_view text) { result.notices.emplace_back(text); };
    try {
        LiteralCleanConverter(delimiter, quoteCells, sink, notice).convert(input);
    } catch (const Exception &error) {
        result.error = error.message();
    }
    return result;
}

} // namespace cellwright::testing
