// The clean mode and quoting: tables of cases per rule, and character
// references compared with Python's html.unescape.

#include "engine/celltext.h"
#include "engine/characterreferences.h"
#include "engine/cleanconverter.h"
#include "engineharness.h"
#include "literalcleanconverter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace cellwright::testing {
namespace {

using Lines = std::vector<std::string>;

// One table row. It has an input and the lines, notices and error expected from it. The delimiter
// ";" and clean mode without quoting apply unless the row gives its own.
struct Case
{
    const char *name;
    std::string input;
    Lines lines;
    Lines notices = {};
    std::string error = {};
    std::string delimiter = ";";
    engine::ConvertOptions options = {.cleanCells = true, .quoteCells = false};
};

// googletest finds this by argument lookup and prints a failing row by its name rather than by its
// bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class CleanCase : public ::testing::TestWithParam<Case>
{
};

TEST_P(CleanCase, GivesTheExpectedLinesNoticesAndError)
{
    const Case &c = GetParam();
    // Each row runs with inPlace false and then true, and both runs must give the same lines,
    // notices and error.
    for (const bool inPlace : {false, true}) {
        const LiteralResult result = engineConvert(c.input, c.delimiter, inPlace, c.options);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.notices, c.notices);
        EXPECT_EQ(result.error, c.error);
    }
}

// Options for the Quoting rows, which pass them as their last field: quoting alone, and quoting on
// cleaned text.
constexpr engine::ConvertOptions kQuote = {.cleanCells = false, .quoteCells = true};
constexpr engine::ConvertOptions kCleanQuote = {.cleanCells = true, .quoteCells = true};

// th counts as a cell like td, while thead, track and a tag name such as tdx do not. A row or cell
// whose end tag is missing yields a line without its text: "<tr><td>a<td>b</tr>" gives only ";".
INSTANTIATE_TEST_SUITE_P(
    HeaderCells, CleanCase,
    ::testing::Values(
        Case{"HeaderRowIsALine",
             "<tr><th>Name</th><th>Age</th></tr><tr><td>Ann</td><td>34</td></tr>",
             {"Name;Age;", "Ann;34;"}},
        Case{"HeaderBesideData", "<tr><TH scope=row>h</TH><td>a</td></tr>", {"h;a;"}},
        Case{"TheadIsNoCell",
             "<table><thead><tr><th>A</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>",
             {"A;", "1;"}},
        Case{"MarkerEndsAtBlankSlashOrEnd",
             "<tr><th\tclass=x>a</th><td/>b</td><tdx>c</td></tr>",
             {"a;b;c;"}},
        Case{"TrackIsNoRow", "<track><tr><td>a</td></tr>", {"a;"}},
        Case{"RowStartWithoutEnd", "<table><tr><td>a</td>", {""}},
        Case{"CellStartWithoutEnd", "<tr><td>a<td>b</tr>", {";"}},
        Case{"NestedTableRowEndsAtInnerRow",
             "<tr><td><table><tr><td>x</td></tr></table></td><td>y</td></tr>",
             {"x;", ";y;"}}));

// ColspanPaddingAndNotice: colspan=3 gives "Total;" and two empty cells ";;" before "9;".
// OverflowingColspan: 2147483648 is one above the largest 32-bit signed value, so it ends the run
// with an error after the line of the first row.
INSTANTIATE_TEST_SUITE_P(
    TextAsShown, CleanCase,
    ::testing::Values(
        Case{"References",
             "<tr><td>AT&amp;T</td><td>1&nbsp;000</td><td>&#x25A1;&#9633;</td></tr>",
             {"AT&T;1 000;\u25A1\u25A1;"}},
        Case{"LegacyNameWithoutSemicolon",
             "<tr><td>&copy 2026 &notit; &ampx</td></tr>",
             {"\u00A9 2026 \u00ACit; &x;"}},
        Case{"NbspOnlyIsEmpty", "<tr><td>&nbsp;</td><td> \xC2\xA0 </td></tr>", {";;"}},
        Case{"IndentationCollapsed",
             "<tr>\n\t<td>\n\t\tIn a  well-formed\r\n document\t</td>\n</tr>",
             {"In a well-formed document;"}},
        Case{"LineBreakIsABlank", "<tr><td>foo\nbar</td><td>a\r\nb</td></tr>", {"foo bar;a b;"}},
        Case{"BlockTagsGiveABlank",
             "<tr><td>a<br>b<p>c</p><div>d</div><li>e<h2>f</h2>g<hr/>h</td></tr>",
             {"a b c d e f g h;"}},
        Case{"InlineTagsGiveNothing",
             "<tr><td>a<b>b</b>c<span class=\"x>y\">d</span></td></tr>",
             {"abcd;"}},
        Case{"LessThanAsText", "<tr><td>a < b</td><td>x<1</td></tr>", {"a < b;x<1;"}},
        Case{"CommentsAndScriptsHidden",
             "<tr><td>a<!-- <b> -->b<script>if (a<b) x()</script>c<style>p{}</style></td></tr>",
             {"abc;"}},
        Case{"EscapedMarkupStaysText", "<tr><td>&lt;td&gt;</td></tr>", {"<td>;"}},
        Case{"ColspanPaddingAndNotice",
             "<tr><td colspan=3> Total </td><td>9</td></tr>",
             {"Total;;;9;"},
             {"Total;;"}},
        Case{"OverflowingColspan",
             "<tr><td>a</td></tr><tr><td colspan=2147483648>b</td></tr>",
             {"a;"},
             {},
             "'2147483648' is not a valid integer value"}));

// A rowspan leaves an empty cell at its column in later rows. In SpanInTheMiddle, b spans three
// rows at column two, so rows two and three read "d;;e;" and "f;;g;". HugeSpanIsBounded still
// spans both later rows. With an empty delimiter the spanned cell adds nothing: "ab", "c".
INSTANTIATE_TEST_SUITE_P(
    RowSpans, CleanCase,
    ::testing::Values(
        Case{"SpannedColumnKeepsItsPlace",
             "<tr><td "
             "rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td><td>e</td></tr>",
             {"a;b;", ";c;", "d;e;"}},
        Case{"SpanInTheMiddle",
             "<tr><td>a</td><td rowspan=\"3\">b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr>"
             "<tr><td>f</td><td>g</td></tr>",
             {"a;b;c;", "d;;e;", "f;;g;"}},
        Case{"SpanAtTheEndPadsShortRows",
             "<tr><td>a</td><td>b</td><td rowspan=2>c</td></tr><tr><td>d</td></tr>",
             {"a;b;c;", "d;;;"}},
        Case{"SpanOfRowsAndColumns",
             "<tr><td rowspan=2 colspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>",
             {"a;;b;", ";;c;"},
             {"a;"}},
        Case{"SpanEndsWithItsTable",
             "<table><tr><td rowspan=5>a</td></tr></table><table><tr><td>b</td></tr></table>",
             {"a;", "b;"}},
        Case{"ZeroOneAndJunkSpanNothing",
             "<tr><td rowspan=0>a</td><td rowspan=1>b</td><td "
             "rowspan=x>c</td></tr><tr><td>d</td></tr>",
             {"a;b;c;", "d;"}},
        Case{"HugeSpanIsBounded",
             "<tr><td rowspan=2147483647000>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr>",
             {"a;", ";b;", ";c;"}},
        Case{"SpanWithEmptyDelimiter",
             "<tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>",
             {"ab", "c"},
             {},
             "",
             ""}));

// A cell is quoted when it holds the whole delimiter or a quote, and its quotes are doubled. So
// with ", " the cell "a, b" is quoted but "a,b" is not. With an empty delimiter only quotes cause
// quoting: the cell " becomes """" . Colspan padding comes after the closing quote.
INSTANTIATE_TEST_SUITE_P(
    Quoting, CleanCase,
    ::testing::Values(Case{"DelimiterInCell",
                           "<tr><td>Smith; John</td><td>x</td></tr>",
                           {"\"Smith; John\";x;"},
                           {},
                           "",
                           ";",
                           kQuote},
                      Case{"QuotesDoubled",
                           "<tr><td>say \"hi\"</td></tr>",
                           {"\"say \"\"hi\"\"\";"},
                           {},
                           "",
                           ";",
                           kQuote},
                      Case{"TabDelimiter",
                           "<tr><td>a\tb</td><td>a;b</td></tr>",
                           {"\"a\tb\"\ta;b\t"},
                           {},
                           "",
                           "\t",
                           kQuote},
                      Case{"EmptyDelimiterQuotesOnlyQuotes",
                           "<tr><td>a;b</td><td>\"</td></tr>",
                           {"a;b\"\"\"\""},
                           {},
                           "",
                           "",
                           kQuote},
                      Case{"LongDelimiter",
                           "<tr><td>a, b</td><td>a,b</td></tr>",
                           {"\"a, b\", a,b, "},
                           {},
                           "",
                           ", ",
                           kQuote},
                      Case{"PaddingAfterTheQuote",
                           "<tr><td colspan=2>a;b</td></tr>",
                           {"\"a;b\";;"},
                           {"\"a;b\";"},
                           "",
                           ";",
                           kQuote},
                      Case{"CleanedTextIsQuoted",
                           "<tr><td>Smith&#59; John</td><td>&quot;x&quot;</td></tr>",
                           {"\"Smith; John\";\"\"\"x\"\"\";"},
                           {},
                           "",
                           ";",
                           kCleanQuote},
                      Case{"DecodedLineBreakIsABlank",
                           "<tr><td>a&#10;b</td></tr>",
                           {"a b;"},
                           {},
                           "",
                           ";",
                           kCleanQuote}));

#if defined(CELLWRIGHT_PYTHON3)
// Runs Python's html.unescape on each text (separated by NUL bytes) and
// returns its results.
std::vector<std::string> pythonUnescape(const std::vector<std::string> &texts)
{
    // Named after the test: CTest runs the tests of this program side by side.
    const std::string stem = ::testing::TempDir() + "unescape-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The file names carry the test name, so tests that run side by side never share files.
    const std::string in = stem + ".in";
    const std::string out = stem + ".out";
    {
        // Each text is followed by a NUL byte, so an empty text survives. The script's [:-1] drops
        // the empty piece after the last NUL.
        std::ofstream file(in, std::ios::binary);
        for (const std::string &text : texts)
            file << text << '\0';
    }
    // Python decodes the input as UTF-8 and splits it on NUL. It unescapes each text and writes
    // the results joined by NUL with a trailing NUL. 'surrogatepass' encodes any lone surrogate in
    // a result as three bytes instead of raising.
    const std::string command =
        std::string(CELLWRIGHT_PYTHON3) +
        " -c \"import html,sys; d=open(sys.argv[1],'rb').read().decode('utf-8').split('\\0')[:-1];"
        " open(sys.argv[2],'wb').write('\\0'.join(html.unescape(t) for t in d).encode('utf-8',"
        "'surrogatepass')+b'\\0')\" " +
        in + " " + out;
    // A failed command only marks the test failed. A missing or short output then gives fewer
    // results, which the size assertion in expectLikePython stops on.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::vector<std::string> results;
    std::string result;
    // The trailing NUL ends the last result, so no empty extra piece is read.
    while (std::getline(file, result, '\0'))
        results.push_back(result);
    return results;
}

void expectLikePython(const std::vector<std::string> &texts)
{
    const std::vector<std::string> expected = pythonUnescape(texts);
    // Stops before expected[i] could be indexed past its end.
    ASSERT_EQ(expected.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(engine::DecodeCharacterReferences(texts[i]), expected[i]) << texts[i];
}

// Every name of the kept list, with and without a ";" and text after it.
TEST(CharacterReferences, EveryNameOfTheListDecodesLikePython)
{
    std::ifstream list(CELLWRIGHT_REFERENCE_LIST);
    ASSERT_TRUE(list) << CELLWRIGHT_REFERENCE_LIST;
    std::vector<std::string> texts;
    for (std::string line; std::getline(list, line);) {
        // substr with npos keeps the whole line when it has no tab.
        const std::string name = line.substr(0, line.find('\t'));
        texts.push_back("&" + name);
        // The second form puts the name inside text and follows it with "x;y". The decoder must
        // then decide how much of the following text belongs to the name, as Python does, both for
        // names that need ";" and for names that may go without it.
        texts.push_back("x&" + name + "x;y");
    }
    // Two texts per line, so the list must have exactly 2231 lines; a list of any other length
    // fails here.
    ASSERT_EQ(texts.size(), 2u * 2231u);
    expectLikePython(texts);
}

TEST(CharacterReferences, DecodeLikePythonOnATableOfCases)
{
    // Numeric references at the edges: zero, surrogates, above U+10FFFF, the range 0x80 to 0x9F,
    // noncharacters and numbers too long for any integer. Also malformed references, names without
    // ";", the longest name cut short, and names next to non-ASCII bytes.
    expectLikePython({
        "AT&amp;T",
        "1&nbsp;000",
        "&#x25A1;",
        "&#9633",
        "&#X25a1;x",
        "&#0;",
        "&#x0;",
        "&#00000065;",
        "&#xD800;",
        "&#xDFFF;",
        "&#x110000;",
        "&#99999999999999999999;",
        "&#x10FFFF;",
        "&#x10FFFD;",
        "&#x80;",
        "&#x81;",
        "&#x8D;",
        "&#x9F;",
        "&#150;",
        "&#13;",
        "&#9;",
        "&#1;",
        "&#11;",
        "&#x7F;",
        "&#xFDD0;",
        "&#xFFFE;",
        "&#x1FFFF;",
        "&#;",
        "&#x;",
        "&#xg;",
        "&#",
        "&",
        "&&",
        "& amp;",
        "&amp",
        "&ampx",
        "&amp;x",
        "&AMP",
        "&notin",
        "&notin;",
        "&notit;",
        "&copy2026",
        "&copy;",
        "&Copy;",
        "&COPY",
        "&lt&gt",
        "&lt;&gt;",
        "&nbsp",
        "&nbspx",
        "&CounterClockwiseContourIntegral;",
        "&CounterClockwiseContourIntegra;",
        "&acE;",
        "&NotEqualTilde;",
        "&fjlig;",
        "&ThickSpace;",
        "&amp;amp;",
        "&&amp;",
        "&am\xC3\xA9p;",
        "&\xC3\xA9;",
        "&a#b;",
        "&ab;cd",
        "&;",
        "&lt\t",
        "&lt\n",
        "&ltx\f",
        "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;",
        "&ampaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "&ampaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;",
        "&ampaaaaaaaaaaaaaaaaaaaaaaaaaaaa;",
        "&amp\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
        "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
        "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9;",
    });
}

TEST(CharacterReferences, DecodeLikePythonOnRandomText)
{
    static const std::array<const char *, 30> fragments = {"&",
                                                           "#",
                                                           "x",
                                                           "X",
                                                           ";",
                                                           "amp",
                                                           "lt",
                                                           "not",
                                                           "in",
                                                           "copy",
                                                           "nbsp",
                                                           "0",
                                                           "1",
                                                           "9",
                                                           "8",
                                                           "D",
                                                           "f",
                                                           "F",
                                                           "a",
                                                           "b",
                                                           " ",
                                                           "\t",
                                                           "\n",
                                                           "\f",
                                                           "<",
                                                           "\xC3\xA9",
                                                           "\xE2\x82\xAC",
                                                           "CounterClockwiseContour",
                                                           "Integral",
                                                           "fjlig"};
    // A fixed seed, so each run checks the same 20000 texts and a failure can be reproduced.
    std::mt19937 random(19);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    // Zero fragments is possible, so the empty text is among the cases.
    std::uniform_int_distribution<int> length(0, 40);
    std::vector<std::string> texts;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i)
            text += fragments[pick(random)];
        texts.push_back(text);
    }
    expectLikePython(texts);
}

#endif

// Generated inputs from the fragments the clean mode reacts to: every run
// ends, with lines or with one of the engine's own errors, and no line
// starts with white space (its first cell is trimmed).
TEST(CleanMode, EndsOnGeneratedInputs)
{
    static const std::array<const char *, 40> fragments = {
        "<tr",      "</tr>",    "<td",     "</td>", "<th",        "</th>",     "<TH>",   "<thead>",
        "<table>",  "</table>", "<tbody>", ">",     "<",          " ",         "\n",     "\t",
        "&",        "&amp",     ";",       "&#",    "x",          "9",         "&nbsp;", "\xC2\xA0",
        "rowspan=", "colspan=", "2",       "65535", "2147483648", "\"",        "'",      "<!--",
        "-->",      "<br>",     "<p>",     "<b>",   "<script>",   "</script>", "a",      "="};
    // A fixed seed, so each run builds the same 20000 inputs.
    std::mt19937 random(2026);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 80);
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        for (int i = length(random); i > 0; --i)
            input += fragments[pick(random)];
        // Odd rounds use ";" and even rounds the empty delimiter, both with clean mode and
        // quoting.
        const LiteralResult result = engineConvert(input, round % 2 ? ";" : "", false, kCleanQuote);
        // Only these endings are accepted: none, running out of memory, or a span number out of
        // range such as 2147483648 from the fragments.
        EXPECT_TRUE(result.error.empty() || result.error == "Out of memory" ||
                    result.error.ends_with("is not a valid integer value"))
            << result.error;
        for (const std::string &line : result.lines)
            EXPECT_FALSE(line.starts_with(' ') || line.starts_with('\t')) << input;
    }
}

// The engine's clean mode against the plain passes it replaced, on inputs
// built from what its walk through a cell treats apart: markup of every kind,
// references that decode to white space, runs of white space of every kind
// and length, no-break spaces whole and split, and long plain runs that the
// walk copies in one piece.
TEST(CleanMode, MatchesThePlainPassesOnGeneratedInputs)
{
    static const std::array<const char *, 62> fragments = {
        "<tr",
        "</tr>",
        "<td",
        "</td>",
        "<th",
        "</th>",
        "<TD>",
        "</TH>",
        "<thead>",
        "<table>",
        "</TABLE>",
        "<tbody>",
        "</tfoot>",
        "<track>",
        "<td/>",
        ">",
        "<",
        "</",
        "</ x>",
        "<!",
        "<!--",
        "-->",
        "<?x>",
        "<br>",
        "<P>",
        "</div>",
        "<b>",
        "<a title='x>y'>",
        "'",
        "\"",
        "=",
        "<script>",
        "</SCRIPT>",
        "<style>",
        " ",
        "  ",
        "\n",
        "\r\n",
        "\t",
        "\f",
        "\xC2\xA0",
        "\xC2",
        "\xA0",
        "\xC2\xA9",
        "&",
        "&amp",
        "&amp;",
        "&nbsp;",
        "&nbsp",
        "&#32;",
        "&#x0A;",
        "&NewLine;",
        "&Tab;",
        "&#",
        "x",
        ";",
        "rowspan=2 ",
        "colspan=3 ",
        "a",
        "Plain words between the tags, long enough to copy ",
        "0123456789abcdef0123456789ABCDEF",
        "\xE2\x82\xAC"};
    // Delimiters whose first byte the walk treats apart: a blank, markup, a
    // reference, a letter.
    const std::array<const char *, 8> delimiters = {";", "", ", ", "\"", " ", "<", "&", "a"};
    // A fixed seed, so a mismatch reported with its input can be rerun as it is.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 120);
    // CELLWRIGHT_DIFFERENTIAL_ROUNDS sets a longer run by hand.
    const char *rounds = std::getenv("CELLWRIGHT_DIFFERENTIAL_ROUNDS");
    // atol gives 0 for text that is no number, and then no round runs.
    const long total = rounds ? std::atol(rounds) : 30000;
    for (long round = 0; round < total; ++round) {
        std::string input;
        for (int i = length(random); i > 0; --i)
            input += fragments[pick(random)];
        // The delimiter cycles through all eight, quoting is on every third round, and odd rounds
        // run in place.
        const char *delimiter = delimiters[round % delimiters.size()];
        const bool quote = round % 3 == 0;
        // literalCleanConvert is the reference. ASSERT ends the test at the first mismatch and
        // prints its input.
        const LiteralResult expected = literalCleanConvert(input, delimiter, quote);
        const LiteralResult actual = engineConvert(input, delimiter, round % 2 == 1,
                                                   {.cleanCells = true, .quoteCells = quote});
        ASSERT_EQ(actual.lines, expected.lines) << "input: " << input;
        ASSERT_EQ(actual.notices, expected.notices) << "input: " << input;
        ASSERT_EQ(actual.error, expected.error) << "input: " << input;
    }
}

TEST(RowSpan, ReadFromTheStartTag)
{
    EXPECT_EQ(engine::ReadRowSpan("<td rowspan=3>"), 3u);
    // The attribute name matches regardless of case, and blanks around "=" and inside the quotes
    // before the digits are accepted.
    EXPECT_EQ(engine::ReadRowSpan("<td ROWSPAN = ' 4'>"), 4u);
    // Values above the bound give 65534 rather than overflowing.
    EXPECT_EQ(engine::ReadRowSpan("<td rowspan=99999999999999>"), 65534u);
    // An attribute without a value, and no attribute at all, both give a span of 1.
    EXPECT_EQ(engine::ReadRowSpan("<td rowspan>"), 1u);
    EXPECT_EQ(engine::ReadRowSpan("<td>"), 1u);
}

} // namespace
} // namespace cellwright::testing
