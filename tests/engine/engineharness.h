#pragma once

// Runs the real engine and collects what it hands out, in the same shape as
// the literal converter's result so the two can be compared.

#include "core/errors.h"
#include "engine/tableconverter.h"
#include "literalconverter.h"

namespace cellwright::testing {

// inPlace runs the conversion that takes over the input's own buffer.
inline LiteralResult engineConvert(std::string_view input, std::string_view delimiter,
                                   bool inPlace = false, engine::ConvertOptions options = {})
{
    LiteralResult result;
    engine::TableConverter converter(
        delimiter, [&](std::string_view line) { result.lines.emplace_back(line); },
        [&](std::string_view text) { result.notices.emplace_back(text); }, options);
    try {
        if (inPlace) {
            std::string buffer(input);
            converter.convertInPlace(buffer.data(), buffer.size());
        } else
            converter.convert(input);
    } catch (const Exception &error) {
        result.error = error.message();
    }
    return result;
}

} // namespace cellwright::testing
