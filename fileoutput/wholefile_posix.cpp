#include "fileoutput/wholefile.h"

#include "core/filedescriptor.h"
#include "fileoutput/temporaryfiles.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellwright::fileoutput {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

[[noreturn]] void fail(int error)
{
    throw std::system_error(error, std::generic_category());
}

// Hands all bytes to the system, looking at every count it returns: a short
// write is followed by the rest, and the rest's error is reported.
void writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (written == 0)
            fail(ENOSPC); // no progress and no error: the device takes nothing more
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Writes every byte of `contents`; returns how many there were.
std::uint64_t writeContents(int fd, const FileContents &contents)
{
    std::uint64_t written = 0;
    contents.writeTo([fd, &written](std::string_view piece) {
        writeAll(fd, piece);
        written += piece.size();
    });
    return written;
}

// Gives the file room for `size` bytes from its start, so that writing them
// cannot fail for want of space. A file system that cannot promise the room
// counts as full: writing in place without it could leave the old file cut
// off at a full disk.
void reserveRoom(int fd, std::uint64_t size)
{
    if (size == 0)
        return;
    int error = 0;
    do {
        error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    } while (error == EINTR);
    if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
        fail(ENOSPC);
    if (error != 0)
        fail(error);
}

// For targets that cannot be replaced by a rename: the file itself is
// written from its first byte. Opened without blocking so that a pipe nobody
// reads fails at once instead of hanging the program. A file keeps its old
// bytes until the room for the new ones is reserved, and is cut to the new
// length only after they are written.
void writeInPlace(const fs::path &target, const FileContents &contents)
{
    FileDescriptor file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!file.isOpen())
        fail(errno);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags == -1 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        fail(errno);
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        fail(errno);
    const bool isFile = S_ISREG(status.st_mode);
    if (isFile)
        reserveRoom(file.get(), contents.size());
    const std::uint64_t written = writeContents(file.get(), contents);
    if (isFile) {
        if (::ftruncate(file.get(), static_cast<off_t>(written)) != 0 || ::fsync(file.get()) != 0)
            fail(errno);
    }
    file.closeChecked();
}

// Makes the rename itself durable; the data already is, so a folder that
// cannot be synced is no reason to report the write as failed.
void syncFolder(const fs::path &folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

// A new file beside the target, removed again unless it took the target's
// place. 0666 and the umask, as for any new file.
class TemporaryFile final
{
public:
    TemporaryFile(const fs::path &folder, std::string_view prefix)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = folder / detail::temporaryName(prefix);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        m_error = m_fd >= 0 ? 0 : errno;
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_error == 0 && !m_renamed)
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // 0 once open, or why it could not be made.
    int error() const { return m_error; }
    int fd() const { return m_fd; }

    // Flushes to the disk and closes, then renames over the target.
    void replace(const fs::path &target)
    {
        if (::fsync(m_fd) != 0)
            fail(errno);
        FileDescriptor file(m_fd);
        m_fd = -1;
        file.closeChecked();
        if (std::rename(m_path.c_str(), target.c_str()) != 0)
            fail(errno);
        m_renamed = true;
    }

private:
    fs::path m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_renamed = false;
};

} // namespace

fs::path resolveLinks(const fs::path &path)
{
    fs::path resolved = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        // An error here shows again, with its errno, when the file is used.
        if (!fs::is_symlink(fs::symlink_status(resolved, error)))
            return resolved;
        fs::path target = fs::read_symlink(resolved, error);
        if (error)
            fail(error.value());
        resolved = target.is_absolute() ? std::move(target) : resolved.parent_path() / target;
    }
    fail(ELOOP);
}

bool mayWrite(const fs::path &path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

void writeFileWhole(const fs::path &path, const FileContents &contents, const WriteOptions &options)
{
    const fs::path target = resolveLinks(path);
    const fs::path folder = detail::folderOf(target);
    detail::removeStaleTemporaryFiles(folder, options.temporaryPrefix);

    struct stat old = {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        fail(errno);
    // Devices, pipes and the like are not ours to replace.
    if (exists && !S_ISREG(old.st_mode)) {
        if (!options.mayWriteInPlace)
            fail(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        writeInPlace(target, contents);
        return;
    }
    // A rename would replace a file the user may not write; refuse as
    // opening it for writing would.
    if (exists && !mayWrite(target))
        fail(errno);

    TemporaryFile temporary(folder, options.temporaryPrefix);
    if (temporary.error() != 0) {
        const bool folderClosed = temporary.error() == EACCES || temporary.error() == EPERM;
        if (!folderClosed || !options.mayWriteInPlace)
            fail(temporary.error());
        // The folder takes no new file, but the file itself may be writable.
        writeInPlace(target, contents);
        return;
    }
    // Keep what the old file had. Best effort: some file systems know no
    // owners or modes, and only root may give a file away.
    if (exists) {
        [[maybe_unused]] const int ignored = ::fchown(temporary.fd(), old.st_uid, old.st_gid);
        ::fchmod(temporary.fd(), old.st_mode & 07777);
    }
    writeContents(temporary.fd(), contents);
    temporary.replace(target);
    syncFolder(folder);
}

int inOutErrorCode(const std::error_code &error) noexcept
{
    switch (error.value()) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO: // a pipe that nobody reads
        return 5;
    case ENOSPC:
        return 112;
    case EIO:
        // Its number, 5, is the access-denied code; a device error is the
        // Windows numbering's 1117 (shown as "I/O error 1117").
        return 1117;
    default:
        return error.value();
    }
}

} // namespace cellwright::fileoutput
