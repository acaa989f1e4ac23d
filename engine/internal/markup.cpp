#include "engine/internal/markup.h"

#include "core/ascii.h"
#include "engine/celltext.h"
#include "engine/internal/markerscan.h"

#include <array>
#include <cstdint>
#include <string>

namespace cellwright::engine {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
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
            same = ascii::toLower(text[i + k]) == needle[k];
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
        if (ascii::toLower(name[i]) != lowerName[i])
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
        const auto c =
            static_cast<std::uint64_t>(static_cast<unsigned char>(ascii::toLower(name[i])));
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
    const char first = ascii::toLower(name.front());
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

} // namespace

Markup readMarkup(std::string_view text, std::size_t at)
{
    const std::size_t next = at + 1;
    if (next >= text.size())
        return {at, false};
    const char c = text[next];
    if (ascii::isLetter(c)) {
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
        if (next + 1 < text.size() && ascii::isLetter(text[next + 1])) {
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

std::size_t skipMarkup(std::string_view text, std::size_t at)
{
    return readMarkup(text, at).end;
}

} // namespace cellwright::engine
