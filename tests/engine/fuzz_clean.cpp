// libFuzzer target: the clean mode against its plain passes, for long runs
// by hand (see the README). The first byte picks the delimiter and whether
// cells are quoted.

#include "engineharness.h"
#include "literalcleanconverter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace cellwright::testing;
    if (size == 0 || size > 16384)
        return 0;
    static constexpr std::string_view delimiters[] = {";", "", "\t", ", ", " ", "\""};
    const std::string_view delimiter = delimiters[data[0] % 6];
    const bool quote = (data[0] & 0x80) != 0;
    const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);
    const LiteralResult expected = literalCleanConvert(input, delimiter, quote);
    const LiteralResult actual =
        engineConvert(input, delimiter, false, {.cleanCells = true, .quoteCells = quote});
    if (actual.lines != expected.lines || actual.notices != expected.notices ||
        actual.error != expected.error)
        std::abort();
    return 0;
}
