#pragma once

// The converter's inputs, read whole into memory: the engine converts them
// in their own buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace cellwright::app {

// The bytes of one input, in a buffer that is not filled with zeros first:
// on pages of many megabytes that would be a pass of its own.
class InputBytes
{
public:
    char *data() noexcept { return m_data.get(); }
    std::size_t size() const noexcept { return m_size; }

    void clear() noexcept { m_size = 0; }

    // Room for at least capacity bytes, keeping what is there.
    void reserve(std::size_t capacity);

    // Reads what the file still holds, growing as needed but never past
    // limit bytes: more throws EOutOfMemory. False when reading fails.
    bool readRest(std::FILE *file, std::uint64_t limit);

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// How reading one input went: its bytes are all there, or the reason why
// they cannot be read, as the system words it ("No such file or directory",
// "Is a directory").
class InputReading
{
public:
    static InputReading done() { return InputReading(); }
    static InputReading failed(std::string reason) { return InputReading(std::move(reason)); }

    bool succeeded() const noexcept { return !m_failure; }
    // Only for a reading that did not succeed.
    const std::string &failure() const { return *m_failure; }

private:
    InputReading() = default;
    explicit InputReading(std::string reason) : m_failure(std::move(reason)) {}

    std::optional<std::string> m_failure;
};

// Reads the whole of a file, or of standard input for "-", into bytes.
// Only regular files, pipes and character devices are read by name.
// Throws EOutOfMemory for an input too large to hold: more than the memory
// the machine has, or than can be allocated.
[[nodiscard]] InputReading readInput(const std::string &name, InputBytes &bytes);

} // namespace cellwright::app
