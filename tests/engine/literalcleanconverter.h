#pragma once

// The clean mode done the plain way, with a separate search for every pass:
// rows, then the cells of a row, then the tags, references and white space
// of a cell's text, each decoded and collapsed byte by byte. Only meant to
// check the engine's clean mode on generated inputs.

#include "literalconverter.h"

#include <string_view>

namespace cellwright::testing {

LiteralResult literalCleanConvert(std::string_view input, std::string_view delimiter,
                                  bool quoteCells = false);

} // namespace cellwright::testing
