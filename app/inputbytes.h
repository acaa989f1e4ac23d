#pragma once

// The converter's inputs, read whole into memory: the engine converts them
// in their own buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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

// Reads the whole of a file, or of standard input for "-", into bytes.
// Returns an empty text when it did, otherwise why the input cannot be read,
// as the system words it ("No such file or directory", "Is a directory").
// Only regular files, pipes and character devices are read by name.
// Throws EOutOfMemory for an input too large to hold: more than the memory
// the machine has, or than can be allocated.
std::string readInput(const std::string &name, InputBytes &bytes);

} // namespace cellwright::app
