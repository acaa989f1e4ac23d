#pragma once

// Writing a file whole: the new bytes go to a temporary file beside the old
// one, which they replace only once every byte is on the disk, so that the
// name holds the old file or the new one, each whole, whatever happens
// meanwhile (a crash, a kill, a full disk). The settings file and the saved
// table are written this way. Standard library only; the system calls behind
// it are POSIX or Win32, one source file each.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace cellwright::fileoutput {

// The bytes of a file, handed out in pieces, as often as asked.
class FileContents
{
public:
    virtual ~FileContents() = default;

    // How many bytes writeTo hands out. Asked only before a file is written
    // in place, to reserve the room first.
    virtual std::uint64_t size() const = 0;

    // Hands every byte to `write`, in order, in pieces of any size.
    virtual void writeTo(const std::function<void(std::string_view)> &write) const = 0;
};

// Bytes that are in memory already.
class TextContents final : public FileContents
{
public:
    explicit TextContents(std::string_view text) : m_text(text) {}
    std::uint64_t size() const override { return m_text.size(); }
    void writeTo(const std::function<void(std::string_view)> &write) const override
    {
        write(m_text);
    }

private:
    std::string_view m_text;
};

struct WriteOptions
{
    // The temporary file is named this and six random letters or digits. A
    // file of that pattern left beside the target by a process that was
    // killed is removed by a later write there once it is a day old.
    std::string temporaryPrefix;

    // When the folder takes no new file but the old file may be written, or
    // the target is no file (a device, a pipe), the target is written in
    // place instead. A file is then first given room for the new bytes: a
    // disk that has not got it refuses before any old byte changes, and a
    // file system that cannot promise room is treated as full. Without this,
    // those cases fail.
    bool mayWriteInPlace = false;
};

// Writes `contents` to `path` as described above. A symbolic link is
// followed and the file it points to replaced (where the system has links
// of its own kind, Windows, it is left to them). The new file keeps the old
// one's permissions (and owner, where allowed); a new file gets the usual
// ones. A file this process may not write is refused as opening it for
// writing would refuse it, even where the folder would allow replacing it.
//
// Throws std::system_error with the system's own error code (an errno value
// on POSIX, a Win32 error code on Windows); the old file is then as it was
// (unless written in place) and no temporary file is left.
void writeFileWhole(const std::filesystem::path &path, const FileContents &contents,
                    const WriteOptions &options);

// The file that `path` names once its symbolic links are followed (at most
// 40 of them, as the kernel does); it need not exist. Throws std::system_error
// (too many links, or a link that cannot be read). Where the system has links
// of its own kind, Windows, the path as it is.
std::filesystem::path resolveLinks(const std::filesystem::path &path);

// Whether this process, with its effective ids, may write the file or folder
// at `path`. Also says no for an immutable file or a read-only file system,
// which stop even root.
bool mayWrite(const std::filesystem::path &path);

// The code a failed file operation is reported under, in the Windows
// numbering that the error box's table follows. On Windows that is the Win32
// error itself, with ERROR_HANDLE_DISK_FULL as the full disk (112). On POSIX
// the errno value is mapped onto it: a missing folder, a name or path too
// long and a loop of links 3; too many open files 4; no permission, a
// read-only file system, a folder as the target and a pipe nobody reads 5;
// a full disk 112; a device error 1117; any other error its own number.
int inOutErrorCode(const std::error_code &error) noexcept;

} // namespace cellwright::fileoutput
