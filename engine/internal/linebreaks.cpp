#include "engine/internal/linebreaks.h"

#include "engine/internal/simd.h"

namespace cellwright::engine {

std::size_t removeLineBreaks(const char *in, std::size_t size, char *out,
                             [[maybe_unused]] bool inPlace)
{
    const char *const end = in + size;
    char *const outBegin = out;
#if CELLWRIGHT_SSE2_SCANNERS
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto breaksIn = [&](__m128i chunk) {
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)));
    };
    const auto store = [](char *to, __m128i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), bytes);
    };
    // Sixteen bytes a step whatever they hold, so the next load never waits
    // for this one's breaks to be counted. The pieces between the breaks of a
    // step are copied sixteen bytes at a time from where they start; each
    // store also writes bytes past its piece, which the next store or the
    // next step overwrites. A piece may reach up to 15 bytes past the step.
    // When the text is converted in itself, such stores must stay clear of
    // bytes not read yet: while fewer than 32 bytes have been dropped, a
    // step copies its pieces byte by byte instead.
    while (end - in >= 32) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        int breaks = breaksIn(chunk);
        if (breaks == 0) {
            store(out, chunk);
            out += 16;
        } else if (inPlace && in - out < 32) {
            for (int i = 0; i < 16; ++i)
                if (((breaks >> i) & 1) == 0)
                    *out++ = in[i];
        } else {
            store(out, chunk);
            int pieceStart = __builtin_ctz(static_cast<unsigned>(breaks));
            out += pieceStart;
            for (;;) {
                ++pieceStart; // past the break
                breaks &= breaks - 1;
                const int pieceEnd =
                    breaks == 0 ? 16 : __builtin_ctz(static_cast<unsigned>(breaks));
                store(out, _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + pieceStart)));
                out += pieceEnd - pieceStart;
                if (breaks == 0)
                    break;
                pieceStart = pieceEnd;
            }
        }
        in += 16;
    }
#endif
    for (; in < end; ++in)
        if (*in != '\n' && *in != '\r')
            *out++ = *in;
    return static_cast<std::size_t>(out - outBegin);
}

} // namespace cellwright::engine
