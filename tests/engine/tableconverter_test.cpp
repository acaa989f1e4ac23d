#include "engine/internal/linebreaks.h"
#include "engineharness.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace cellwright::testing {
namespace {

using Lines = std::vector<std::string>;

struct Case
{
    const char *name;
    std::string input;
    Lines lines;
    Lines notices = {};
    std::string error = {};
    std::string delimiter = ";";
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class ConvertCase : public ::testing::TestWithParam<Case>
{
};

// Checks both the engine and the literal steps, so that a wrong expectation
// in this table shows up as a disagreement with the rules, not only with the
// engine.
TEST_P(ConvertCase, GivesTheExpectedLinesNoticesAndError)
{
    const Case &c = GetParam();
    for (const LiteralResult &result :
         {engineConvert(c.input, c.delimiter), literalConvert(c.input, c.delimiter)}) {
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.notices, c.notices);
        EXPECT_EQ(result.error, c.error);
    }
}

const std::string k4100Letters(4100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, ConvertCase,
    ::testing::Values(
        Case{"PlainTable",
             "<table>\n<tr><td>Name</td><td>Age</td></tr>\n<tr><td>Ann</td><td>34</td></tr>\n</"
             "table>",
             {"Name;Age;", "Ann;34;"}},
        Case{"MarkersMatchInAnyCase",
             "<TABLE><TR><TD><B>Ann</B></TD><Td ALIGN=right>34</tD></Tr></TABLE>",
             {"Ann;34;"}},
        Case{"SpanOfThree",
             "<tr><td COLSPAN=3>Total</td><td>9</td></tr>",
             {"Total;;;9;"},
             {"Total;;"}},
        Case{"SpanOfOne", "<tr><td colspan=1>x</td></tr>", {"x;"}, {"x"}},
        Case{"SpanOfZero", "<tr><td colspan=0>x</td></tr>", {"x;"}},
        Case{"SpanDigitsInTheCellText",
             "<tr><td colspan>12 apples</td></tr>",
             {"12 apples" + std::string(12, ';')},
             {"12 apples" + std::string(11, ';')}},
        Case{"LongDelimiter", "<tr><td colspan=2>a</td></tr>", {"a, , "}, {"a, "}, "", ", "},
        Case{"EmptyDelimiter", "<tr><td>a</td><td>b</td></tr>", {"ab"}, {}, "", ""},
        Case{"HeaderCellsOnly", "<tr><th>Name</th><th>Age</th></tr>", {""}},
        Case{"HeaderCellDropped", "<tr><th>h</th><td>a</td></tr>", {"a;"}},
        Case{"NoRows", "<p>no table here</p>", {}}, Case{"EmptyInput", "", {}},
        Case{"LineBreaksVanish", "<tr><td>ab\ncd</td></tr>", {"abcd;"}},
        Case{"CrLfAndLoneCrVanish", "<tr><td>a\r\nb\rc</td></tr>\r\n", {"abc;"}},
        Case{"CellTextUnchanged",
             "<tr><td> &amp; x </td><td>&nbsp;</td></tr>",
             {" &amp; x ;&nbsp;;"}},
        Case{"LessThanInText", "<tr><td>a < b</td><td>c</td></tr>", {"a ;c;"}},
        Case{"TextOutsideRowsDropped", "x<tr>y<td>a</td>z</tr>w", {"a;"}},
        Case{"RowStartWithoutEnd", "<table><tr><td>a</td>", {""}},
        Case{"RowStartAfterLastEndIgnored", "<tr><td>a</td></tr><tr><td>b</td>", {"a;"}},
        Case{"RowWithoutEndMerges", "<tr><td>b</td><tr><td>a</td></tr>", {"b;a;"}},
        Case{"CellStartWithoutEnd", "<tr><td>a<td>b</tr>", {";"}},
        Case{"CellStartAfterLastEndIgnored", "<tr><td>a</td><td>b</tr>", {"a;"}},
        Case{"OverflowingSpanKeepsEarlierLines",
             "<tr><td>a</td></tr><tr><td colspan=2147483648>b</td></tr><tr><td>c</td></tr>",
             {"a;"},
             {},
             "'2147483648' is not a valid integer value"},
        Case{"LargestSpanWithEmptyDelimiter",
             "<tr><td colspan=2147483647>b</td></tr>",
             {"b"},
             {"b"},
             "",
             ""},
        // Lines are not cut at 4096 characters: a page saved on one line
        // converts whole.
        Case{"LongLineIsNotCut", "<tr><td>" + k4100Letters + "</td></tr>", {k4100Letters + ";"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The cases the plain steps would loop on forever, and what the program
// makes of them.
INSTANTIATE_TEST_SUITE_P(
    EndsWithoutStart, ConvertCase,
    ::testing::Values(Case{"FragmentStartingInsideATable",
                           "<td>a</td><td>b</td></tr><tr><td>c</td></tr>",
                           {"a;b;", "c;"}},
                      Case{"NestedTableLeavesTheOuterTail",
                           "<tr><td>x<table><tr><td>in</td></tr></table>y</td><td>z</td></tr>",
                           {"xin;", "y;z;"}},
                      Case{"CellEndWithoutStart", "<tr><th>h</td><td>a</td></tr>", {"h;a;"}},
                      Case{
                          "GreaterThanBeforeTag", "<tr><td>a > b <i>c</i></td></tr>", {"a > b c;"}},
                      Case{"TagWithoutClose", "<tr><td>a <b</td></tr>", {"a ;"}},
                      Case{"SpanWordWithoutDigit", "<tr><td colspan=x>a</td></tr>", {"a;"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Removing a row or a tag joins the text around it, and the joined text is
// searched again like any other.
INSTANTIATE_TEST_SUITE_P(
    Joins, ConvertCase,
    ::testing::Values(
        Case{"RowStartFormedByARemovedRow", "<t<tr><td>a</td></tr>r><td>b</td></tr>", {"a;", "b;"}},
        Case{"SpanWordFormedByARemovedTag",
             "<tr><td>col<b>span</b>=2 x</td></tr>",
             {"colspan=2 x;;"},
             {"colspan=2 x;"}},
        Case{"SpanDigitsGrowAsTagsGo",
             "<tr><td>colspan=1<b>2</b></td></tr>",
             {"colspan=12" + std::string(12, ';')},
             {"colspan=12" + std::string(11, ';')}},
        Case{"StartMarkerRemovedAtTheFront", "<<tr/tr>x", {"", ""}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FindNoCase, FoldsOnlyAToZ)
{
    using engine::FindNoCase;
    EXPECT_EQ(FindNoCase("<tr", "ab<TR>"), 3u);
    EXPECT_EQ(FindNoCase("x", ""), 0u);
    EXPECT_EQ(FindNoCase("", "x"), 0u);
    EXPECT_EQ(FindNoCase("\xc3\xa9", "\xc3\x89\xc3\xa9"), 3u); // é is not folded onto É
    EXPECT_EQ(FindNoCase("[", "{"), 0u);                       // nor other bytes that differ by 32
}

TEST(ReadColSpan, TakesTheFirstDigitRunAfterTheWord)
{
    using engine::ReadColSpan;
    EXPECT_EQ(ReadColSpan("<td colspan=\"4\">"), 4);
    EXPECT_EQ(ReadColSpan("7 colspan 0012 9"), 12);
    EXPECT_EQ(ReadColSpan("colspan=x"), 0);
    EXPECT_EQ(ReadColSpan("COLSPAN=02147483647"), 2147483647);
    EXPECT_THROW(ReadColSpan("colspan=99999999999"), EConvertError);
}

TEST(SpanPadding, PastTheBoundTheRunEndsOutOfMemoryKeepingEarlierLines)
{
    const LiteralResult result =
        engineConvert("<tr><td>a</td></tr><tr><td colspan=2147483647>b</td></tr>", ";");
    EXPECT_EQ(result.lines, Lines{"a;"});
    EXPECT_TRUE(result.notices.empty());
    EXPECT_EQ(result.error, "Out of memory");
}

TEST(SpanPadding, TheBoundIsForTheWholeRun)
{
    // Two such rows stay within the run's padding, the third passes it; each
    // row's line stays within the bound on a line.
    const std::size_t span = engine::kMaxSpanPaddingPerRun / 3 + 2;
    static_assert(engine::kMaxSpanPaddingPerRun / 3 + 3 <= engine::kMaxLineBytes);
    const std::string cell = "<tr><td colspan=" + std::to_string(span) + ">b</td></tr>";
    const LiteralResult result = engineConvert(cell + cell + cell, ";");
    EXPECT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.error, "Out of memory");
}

// The bound on a line's length. Every size here follows from the bound, so
// the cases hold whatever it is set to.

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The fewest empty cells whose delimiters alone pass the bound.
std::string emptyCellsPast(std::size_t delimiterSize)
{
    return repeated("<td></td>", engine::kMaxLineBytes / delimiterSize + 1);
}

// A row that opens as a pretty-printed one does is taken by the fast walk
// through plain rows; a row holding the span word goes through the cell pass.
const std::string kWalkedRow = "<tr>\n    ";
const std::string kCellPassRow = "<tr><td colspan=0></td>";

// With one byte after each cell's text, the cells' text is what passes the
// bound: the delimiters alone stay within it.
constexpr std::size_t kShortDelimiter = [] {
    std::size_t size = 1;
    while ((size + 2) * (size + 2) <= engine::kMaxLineBytes)
        ++size;
    return size; // (size + 1)^2 <= the bound
}();
const std::string kTextCellsPast =
    repeated("<td>x</td>", engine::kMaxLineBytes / (kShortDelimiter + 1) + 1);
static_assert((engine::kMaxLineBytes / (kShortDelimiter + 1) + 1) * kShortDelimiter <=
              engine::kMaxLineBytes);

struct LineBoundCase
{
    const char *name;
    std::size_t delimiterSize;
    std::string row;
};

void PrintTo(const LineBoundCase &c, std::ostream *os)
{
    *os << c.name;
}

class LineBound : public ::testing::TestWithParam<LineBoundCase>
{
};

// Delimiters and span padding were written without a bound: 10,000 empty
// cells with a delimiter of 131 KB made one line of 1.3 GB out of 90 KB of
// input, and the window's text layout crashed on far shorter lines.
TEST_P(LineBound, PastTheBoundTheRunEndsOutOfMemoryKeepingEarlierLines)
{
    const LineBoundCase &c = GetParam();
    const std::string delimiter(c.delimiterSize, '|');
    const LiteralResult result =
        engineConvert("<tr><td>a</td></tr>" + c.row + "</tr><tr><td>c</td></tr>", delimiter);
    EXPECT_EQ(result.lines, Lines{"a" + delimiter});
    EXPECT_TRUE(result.notices.empty());
    EXPECT_EQ(result.error, "Out of memory");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineBound,
    ::testing::Values(
        LineBoundCase{"EmptyCellsLongDelimiter", 4096, kWalkedRow + emptyCellsPast(4096)},
        LineBoundCase{"EmptyCellsTenThousandByteDelimiter", 10000,
                      kWalkedRow + emptyCellsPast(10000)},
        LineBoundCase{"EmptyCellsHugeDelimiter", 131072, kWalkedRow + emptyCellsPast(131072)},
        LineBoundCase{"EmptyCellsInTheCellPass", 4096, kCellPassRow + emptyCellsPast(4096)},
        LineBoundCase{"CellTextCounts", kShortDelimiter, kWalkedRow + kTextCellsPast},
        LineBoundCase{"CellTextCountsInTheCellPass", kShortDelimiter,
                      kCellPassRow + kTextCellsPast},
        LineBoundCase{"HugeSpan", 1,
                      "<tr><td colspan=" + std::to_string(engine::kMaxLineBytes + 1) + ">b</td>"},
        LineBoundCase{"SpanPaddingOnALongLine", 65535,
                      kCellPassRow + repeated("<td></td>", engine::kMaxLineBytes / 65535 - 1) +
                          "<td colspan=2>x</td>"}),
    [](const auto &info) { return std::string(info.param.name); });

// A line as long as the bound is whole; one more byte ends the run.
TEST(LineBoundEdge, ALineOfTheBoundsLengthIsKept)
{
    constexpr std::size_t kDelimiterSize = 65536;
    const std::size_t cells = engine::kMaxLineBytes / kDelimiterSize;
    const std::size_t textSize = engine::kMaxLineBytes % kDelimiterSize;
    for (const std::string &rowStart : {kWalkedRow, kCellPassRow + "<td>"}) {
        for (const std::size_t extra : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << rowStart << ", " << extra << " byte(s) past");
            // The first cell of the cell-pass row is its span word's own.
            const std::size_t plainCells = rowStart == kWalkedRow ? cells - 1 : cells - 2;
            const std::string input = rowStart + "<td>" + std::string(textSize + extra, 'x') +
                                      "</td>" + repeated("<td></td>", plainCells) + "</tr>";
            std::vector<std::size_t> lineSizes;
            std::string error;
            engine::TableConverter converter(
                std::string(kDelimiterSize, '|'),
                [&](std::string_view line) { lineSizes.push_back(line.size()); },
                [](std::string_view) {});
            try {
                converter.convert(input);
            } catch (const EOutOfMemory &outOfMemory) {
                error = outOfMemory.message();
            }
            EXPECT_EQ(lineSizes, extra == 0 ? std::vector<std::size_t>{engine::kMaxLineBytes}
                                            : std::vector<std::size_t>{});
            EXPECT_EQ(error, extra == 0 ? "" : "Out of memory");
        }
    }
}

// The walk through a plain row reaches the bound before it knows where the
// row ends; a row without an end marker gives no such line, and must not end
// the run.
TEST(LineBoundEdge, ARowWithoutItsEndMarkerIsNoLongLine)
{
    const std::string delimiter(4096, '|');
    const std::string endless = kWalkedRow + emptyCellsPast(4096);
    EXPECT_EQ(engineConvert(endless, delimiter).lines, Lines{""}); // the first row: one empty line
    const LiteralResult afterARow = engineConvert("<tr><td>a</td></tr>" + endless, delimiter);
    EXPECT_EQ(afterARow.lines, Lines{"a" + delimiter});
    EXPECT_EQ(afterARow.error, "");
}

TEST(LineBoundEdge, CleanCellHoldsTextAndPaddingToTheBound)
{
    engine::TableConverter converter(
        ";", [](std::string_view) {}, [](std::string_view) {});
    const std::string span = std::to_string(engine::kMaxLineBytes);
    EXPECT_THROW(converter.convert("<tr><td colspan=" + span + ">bc</td></tr>"), EOutOfMemory);
}

TEST(Bytes, TextAbove127PassesThroughUnchanged)
{
    const std::string text = "\xc3\x85sa \xe2\x82\xac \xf0\x9f\x98\x80 \xff\x80";
    const LiteralResult result = engineConvert("<tr><td>" + text + "</td></tr>", "\xc2\xa7");
    EXPECT_EQ(result.lines, Lines{text + "\xc2\xa7"});
}

// Line breaks are dropped many bytes at a time; sparse, dense and runs of
// breaks all leave exactly the other bytes, also when the conversion works
// in the input's own buffer and its writes come close to the bytes it has
// still to read.
TEST(Lines, BreaksVanishAtEveryDensity)
{
    std::mt19937 random(7);
    for (const int breaksInHundred : {1, 10, 50, 90, 100}) {
        for (const std::size_t size :
             {std::size_t{31}, std::size_t{33}, std::size_t{200}, std::size_t{5000}}) {
            std::bernoulli_distribution isBreak(breaksInHundred / 100.0);
            std::uniform_int_distribution<int> letter('a', 'z');
            std::string text;
            std::string kept;
            for (std::size_t i = 0; i < size; ++i) {
                if (isBreak(random)) {
                    text += (i % 3 == 0) ? '\r' : '\n';
                } else {
                    text += static_cast<char>(letter(random));
                    kept += text.back();
                }
            }
            SCOPED_TRACE(::testing::Message()
                         << breaksInHundred << "% breaks, " << size << " bytes");
            std::string joined(text.size(), '\0');
            joined.resize(engine::removeLineBreaks(text.data(), text.size(), joined.data(), false));
            EXPECT_EQ(joined, kept);
            for (const bool inPlace : {false, true})
                EXPECT_EQ(engineConvert("<tr><td>" + text + "</td></tr>", ";", inPlace).lines,
                          Lines{kept + ";"});
        }
    }
}

TEST(Lines, EachReachesTheSinkBeforeTheNextRowsNotice)
{
    std::vector<std::string> events;
    engine::TableConverter converter(
        ";", [&](std::string_view line) { events.push_back("line " + std::string(line)); },
        [&](std::string_view text) { events.push_back("notice " + std::string(text)); });
    converter.convert("<tr><td>a</td></tr><tr><td colspan=2>b</td></tr>");
    EXPECT_EQ(events, (Lines{"line a;", "notice b;", "line b;;"}));
}

} // namespace
} // namespace cellwright::testing
