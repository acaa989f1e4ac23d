#include "celltext.h"

#include "characterreferences.h"

#include <algorithm>
#include <cstring>

namespace cellwright::engine {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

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

bool breaksLine(std::string_view name)
{
    if (name.empty() || name.size() > 10)
        return false;
    char folded[10];
    for (std::size_t i = 0; i < name.size(); ++i)
        folded[i] = lower(name[i]);
    return std::binary_search(kLineBreakingTags.begin(), kLineBreakingTags.end(),
                              std::string_view(folded, name.size()));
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

// Appends text with every run of white space made one blank, none at the
// front of out's new part; a blank at its end is left for the caller to trim.
void appendCollapsed(std::string_view text, std::string &out, std::size_t start)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool space = isTagSpace(c);
        if (!space && c == '\xc2' && i + 1 < text.size() && text[i + 1] == '\xa0') {
            space = true;
            ++i;
        }
        if (!space) {
            out.push_back(c);
            continue;
        }
        if (out.size() > start && out.back() != ' ')
            out.push_back(' ');
    }
}

} // namespace

std::size_t skipMarkup(std::string_view text, std::size_t at) { return readMarkup(text, at).end; }

void appendCellText(std::string_view cell, std::string &out)
{
    const std::size_t start = out.size();
    std::string decoded;
    std::size_t textBegin = 0;
    const auto takeText = [&](std::size_t end) {
        if (end == textBegin)
            return;
        decoded.clear();
        appendDecodedReferences(cell.substr(textBegin, end - textBegin), decoded);
        appendCollapsed(decoded, out, start);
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

std::string CellText(std::string_view cell)
{
    std::string text;
    appendCellText(cell, text);
    return text;
}

} // namespace cellwright::engine
