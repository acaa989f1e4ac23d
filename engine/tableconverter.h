#pragma once

// The Convert command: finds the table rows of an HTML text and turns each
// into one line of delimited text. The engine does not parse HTML; it cuts
// the text at fixed markers ("<tr", "</tr>", "<td", "</td>", "<", ">",
// "colspan"), and the results of those cuts are the program's definition of
// what a row and a cell are, oddities included. Texts are bytes (UTF-8 in
// practice): the markers are ASCII and only A to Z are folded, so no
// multi-byte character is ever split or changed.
//
// The work is linear in the size of the input and the output: removals are
// never copied back into one string, and markers that a removal forms by
// joining the text before and after it are found all the same.

#include "engine/internal/linebuffer.h"
#include "engine/internal/spanpadding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cellwright::engine {

// Receives every output line, in order, as soon as its row is converted.
using LineSink = std::function<void(std::string_view line)>;

// Shows the text of a cell that spans 1 or more columns, with its extra
// delimiters, and returns when the user has closed the message.
using SpanNotice = std::function<void(std::string_view cellText)>;

// Span padding (span - 1 delimiters per spanning cell) that one run may add
// in all: 64 MiB. A span that would pass it ends the run with EOutOfMemory,
// which is what the allocation fails with on a 32-bit build long before a
// span of 2147483647 semicolons could be held.
inline constexpr std::size_t kMaxSpanPaddingPerRun = std::size_t{64} << 20;

// The longest line a run may produce: 32 MiB, the cells' text, the
// delimiters and the span padding counted alike. A line that would pass it
// ends the run with EOutOfMemory, the lines before it kept. Delimiters and
// padding are counted before they are written, so a long delimiter after
// many empty cells (a page of kilobytes, a line of gigabytes) or a large span
// costs neither the time nor the memory; a cell's own text comes from the
// input and is counted once the cell is clean. Both the window and the
// converter convert through this bound. The window is what sets the figure:
// a line this long is taken and shown in about half a second after the span
// message that comes before it, on a small two-core machine; one of 64 MiB
// took nearly a second there (bench/mainform_bench, convert/colspan).
inline constexpr std::size_t kMaxLineBytes = std::size_t{32} << 20;

// Position (from 1) of the first occurrence of needle in text, folding A to Z
// only; 0 when it does not occur or either text is empty.
std::size_t FindNoCase(std::string_view needle, std::string_view text);

// The span of a cell that holds the word "colspan": the first run of digits
// after the word, wherever it stands; 0 when no digit follows. Throws
// EConvertError for a value above 2147483647.
std::int32_t ReadColSpan(std::string_view cell);

// How a run writes its cells. Both are off by default, and with both off
// every line is exactly as described above.
struct ConvertOptions
{
    // Header cells count as cells, and each cell's text is given as a
    // browser shows it (references decoded, white space collapsed, rows
    // spanned by cells above kept aligned); see cleanconverter.h. The input
    // is then read as UTF-8 text, its line breaks being white space.
    bool cleanCells = false;
    // A cell whose text holds the delimiter, a double quote, a CR or an LF
    // is written in double quotes, each double quote doubled; any span
    // padding follows the closing quote.
    bool quoteCells = false;
};

// One run of the Convert command over an input, with one delimiter.
class TableConverter final
{
public:
    TableConverter(std::string_view delimiter, LineSink sink, SpanNotice notice,
                   ConvertOptions options = {});

    // Joins the input's lines and converts every row, handing each line to
    // the sink. An error (EConvertError, EOutOfMemory) ends the run; the
    // lines handed over before it stay handed over. Every run has the whole
    // span padding allowance.
    void convert(std::string_view input);
    // The same in the caller's own buffer, which saves a copy: the run
    // rearranges the bytes, and they mean nothing afterwards.
    void convertInPlace(char *input, std::size_t size);

private:
    void convertOwnText(char *text, std::size_t size);
    // One row's output line: each cell's cleaned text followed by the
    // delimiter. Text outside the cells (header cells too) is dropped.
    void appendRowLine(char *row, std::size_t size, std::string &line);
    // A cell's text without its tags, followed by span - 1 extra delimiters
    // when it spans 1 or more columns; that text is also shown through the
    // span notice. Throws EOutOfMemory for a line longer than kMaxLineBytes.
    void appendCleanCell(std::string_view cell, std::string &out, bool mayHoldSpanWord);

    std::string m_delimiter;
    ConvertOptions m_options;
    LineSink m_sink;
    SpanNotice m_notice;
    SpanPadding m_spanPadding{kMaxSpanPaddingPerRun, kMaxLineBytes};
    std::string m_text; // the working text, kept for the next run's reuse
    std::string m_line;
    LineBuffer m_plainLine{kMaxLineBytes};
};

} // namespace cellwright::engine
