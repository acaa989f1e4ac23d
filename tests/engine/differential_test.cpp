// The engine against the literal steps on many generated inputs. The inputs
// are built from the fragments the rules react to, so that markers are
// split, joined by removals, nested, unbalanced and mixed in case.

#include "engineharness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>

namespace cellwright::testing {
namespace {

std::string randomInput(std::mt19937 &random)
{
    static const std::array<const char *, 34> fragments = {
        "<tr",      "</tr>", "<td",  "</td>", "<TR>", "</TD>",    "<Td ", "</tR>", "<",
        ">",        "<",     ">",    "<t",    "r>",   "d>",       "</",   "/t",    "colspan",
        "COLSPAN=", "col",   "span", "=",     "0",    "1",        "9",    "12",    "2147483648",
        "a",        "B",     " ",    "\n",    "\r\n", "\xc3\xa9", "<th>"};
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    std::string input;
    for (int i = length(random); i > 0; --i)
        input += fragments[pick(random)];
    return input;
}

TEST(Differential, EngineMatchesTheLiteralStepsOnGeneratedInputs)
{
    std::mt19937 random(20261215);
    const std::array<const char *, 3> delimiters = {";", "", ", "};
    // CELLWRIGHT_DIFFERENTIAL_ROUNDS sets a longer run by hand.
    const char *rounds = std::getenv("CELLWRIGHT_DIFFERENTIAL_ROUNDS");
    const long total = rounds ? std::atol(rounds) : 30000;
    for (long round = 0; round < total; ++round) {
        const std::string input = randomInput(random);
        const char *delimiter = delimiters[round % delimiters.size()];
        const LiteralResult expected = literalConvert(input, delimiter);
        const LiteralResult actual = engineConvert(input, delimiter, round % 2 == 1);
        ASSERT_EQ(actual.lines, expected.lines) << "input: " << input;
        ASSERT_EQ(actual.notices, expected.notices) << "input: " << input;
        ASSERT_EQ(actual.error, expected.error) << "input: " << input;
    }
}

// Quoting changes only the cells that need it, wherever the engine finds
// them: the walk of plain rows, the cell pass and cells with a span.
TEST(Differential, QuotingMatchesTheLiteralStepsOnGeneratedInputs)
{
    std::mt19937 random(20261216);
    const std::array<const char *, 4> delimiters = {";", "", ", ", "\""};
    for (long round = 0; round < 20000; ++round) {
        std::string input = randomInput(random);
        if (round % 3 == 0)
            input += "<tr><td>a;b</td><td>\"q\"</td><td colspan=2>x, y</td></tr>";
        const char *delimiter = delimiters[round % delimiters.size()];
        const LiteralResult expected = literalConvert(input, delimiter, true);
        const LiteralResult actual = engineConvert(input, delimiter, round % 2 == 1,
                                                   {.cleanCells = false, .quoteCells = true});
        ASSERT_EQ(actual.lines, expected.lines) << "input: " << input;
        ASSERT_EQ(actual.notices, expected.notices) << "input: " << input;
        ASSERT_EQ(actual.error, expected.error) << "input: " << input;
    }
}

} // namespace
} // namespace cellwright::testing
