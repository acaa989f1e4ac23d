#pragma once

// A cell's text as a browser shows it, for the clean mode of the conversion:
// tags removed (those that break a line in a browser leave a blank),
// character references decoded, and every run of white space (blanks, tabs,
// line breaks, form feeds, no-break spaces) made one blank, trimmed at both
// ends. Text is UTF-8.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cellwright::engine {

// The elements whose start or end tag breaks the line in a browser, and so
// stands for a blank between the words before and after it. Sorted; the
// help document lists the same names.
inline constexpr std::array<std::string_view, 45> kLineBreakingTags = {
    "address", "article", "aside",  "blockquote", "br",      "caption", "center",   "dd",
    "details", "dialog",  "dir",    "div",        "dl",      "dt",      "fieldset", "figcaption",
    "figure",  "footer",  "form",   "h1",         "h2",      "h3",      "h4",       "h5",
    "h6",      "header",  "hgroup", "hr",         "li",      "main",    "menu",     "nav",
    "ol",      "p",       "pre",    "section",    "summary", "table",   "tbody",    "td",
    "tfoot",   "th",      "thead",  "tr",         "ul"};

// From a "<" at `at` in text: the position after the tag, comment or other
// markup that starts there (the text's end when it is not closed), or `at`
// itself when the "<" is text (as in "a < b"). A ">" inside a quoted
// attribute value does not end a tag.
std::size_t skipMarkup(std::string_view text, std::size_t at);

// Appends the cell's text as a browser shows it; cell is the cell's source
// from its start tag through its end tag. Its text is read from `from`
// (past a start tag the caller has read already) up to `to`, the "<" of its
// end tag, which gives nothing that is kept; markup that starts before `to`
// may still run on to the cell's end. Returns false when the text
// appended holds neither a double quote nor the watched byte (the first of
// the delimiter, for quoting), true when it may hold either; it never holds
// a CR or an LF.
bool appendCellText(std::string_view cell, std::string &out, std::size_t from = 0,
                    std::size_t to = std::string_view::npos, char watched = '"');

} // namespace cellwright::engine
