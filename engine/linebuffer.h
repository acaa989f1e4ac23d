#pragma once

// An output line put together from many short pieces. A piece of up to
// sixteen bytes is copied with one sixteen-byte load and store where the
// bytes after it may be read, instead of a library call per piece. The
// engine's own helper.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cellwright::engine {

class LineBuffer final
{
public:
    std::size_t size() const { return m_size; }
    char back() const { return m_data[m_size - 1]; }
    std::string_view view() const { return {m_data.get(), m_size}; }

    void clear() { m_size = 0; }
    // Drops everything from size on.
    void truncate(std::size_t size) { m_size = size; }

    void push_back(char c)
    {
        makeRoom(1);
        m_data[m_size++] = c;
    }

    // Appends from[0, count); from[count, readable) may be read as well.
    void append(const char *from, std::size_t count, std::size_t readable)
    {
        makeRoom(count);
#if defined(__SSE2__)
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

    void append(std::string_view text) { append(text.data(), text.size(), text.size()); }

private:
    // Room for count more bytes, and sixteen beyond them for the wide stores.
    void makeRoom(std::size_t count)
    {
        if (m_capacity - m_size >= count + 16)
            return;
        const std::size_t capacity = std::max(2 * m_capacity, m_size + count + 16 + 240);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size != 0)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace cellwright::engine
