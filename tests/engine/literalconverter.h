#pragma once

// The Convert command done the slow, obvious way: every step searches whole
// texts from the start and copies them, exactly as the program's rules are
// written (positions from 1, extract and remove with their cut-offs), with
// the decisions for the cases where the plain steps would never end, and the
// engine's bounds on the span padding of a run and on a line's length. It is
// quadratic and only meant to be read against the rules and to check the
// real engine on small inputs.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cellwright::testing {

struct LiteralResult
{
    std::vector<std::string> lines;
    std::vector<std::string> notices;
    std::string error; // the message of the error that ended the run, if any
};

// Converts an input (its lines are joined first); quoteCells writes a cell
// that holds the delimiter, a double quote, a CR or an LF in double quotes.
LiteralResult literalConvert(std::string_view input, std::string_view delimiter,
                             bool quoteCells = false);

} // namespace cellwright::testing
