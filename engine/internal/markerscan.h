#pragma once

// The byte scanners the conversion passes share: sixteen bytes at a time
// with the SSE2 scanners, a plain loop without them, with the same result
// (simd.h chooses). The engine's own helpers, not part of its interface.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/internal/simd.h"

namespace cellwright::engine::scan {

inline constexpr std::size_t npos = std::string_view::npos;
inline constexpr std::size_t kStartMarkerSize = 3; // "<tr", "<td"
inline constexpr std::size_t kEndMarkerSize = 5;   // "</tr>", "</td>"

// For a lower-case letter, true when c is that letter in either case. Setting
// bit 0x20 folds exactly the capital letters onto the small ones of the same
// pair, so the test is exact for letters (and only used for letters).
inline bool isLetter(char c, char lowerLetter)
{
    return (static_cast<unsigned char>(c) | 0x20) == static_cast<unsigned char>(lowerLetter);
}

// "<t" + letter at i.
inline bool startMarkerAt(std::string_view s, std::size_t i, char letter)
{
    return i + kStartMarkerSize <= s.size() && s[i] == '<' && isLetter(s[i + 1], 't') &&
           isLetter(s[i + 2], letter);
}

// "</t" + letter + ">" at i.
inline bool endMarkerAt(std::string_view s, std::size_t i, char letter)
{
    return i + kEndMarkerSize <= s.size() && s[i] == '<' && s[i + 1] == '/' &&
           isLetter(s[i + 2], 't') && isLetter(s[i + 3], letter) && s[i + 4] == '>';
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CELLWRIGHT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CELLWRIGHT_ADDRESS_SANITIZER 1
#endif

#if CELLWRIGHT_SSE2_SCANNERS
// Whether a load of `bytes` bytes from p stays within p's memory page. Such a
// load cannot fault even where it reads past the end of a text, so the last
// few bytes of a search need no byte-by-byte loop; what lies past the end is
// masked off. The address sanitizer rightly flags those reads, so its builds
// take the byte loop.
inline bool loadStaysInPage([[maybe_unused]] const char *p, [[maybe_unused]] std::size_t bytes)
{
#if defined(CELLWRIGHT_ADDRESS_SANITIZER)
    return false;
#else
    return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - bytes;
#endif
}

// Bits 0 to count - 1 (count at most 16).
inline int lowBits(std::size_t count)
{
    return count >= 16 ? 0xffff : (1 << count) - 1;
}
#endif

#if CELLWRIGHT_SSE2_SCANNERS
// The next position at or after from whose byte, with the given bits set,
// equals target. Sixteen bytes at a time: the hops between tags are short,
// and a library call per hop costs more than the search.
inline std::size_t findMasked(std::string_view s, std::size_t from, char target, char orBits)
{
    if (from >= s.size())
        return npos;
    const char *const begin = s.data();
    const char *const end = begin + s.size();
    const char *p = begin + from;
    const __m128i wanted = _mm_set1_epi8(target);
    const __m128i bits = _mm_set1_epi8(orBits);
    for (; end - p >= 16; p += 16) {
        const __m128i chunk =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), bits);
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted));
        if (hits != 0)
            return static_cast<std::size_t>(p - begin) +
                   static_cast<std::size_t>(__builtin_ctz(hits));
    }
    if (p < end && loadStaysInPage(p, 16)) {
        const __m128i chunk =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), bits);
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)) &
                         lowBits(static_cast<std::size_t>(end - p));
        return hits != 0 ? static_cast<std::size_t>(p - begin) +
                               static_cast<std::size_t>(__builtin_ctz(hits))
                         : npos;
    }
    for (; p < end; ++p)
        if (static_cast<char>(*p | orBits) == target)
            return static_cast<std::size_t>(p - begin);
    return npos;
}
#else
inline std::size_t findMasked(std::string_view s, std::size_t from, char target, char orBits)
{
    for (std::size_t i = from; i < s.size(); ++i)
        if (static_cast<char>(s[i] | orBits) == target)
            return i;
    return npos;
}
#endif

inline std::size_t findByte(std::string_view s, std::size_t from, char byte)
{
    return findMasked(s, from, byte, 0);
}

// The next position at or after from that holds byte a or byte b.
inline std::size_t findEitherByte(std::string_view s, std::size_t from, char a, char b)
{
    std::size_t i = from;
#if CELLWRIGHT_SSE2_SCANNERS
    const __m128i wantedA = _mm_set1_epi8(a);
    const __m128i wantedB = _mm_set1_epi8(b);
    for (; i < s.size(); i += 16) {
        const char *p = s.data() + i;
        const std::size_t left = s.size() - i;
        if (left < 16 && !loadStaysInPage(p, 16))
            break;
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, wantedA),
                                                        _mm_cmpeq_epi8(chunk, wantedB))) &
                         lowBits(left);
        if (hits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
        if (left <= 16)
            return npos;
    }
#endif
    for (; i < s.size(); ++i)
        if (s[i] == a || s[i] == b)
            return i;
    return npos;
}

struct Marker
{
    std::size_t pos = npos;
    bool isEnd = false;
};

#if CELLWRIGHT_SSE2_SCANNERS
// Sixteen bytes from p.
inline __m128i load16(const char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Where bytes equals byte, and where it holds the letter lower in either
// case: setting bit 0x20 folds exactly the capital letters onto the small
// ones of the same pair, so the test is exact for letters.
inline __m128i bytesAre(__m128i bytes, char byte)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte));
}
inline __m128i lettersAre(__m128i bytes, char lower)
{
    return bytesAre(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), lower);
}

// Where an end marker ("</t" + letter + ">") starts among the sixteen
// positions from p on, given where "<" stands there. Reads p[0] to p[19].
inline __m128i endMarkersAt(const char *p, __m128i opens, char letter)
{
    return _mm_and_si128(
        _mm_and_si128(_mm_and_si128(opens, bytesAre(load16(p + 1), '/')),
                      lettersAre(load16(p + 2), 't')),
        _mm_and_si128(lettersAre(load16(p + 3), letter), bytesAre(load16(p + 4), '>')));
}

// Where the markers of a pass start among the sixteen positions from p on:
// bit i is set when one starts at p + i. Reads p[0] to p[19].
struct MarkerHits
{
    int starts;
    int ends;
};

template <bool WantStarts> inline MarkerHits markerHits(const char *p, char letter)
{
    const __m128i opens = bytesAre(load16(p), '<');
    const __m128i ends = endMarkersAt(p, opens, letter);
    if constexpr (!WantStarts)
        return {0, _mm_movemask_epi8(ends)};
    const __m128i starts = _mm_and_si128(_mm_and_si128(opens, lettersAre(load16(p + 1), 't')),
                                         lettersAre(load16(p + 2), letter));
    return {_mm_movemask_epi8(starts), _mm_movemask_epi8(ends)};
}
#endif

// The first start or end marker in s, from `from` on; with WantStarts false,
// the first end marker.
template <bool WantStarts>
inline Marker findMarker(std::string_view s, std::size_t from, char letter)
{
    std::size_t i = from;
#if CELLWRIGHT_SSE2_SCANNERS
    for (; i < s.size(); i += 16) {
        const bool whole = i + 20 <= s.size();
        if (!whole && !loadStaysInPage(s.data() + i, 20))
            break;
        MarkerHits hits = markerHits<WantStarts>(s.data() + i, letter);
        if (!whole) { // only markers that end within the text count
            const std::size_t left = s.size() - i;
            hits.starts &= left >= kStartMarkerSize ? lowBits(left - kStartMarkerSize + 1) : 0;
            hits.ends &= left >= kEndMarkerSize ? lowBits(left - kEndMarkerSize + 1) : 0;
        }
        const int any = hits.starts | hits.ends;
        if (any != 0) {
            const int bit = __builtin_ctz(any);
            return {i + static_cast<std::size_t>(bit), ((hits.ends >> bit) & 1) != 0};
        }
    }
#endif
    for (i = findByte(s, i, '<'); i != npos; i = findByte(s, i + 1, '<')) {
        if (WantStarts && startMarkerAt(s, i, letter))
            return {i, false};
        if (endMarkerAt(s, i, letter))
            return {i, true};
    }
    return {};
}

inline Marker findFirstMarker(std::string_view s, char letter)
{
    return findMarker<true>(s, 0, letter);
}

inline std::size_t findEndMarker(std::string_view s, std::size_t from, char letter)
{
    return findMarker<false>(s, from, letter).pos;
}

#if CELLWRIGHT_SSE2_SCANNERS
// The masks of the sixteen positions from base on, from compute(p), which
// reads p[0] to p[19]. The last few bytes of a text are read from a copy
// padded with zero bytes: nothing past the text is read, and no marker is
// seen across its end.
template <typename Compute>
inline auto hitsAt(std::string_view text, std::size_t base, Compute compute)
{
    const std::size_t left = text.size() - base;
    if (left >= 20)
        return compute(text.data() + base);
    if (loadStaysInPage(text.data() + base, 20)) {
        auto hits = compute(text.data() + base);
        hits.keepWithin(left); // what lies past the text is ignored
        return hits;
    }
    char padded[32] = {};
    std::memcpy(padded, text.data() + base, left);
    return compute(padded);
}

// The mask of the positions at which a marker of markerSize bytes ends
// within the first `left` bytes.
inline int fitting(std::size_t left, std::size_t markerSize)
{
    return left >= markerSize ? lowBits(left - markerSize + 1) : 0;
}
#endif

} // namespace cellwright::engine::scan
