#include "app/inputbytes.h"

#include "core/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cellwright::app {

namespace {

#if defined(_WIN32)
using FileStatus = struct _stat64;
// The runtime finds no folder by a name that ends in a separator ("docs\" or
// "docs/"), though the name means the folder all the same; "C:\" keeps it.
int statusOf(const char *name, FileStatus &status)
{
    std::string path = name;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           path[path.size() - 2] != ':')
        path.pop_back();
    return _stat64(path.c_str(), &status);
}
int statusOf(std::FILE *file, FileStatus &status)
{
    return _fstat64(_fileno(file), &status);
}
#else
using FileStatus = struct stat;
int statusOf(const char *name, FileStatus &status)
{
    return stat(name, &status);
}
int statusOf(std::FILE *file, FileStatus &status)
{
    return fstat(fileno(file), &status);
}
#endif

// The most an input may take: the memory the machine has, and what the
// process can address. An input beyond it could not be held, and trying
// would first crowd out everything else on the machine.
std::uint64_t memoryToHoldInput()
{
    std::uint64_t memory = std::numeric_limits<std::size_t>::max();
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status))
        memory = std::min({memory, status.ullTotalPhys, status.ullTotalVirtual});
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        memory = std::min(memory,
                          static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
#endif
    return memory;
}

// Why an input of this kind is not read by its name; empty for regular
// files, pipes and character devices (a terminal, /dev/null). A directory
// reads as nothing, or as an error, and some file systems give it a size of
// 2^63 - 1 bytes.
std::string refusalOfKind(unsigned mode)
{
    if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode))
        return {};
    if (S_ISDIR(mode))
        return "Is a directory";
#if defined(S_ISBLK)
    if (S_ISBLK(mode))
        return "Is a block device";
#endif
#if defined(S_ISSOCK)
    if (S_ISSOCK(mode))
        return "Is a socket";
#endif
    return "Not a regular file, pipe or character device";
}

// Buffers of many megabytes are worth mapping in large pages: each small
// page of a fresh buffer costs the kernel a fault, which was most of the
// time a large file's conversion took.
void adviseLargePages([[maybe_unused]] char *data, [[maybe_unused]] std::size_t size)
{
#if defined(__linux__)
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (begin + size) & ~(kPage - 1);
    if (last > first + (std::uintptr_t{2} << 20))
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

struct CloseFile
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

void InputBytes::reserve(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    adviseLargePages(larger.get(), capacity);
    if (m_size != 0)
        std::memcpy(larger.get(), m_data.get(), m_size);
    m_data = std::move(larger);
    m_capacity = capacity;
}

bool InputBytes::readRest(std::FILE *file, std::uint64_t limit)
{
    constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
    for (;;) {
        if (m_size == m_capacity) {
            if (m_capacity >= limit)
                throw EOutOfMemory();
            const std::uint64_t doubled =
                std::max<std::uint64_t>(2 * std::uint64_t{m_capacity}, kFirstBlock);
            reserve(static_cast<std::size_t>(std::min(doubled, limit)));
        }
        const std::size_t got = std::fread(m_data.get() + m_size, 1, m_capacity - m_size, file);
        m_size += got;
        if (got == 0)
            return std::ferror(file) == 0;
    }
}

InputReading readInput(const std::string &name, InputBytes &bytes)
{
    const bool isStdin = name == "-";
    if (!isStdin) {
        // Looked at before it is opened: a socket cannot be, and on Windows
        // a directory cannot either.
        FileStatus status{};
        if (statusOf(name.c_str(), status) != 0)
            return InputReading::failed(std::strerror(errno));
        if (std::string refusal = refusalOfKind(status.st_mode); !refusal.empty())
            return InputReading::failed(std::move(refusal));
    }
    std::unique_ptr<std::FILE, CloseFile> ownFile;
    if (!isStdin) {
        ownFile.reset(std::fopen(name.c_str(), "rb"));
        if (!ownFile)
            return InputReading::failed(std::strerror(errno));
    }
    std::FILE *file = isStdin ? stdin : ownFile.get();

    const std::uint64_t limit = memoryToHoldInput();
    bytes.clear();
    try {
        // A regular file is read in one go into a buffer of its size, when
        // the machine can hold that; anything else in growing blocks.
        FileStatus status{};
        if (statusOf(file, status) == 0 && S_ISREG(status.st_mode)) {
            const auto size = static_cast<std::uint64_t>(status.st_size);
            if (size >= limit)
                throw EOutOfMemory();
            bytes.reserve(static_cast<std::size_t>(size) + 1); // + 1 to see the end at once
        }
        if (!bytes.readRest(file, limit))
            return InputReading::failed(std::strerror(errno));
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
    return InputReading::done();
}

} // namespace cellwright::app
