#include "services/pagebytes.h"

#include "core/errors.h"
#include "core/filedescriptor.h"
#include "fileoutput/wholefile.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellwright::services {

namespace {

// What one read asks for when the file's size gives no hint (files of
// /proc and the like report 0).
constexpr qsizetype kReadChunk = 64 * 1024;

[[noreturn]] void fail(int posixError)
{
    throw EInOutError(
        fileoutput::inOutErrorCode(std::error_code(posixError, std::generic_category())));
}

// A missing file in a folder that is there is "File not found", as reading
// it on the system the codes come from says; a missing folder on the way
// stays "Invalid filename", as in the save.
[[noreturn]] void failToOpen(int posixError, const std::filesystem::path &path)
{
    if (posixError == ENOENT) {
        std::error_code error;
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        if (std::filesystem::is_directory(folder, error))
            throw EInOutError(2);
    }
    fail(posixError);
}

// Refuses everything but a regular file: a pipe or a device could keep the
// program waiting for bytes, or hand them out forever.
void requireRegularFile(mode_t mode, const QString &fileName)
{
    if (S_ISREG(mode))
        return;
    refuseNotAFile(fileName, S_ISDIR(mode)                    ? NotAFile::Folder
                             : S_ISFIFO(mode)                 ? NotAFile::Pipe
                             : S_ISCHR(mode) || S_ISBLK(mode) ? NotAFile::Device
                             : S_ISSOCK(mode)                 ? NotAFile::Socket
                                                              : NotAFile::Other);
}

// Every byte up to the end of the file; the size is only a hint, since the
// file may grow or shrink while it is read.
QByteArray readToEnd(int fd, off_t sizeHint)
{
    QByteArray bytes;
    bytes.resize(qsizetype(sizeHint) + kReadChunk);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + used, std::size_t(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (got == 0)
            break;
        used += got;
    }
    bytes.truncate(used);
    return bytes;
}

} // namespace

QByteArray readPageBytes(const QString &fileName)
{
    const std::filesystem::path path(QFile::encodeName(fileName).toStdString());

    // Looked at before it is opened: opening a device can have effects of
    // its own, and opening a pipe waits for a writer.
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        failToOpen(errno, path);
    requireRegularFile(status.st_mode, fileName);

    // Without blocking, in case a pipe took the file's place in between;
    // on a regular file the flag changes nothing.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen())
        failToOpen(errno, path);
    if (::fstat(file.get(), &status) != 0)
        fail(errno);
    requireRegularFile(status.st_mode, fileName);
    return readToEnd(file.get(), status.st_size);
}

} // namespace cellwright::services
