// libFuzzer target: the engine against the literal steps, for long runs by
// hand (see the README). The first byte picks the delimiter.

#include "engineharness.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace cellwright::testing;
    if (size == 0 || size > 4096)
        return 0; // the literal steps are quadratic: keep each input small
    static constexpr std::string_view delimiters[] = {";", "", "\t", ", "};
    const std::string_view delimiter = delimiters[data[0] % 4];
    const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);
    const LiteralResult expected = literalConvert(input, delimiter);
    const LiteralResult actual = engineConvert(input, delimiter);
    if (actual.lines != expected.lines || actual.notices != expected.notices ||
        actual.error != expected.error)
        std::abort();
    return 0;
}
