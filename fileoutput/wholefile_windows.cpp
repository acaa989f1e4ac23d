#include "fileoutput/wholefile.h"

#include "fileoutput/temporaryfiles.h"

#include "fileoutput/windowshandle.h"

#include <algorithm>
#include <utility>

namespace cellwright::fileoutput {

namespace fs = std::filesystem;

namespace {

// The most one WriteFile is handed; its count is a DWORD.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

[[noreturn]] void fail(DWORD error)
{
    throw std::system_error(static_cast<int>(error), std::system_category());
}

[[noreturn]] void failWithLastError()
{
    fail(GetLastError());
}

using FileHandle = WindowsHandle;

// Hands all bytes to the system, looking at every count it returns.
void writeAll(HANDLE file, std::string_view data)
{
    while (!data.empty()) {
        const auto piece = static_cast<DWORD>(std::min(data.size(), kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(file, data.data(), piece, &written, nullptr))
            failWithLastError();
        if (written == 0)
            fail(ERROR_DISK_FULL); // no progress and no error: the disk takes nothing more
        data.remove_prefix(written);
    }
}

std::uint64_t writeContents(HANDLE file, const FileContents &contents)
{
    std::uint64_t written = 0;
    contents.writeTo([file, &written](std::string_view piece) {
        writeAll(file, piece);
        written += piece.size();
    });
    return written;
}

void setLength(HANDLE file, std::uint64_t length)
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        failWithLastError();
}

// Opens a file as the save opens it for writing: others may read it but not
// write it meanwhile. Fails with ERROR_ACCESS_DENIED for a read-only file
// and ERROR_SHARING_VIOLATION for one that another program holds open.
HANDLE openForWriting(const fs::path &path, DWORD disposition)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// For a file whose folder takes no new file: the file itself, from its
// first byte. It grows to the new length before a byte is written, so that
// a full disk refuses first, and is cut to the new length at the end.
void writeInPlace(const fs::path &target, const FileContents &contents)
{
    FileHandle file(openForWriting(target, OPEN_ALWAYS));
    if (!file.isOpen())
        failWithLastError();
    LARGE_INTEGER oldLength;
    if (!GetFileSizeEx(file.get(), &oldLength))
        failWithLastError();
    const std::uint64_t newLength = contents.size();
    if (newLength > static_cast<std::uint64_t>(oldLength.QuadPart))
        setLength(file.get(), newLength);
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN))
        failWithLastError();
    const std::uint64_t written = writeContents(file.get(), contents);
    setLength(file.get(), written);
    if (!FlushFileBuffers(file.get()))
        failWithLastError();
    file.closeChecked();
}

// A new file beside the target, deleted again unless it took the target's
// place.
class TemporaryFile final
{
public:
    TemporaryFile(const fs::path &folder, std::string_view prefix)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = folder / detail::temporaryName(prefix);
            m_handle = CreateFileW(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (m_handle != INVALID_HANDLE_VALUE) {
                m_created = true;
                return;
            }
            m_error = GetLastError();
            if (m_error != ERROR_FILE_EXISTS && m_error != ERROR_ALREADY_EXISTS)
                return;
        }
    }
    ~TemporaryFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        if (m_created && !m_moved)
            DeleteFileW(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // 0 once made, or why it could not be.
    DWORD error() const { return m_created ? 0 : m_error; }
    HANDLE handle() const { return m_handle; }

    // Flushes to the disk and closes, then takes the target's place: an old
    // file is replaced keeping its attributes, a new one appears at once.
    void replace(const fs::path &target, bool targetExists)
    {
        if (!FlushFileBuffers(m_handle))
            failWithLastError();
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        if (!CloseHandle(handle))
            failWithLastError();
        const bool moved = targetExists
                               ? ReplaceFileW(target.c_str(), m_path.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                               : MoveFileExW(m_path.c_str(), target.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!moved)
            failWithLastError();
        m_moved = true;
    }

private:
    fs::path m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DWORD m_error = ERROR_FILE_EXISTS; // when every name tried was taken
    bool m_created = false;
    bool m_moved = false;
};

} // namespace

fs::path resolveLinks(const fs::path &path)
{
    return path;
}

bool mayWrite(const fs::path &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A folder: whether a file may be added to it.
    const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const HANDLE handle =
        CreateFileW(path.c_str(), isFolder ? FILE_ADD_FILE : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    isFolder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

void writeFileWhole(const fs::path &path, const FileContents &contents, const WriteOptions &options)
{
    const fs::path &target = path;
    const fs::path folder = detail::folderOf(target);
    detail::removeStaleTemporaryFiles(folder, options.temporaryPrefix);

    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        failWithLastError(); // a missing folder on the way: ERROR_PATH_NOT_FOUND
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        fail(ERROR_ACCESS_DENIED); // what opening a folder for writing gives
    if (exists) {
        // Refused here as the open for writing would refuse it: a read-only
        // file, or one that another program holds open.
        FileHandle probe(openForWriting(target, OPEN_EXISTING));
        if (!probe.isOpen())
            failWithLastError();
    }

    TemporaryFile temporary(folder, options.temporaryPrefix);
    if (temporary.error() != 0) {
        if (temporary.error() != ERROR_ACCESS_DENIED || !exists || !options.mayWriteInPlace)
            fail(temporary.error());
        // The folder takes no new file, but the file itself may be writable.
        writeInPlace(target, contents);
        return;
    }
    writeContents(temporary.handle(), contents);
    temporary.replace(target, exists);
}

int inOutErrorCode(const std::error_code &error) noexcept
{
    // The same disk-full condition, reported through a handle.
    if (error.value() == ERROR_HANDLE_DISK_FULL)
        return ERROR_DISK_FULL;
    return error.value();
}

} // namespace cellwright::fileoutput
