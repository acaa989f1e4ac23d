/*
 * Turns table markup into delimited lines by searching the whole text again and again, using
 * 1-based positions where 0 means not found. convert joins the input's lines and cuts out each row
 * up to the next "</tr>". convertRow cuts out each cell up to the next "</td>", and cleanCell
 * strips that cell's tags, reads its span, quotes it and pads it. One Literal object holds the
 * result being filled and the span padding left for the whole run, so that bound is shared by all
 * rows. literalConvert catches any Exception, keeps the lines already made and records the error's
 * message.
 */
#include "literalconverter.h"

#include "core/errors.h"
#include "engine/tableconverter.h"

#include <algorithm>
#include <cstdint>

namespace cellwright::testing {

namespace {

using Pos = long long; // positions from 1; 0 is "not found"

// Only ASCII A to Z are lowered, so bytes above 127 never match across case.
std::string folded(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Returns 0 when either text is empty. Example: find("<tr", "ab<TR>") folds both texts, finds
// index 2 and returns 3.
Pos find(std::string_view needle, std::string_view text)
{
    if (needle.empty() || text.empty())
        return 0;
    const std::size_t at = folded(text).find(folded(needle));
    return at == std::string::npos ? 0 : static_cast<Pos>(at) + 1;
}

// from counts from 1, so the default searches the whole text; a from past the end gives npos and
// so 0.
Pos findExact(char c, std::string_view text, Pos from = 1)
{
    const std::size_t at = text.find(c, static_cast<std::size_t>(from - 1));
    return at == std::string::npos ? 0 : static_cast<Pos>(at) + 1;
}

// Returns empty when s is past the end or n is not positive. Example: "<table><tr><td>a</td>" has
// its row start at s=8 and no end (e=0), so convert asks for n = 0-8+5 = -3 and gets "".
std::string extract(const std::string &text, Pos s, Pos n)
{
    if (s < 1)
        s = 1;
    const Pos size = static_cast<Pos>(text.size());
    if (s > size || n <= 0)
        return {};
    return text.substr(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(n));
}

// Out-of-range requests do nothing; in the example above the text stays as it is, and the loop
// ends because no "</tr>" is left.
void remove(std::string &text, Pos s, Pos n)
{
    const Pos size = static_cast<Pos>(text.size());
    if (s < 1 || s > size || n <= 0)
        return;
    text.erase(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(n));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first digit run after the span word, converted as a decimal number.
std::int32_t readColSpan(const std::string &cell)
{
    const Pos size = static_cast<Pos>(cell.size());
    // Callers only call this after finding the word, so i is the first byte after its seven
    // letters.
    Pos i = find("colspan", cell) + 7;
    while (i <= size && !isDigit(cell[static_cast<std::size_t>(i - 1)]))
        ++i;
    if (i > size)
        return 0; // no digit after the word
    Pos j = i;
    while (j <= size && isDigit(cell[static_cast<std::size_t>(j - 1)]))
        ++j;
    const std::string run = extract(cell, i, j - i);
    // Leading zeros are dropped before the range check, so "02147483647" passes; an all-zero run
    // leaves significant empty and gives 0.
    const std::size_t firstSignificant = std::min(run.find_first_not_of('0'), run.size());
    const std::string significant = run.substr(firstSignificant);
    if (significant.size() > 10 || (significant.size() == 10 && significant > "2147483647"))
        throw EConvertError::invalidInteger(run);
    return significant.empty() ? 0 : static_cast<std::int32_t>(std::stoll(significant));
}

class Literal
{
public:
    Literal(std::string_view delimiter, bool quoteCells, LiteralResult &result)
        : m_delimiter(delimiter), m_quoteCells(quoteCells), m_result(result)
    {
    }

    void convert(std::string_view input)
    {
        // Line breaks go first, so a marker split across lines still matches.
        std::string text;
        for (char c : input)
            if (c != '\r' && c != '\n')
                text += c;
        do {
            Pos s = find("<tr", text);
            const Pos e = find("</tr>", text);
            // Without this, an end found before any start would give a length e - s + 5 of zero or
            // less, so remove would do nothing and the loop would never end.
            if (e != 0 && (s == 0 || s > e))
                s = 1; // an end with no start before it: the row runs from the front
            // This is also skipped when neither marker is found. A start with no end gives one
            // empty line, because its extract is empty.
            if (s != 0)
                m_result.lines.push_back(convertRow(extract(text, s, e - s + 5)));
            // Text before s stays in place and joins what follows the row. It is then searched
            // again, so removing a row can form a new "<tr", and stray text outside rows is never
            // emitted.
            remove(text, s, e - s + 5);
        } while (find("</tr>", text) != 0);
    }

private:
    std::string convertRow(std::string row)
    {
        std::string line;
        do {
            Pos c = find("<td", row);
            const Pos d = find("</td>", row);
            if (d != 0 && (c == 0 || c > d))
                c = 1;
            if (c != 0) {
                // The line built so far is passed in, so the cell's own bound check counts the
                // earlier cells too.
                line += cleanCell(extract(row, c, d - c + 5), line.size());
                if (line.size() + m_delimiter.size() > engine::kMaxLineBytes)
                    throw EOutOfMemory();
                // A delimiter follows every cell, the last one included, giving lines such as
                // "a;b;".
                line += m_delimiter;
            }
            remove(row, c, d - c + 5);
        } while (find("</td>", row) != 0);
        return line;
    }

    // lineSize: the bytes of the line before this cell, which count towards
    // the line's bound with the cell's text and padding.
    std::string cleanCell(std::string cell, std::size_t lineSize)
    {
        // The span is read again on each pass, because removing a tag can form the word or
        // lengthen its digits: "colspan=1<b>2</b>" ends with span 12.
        std::int32_t span = 0;
        do {
            if (find("colspan", cell) != 0)
                span = readColSpan(cell);
            const Pos l = findExact('<', cell);
            if (l != 0) {
                // The search for '>' starts at the '<', so a '>' before any tag stays as text.
                Pos g = findExact('>', cell, l);
                if (g == 0)
                    g = static_cast<Pos>(cell.size()); // no ">" after it: the tag runs to the end
                remove(cell, l, g - l + 1);
            }
        } while (findExact('<', cell) != 0);
        // The check runs before quoting and again after it, because quoting can only add bytes.
        if (lineSize + cell.size() > engine::kMaxLineBytes)
            throw EOutOfMemory();
        if (m_quoteCells && needsQuotes(cell)) {
            std::string quoted = "\"";
            for (char c : cell)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            cell = quoted + "\"";
            if (lineSize + cell.size() > engine::kMaxLineBytes)
                throw EOutOfMemory();
        }
        // A span of 0 or less adds no padding and gives no notice; a span of 1 gives a notice with
        // no padding.
        if (span >= 1) {
            // Example: span 3 with ";" gives 2 bytes, so "Total" becomes "Total;;" for the notice,
            // and convertRow's delimiter makes the line "Total;;;".
            const std::size_t padding = static_cast<std::size_t>(span - 1) * m_delimiter.size();
            // m_paddingLeft is shared by every row of the run, so the check fails once all rows
            // together pass the bound, before any padding is appended.
            if (padding > m_paddingLeft || lineSize + cell.size() + padding > engine::kMaxLineBytes)
                throw EOutOfMemory();
            m_paddingLeft -= padding;
            // With an empty delimiter the padding is 0 and the loop is skipped, so span 2147483647
            // costs nothing.
            for (std::int32_t i = 1; i < span && !m_delimiter.empty(); ++i)
                cell += m_delimiter;
            m_result.notices.push_back(cell);
        }
        return cell;
    }

    bool needsQuotes(const std::string &cell) const
    {
        return cell.find_first_of("\"\r\n") != std::string::npos ||
               (!m_delimiter.empty() && cell.find(m_delimiter) != std::string::npos);
    }

    std::string m_delimiter;
    bool m_quoteCells;
    LiteralResult &m_result;
    // The padding budget left for the whole run; it only goes down.
    std::size_t m_paddingLeft = engine::kMaxSpanPaddingPerRun;
};

} // namespace

LiteralResult literalConvert(std::string_view input, std::string_view delimiter, bool quoteCells)
{
    LiteralResult result;
    try {
        // result is filled through a reference, so rows finished before a throw stay in it.
        Literal(delimiter, quoteCells, result).convert(input);
    } catch (const Exception &error) {
        result.error = error.message();
    }
    return result;
}

} // namespace cellwright::testing
