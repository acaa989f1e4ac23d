/*
 * Builds the benchmark pages from a fixed seed, so the same kind and size always give the same
 * page. makePage picks a builder: table writes a header row, then appends dataRow output until the
 * size is reached; tablesInMarkup alternates 20 copies of a block of other markup with 4000-byte
 * tables; repeated fills from a head with one unit. Every size is a lower bound: pages overshoot
 * by up to one row or unit, then get their closing text.
 */
#include "pagegenerator.h"

#include <random>

namespace cellwright::bench {

namespace {

// Rows of a price list with the markup real pages carry: attributes, inline
// tags, entities, the odd spanning cell.
std::string dataRow(std::mt19937 &random, std::string_view lineBreak)
{
    static constexpr std::string_view names[] = {"Tea",    "Coffee &amp; milk",
                                                 "Bread",  "<b>Cheese</b>",
                                                 "Apples", "\xc3\x85pple \xe2\x82\xac"};
    // Draws an index from 0 to 5, one for each of the six names.
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<int> price(100, 99999);
    std::string row;
    row += "<tr class=\"item\">";
    row += lineBreak;
    row += "  <td>";
    row += names[pick(random)];
    row += "</td>";
    row += lineBreak;
    row += "  <td align=\"right\">";
    row += std::to_string(price(random));
    row += "</td>";
    row += lineBreak;
    // The link id reuses the price distribution, so ids also fall between 100 and 99999.
    row += "  <td><a href=\"/item?id=";
    row += std::to_string(price(random));
    row += "\">details</a></td>";
    row += lineBreak;
    row += "</tr>";
    row += lineBreak;
    return row;
}

std::string table(std::mt19937 &random, std::size_t size, std::string_view lineBreak)
{
    std::string page = "<table border=\"1\">";
    page += lineBreak;
    page += "<tr><th>Item</th><th>Price</th><th>Link</th></tr>";
    page += lineBreak;
    // The size is checked only before each row, so the page ends at or past it; a size of 0 still
    // gives the header and the closing tag, with no rows.
    while (page.size() < size)
        page += dataRow(random, lineBreak);
    page += "</table>";
    return page;
}

std::string tablesInMarkup(std::mt19937 &random, std::size_t size)
{
    // The script and the comment hold row and cell markers that are not real markup.
    static constexpr std::string_view markup =
        "<div class=\"nav\"><ul><li><a href=\"/\">Home</a></li><li><a href=\"/news\">News</a>"
        "</li></ul></div>\n<script>var t = \"<tr>\".length; if (a < b && c > d) { go(); }"
        "</script>\n<p>Some <em>text</em> between the tables, with <span>inline</span> "
        "markup and &nbsp; entities.</p>\n<!-- a comment with </td> inside -->\n";
    std::string page = "<html><head><title>Report</title></head><body>\n";
    while (page.size() < size) {
        for (int i = 0; i < 20; ++i)
            page += markup;
        page += table(random, 4000, "\n");
    }
    return page + "</body></html>\n";
}

std::string repeated(std::string_view head, std::string_view unit, std::string_view tail,
                     std::size_t size)
{
    std::string page(head);
    while (page.size() < size)
        page += unit;
    // The tail comes after the size check, e.g. OpenTags with size 20: head 8 bytes, units to 14
    // and 20, then the 10-byte tail makes 30.
    return page += tail;
}

} // namespace

std::string_view pageKindName(PageKind kind)
{
    switch (kind) {
    case PageKind::DataTable:
        return "DataTable";
    case PageKind::MinifiedTable:
        return "MinifiedTable";
    case PageKind::TablesInMarkup:
        return "TablesInMarkup";
    case PageKind::OpenTags:
        return "OpenTags";
    case PageKind::TaggedSpanCell:
        return "TaggedSpanCell";
    case PageKind::EndsWithoutStart:
        return "EndsWithoutStart";
    case PageKind::StartsWithoutEnd:
        return "StartsWithoutEnd";
    }
    return "?";
}

std::string makePage(PageKind kind, std::size_t size)
{
    // Each call restarts the sequence; MinifiedTable draws the same values in the same order as
    // DataTable.
    std::mt19937 random(1999);
    switch (kind) {
    case PageKind::DataTable:
        return table(random, size, "\n");
    case PageKind::MinifiedTable:
        return table(random, size, "");
    case PageKind::TablesInMarkup:
        return tablesInMarkup(random, size);
    case PageKind::OpenTags:
        return repeated("<tr><td>", "a < b ", "</td></tr>", size);
    case PageKind::TaggedSpanCell:
        return repeated("<tr><td colspan=2>", "<b>col</b>span=<i>7</i> ", "</td></tr>", size);
    case PageKind::EndsWithoutStart:
        return repeated("", "<td>x</td></tr>", "", size);
    case PageKind::StartsWithoutEnd:
        return repeated("", "<tr><td>x</td>", "", size);
    }
    // Reached only for a value outside the enumerators, giving an empty page.
    return {};
}

} // namespace cellwright::bench
