#include "services/tablefile.h"

#include "engine/errors.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellwright::services {

namespace {

namespace fs = std::filesystem;

// What the writer collects before handing bytes to the system.
constexpr qsizetype kWriteChunk = 64 * 1024;
// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

[[noreturn]] void fail(int posixError)
{
    throw EInOutError(inOutErrorCode(posixError));
}

// Owns one open file descriptor.
class FileDescriptor final
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }

    // Closes now and throws what the close reports: on network file systems
    // a failed write may show only here.
    void closeChecked()
    {
        const int fd = m_fd;
        m_fd = -1;
        // After EINTR the descriptor is gone all the same (Linux), and the
        // data was handed over before: not a failure.
        if (::close(fd) != 0 && errno != EINTR)
            fail(errno);
    }

private:
    int m_fd;
};

// Hands all bytes to the system, looking at every count the system returns:
// a short write is followed by the rest, and the rest's error is reported.
void writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (written == 0)
            fail(ENOSPC); // no progress and no error: the device takes nothing more
        data += written;
        size -= written;
    }
}

void writeLines(int fd, const QStringList &lines)
{
    QByteArray chunk;
    chunk.reserve(kWriteChunk);
    for (const QString &line : lines) {
        chunk += line.toUtf8();
        chunk += "\r\n";
        if (chunk.size() >= kWriteChunk) {
            writeAll(fd, chunk.constData(), chunk.size());
            chunk.resize(0); // keeps the capacity
        }
    }
    writeAll(fd, chunk.constData(), chunk.size());
}

// The file a name stands for: a symbolic link is followed to the file it
// points to (which need not exist yet), so that the link itself stays.
fs::path followLinks(fs::path path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path; // an error here shows again, with its errno, when the file is opened
        fs::path target = fs::read_symlink(path, error);
        if (error)
            fail(error.value());
        path = target.is_absolute() ? std::move(target) : path.parent_path() / target;
    }
    fail(ELOOP);
}

mode_t currentUmask()
{
    // The only way to read it is to set it; nothing else creates files
    // between the two calls.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The old way, for targets that cannot be replaced by a rename: truncate and
// write. Opened without blocking so that a pipe nobody reads fails at once
// instead of hanging the program.
void writeInPlace(const fs::path &target, const QStringList &lines)
{
    FileDescriptor file(::open(
        target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!file.isOpen())
        fail(errno);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags == -1 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        fail(errno);
    writeLines(file.get(), lines);
    file.closeChecked();
}

// Makes the rename itself durable; the data already is, so a folder that
// cannot be synced is no reason to report the save as failed.
void syncFolder(const fs::path &folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

} // namespace

int inOutErrorCode(int posixError) noexcept
{
    switch (posixError) {
    case ENOENT:
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case ENOSPC:
        return 112; // the disk-full code of the Windows numbering the codes follow
    case EIO:
        // Its number, 5, is the access-denied code; a device error is the
        // Windows numbering's 1117 (shown as "I/O error 1117").
        return 1117;
    default:
        return posixError;
    }
}

void writeTableFile(const QString &fileName, const QStringList &lines)
{
    const fs::path target = followLinks(fs::path(QFile::encodeName(fileName).toStdString()));

    struct stat old = {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        fail(errno);
    // Devices, pipes and the like are not ours to replace.
    if (exists && !S_ISREG(old.st_mode)) {
        writeInPlace(target, lines);
        return;
    }
    // A rename would replace a file the user may not write; refuse as
    // opening it for writing would.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        fail(errno);

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tempName = (folder / ".cellwright-save-XXXXXX").native();
    FileDescriptor temp(::mkostemp(tempName.data(), O_CLOEXEC));
    if (!temp.isOpen()) {
        if (errno != EACCES && errno != EPERM)
            fail(errno);
        // The folder takes no new file, but the file itself may be writable.
        writeInPlace(target, lines);
        return;
    }

    try {
        // Keep what the old file had; a new file gets what open() would
        // give it. Best effort: some file systems know no owners or modes.
        if (exists) {
            [[maybe_unused]] const int ignored = ::fchown(temp.get(), old.st_uid, old.st_gid);
            ::fchmod(temp.get(), old.st_mode & 07777);
        } else {
            ::fchmod(temp.get(), 0666 & ~currentUmask());
        }
        writeLines(temp.get(), lines);
        if (::fsync(temp.get()) != 0)
            fail(errno);
        temp.closeChecked();
        if (std::rename(tempName.c_str(), target.c_str()) != 0)
            fail(errno);
    } catch (...) {
        ::unlink(tempName.c_str());
        throw;
    }
    syncFolder(folder);
}

} // namespace cellwright::services
