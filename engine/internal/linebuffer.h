#pragma once

// An output line put together from many short pieces. A piece of up to
// sixteen bytes is copied with one sixteen-byte load and store where the
// bytes after it may be read, instead of a library call per piece. The line
// never grows past its maximum size: a piece that would take it there is
// refused before anything is allocated for it, and the refusal is noted for
// the caller to look at once per cell rather than after every piece. The
// engine's own helper.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/internal/simd.h"

namespace cellwright::engine {

class LineBuffer final
{
public:
    explicit LineBuffer(std::size_t maxSize) : m_maxSize(maxSize) {}

    std::size_t size() const { return m_size; }
    char back() const { return m_data[m_size - 1]; }
    std::string_view view() const { return {m_data.get(), m_size}; }

    // Whether a piece was refused since the last clear(): the line would
    // have passed its maximum size. The line then lacks that piece.
    bool refused() const { return m_refused; }

    void clear()
    {
        m_size = 0;
        m_refused = false;
    }
    // Drops everything from size on.
    void truncate(std::size_t size) { m_size = size; }

    void push_back(char c)
    {
        if (!makeRoom(1))
            return;
        m_data[m_size++] = c;
    }

    // Appends from[0, count); from[count, readable) may be read as well.
    void append(const char *from, std::size_t count, std::size_t readable)
    {
        if (!makeRoom(count))
            return;
#if CELLWRIGHT_SSE2_SCANNERS
        if (count <= 16 && readable >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(m_data.get() + m_size),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
            m_size += count;
            return;
        }
#else
        (void)readable;
#endif
        std::memcpy(m_data.get() + m_size, from, count);
        m_size += count;
    }

    void append(std::string_view text)
    {
        append(text.data(), text.size(), text.size());
    }

private:
    // Room for count more bytes, and sixteen beyond them for the wide stores;
    // false when the line would pass its maximum size. The capacity never
    // exceeds the maximum size and those sixteen bytes, so where there is
    // room the line stays within its maximum.
    bool makeRoom(std::size_t count)
    {
        if (m_capacity - m_size >= count + 16)
            return true;
        if (count > m_maxSize - m_size) {
            m_refused = true;
            return false;
        }
        const std::size_t capacity =
            std::min(std::max(2 * m_capacity, m_size + count + 16 + 240), m_maxSize + 16);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size != 0)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
        return true;
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_maxSize;
    bool m_refused = false;
};

} // namespace cellwright::engine
