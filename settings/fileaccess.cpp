#include "settings/fileaccess.h"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellwright::settings {

namespace {

[[noreturn]] void throwSystemError(const char *what, int error = errno)
{
    throw std::system_error(error, std::generic_category(), what);
}

std::filesystem::path folderOf(const std::filesystem::path &path)
{
    const auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// The temporary file: removed again unless it was renamed into place.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::filesystem::path &target)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = target;
            m_path += ".tmp" + std::to_string(random() % 1000000);
            // 0666 and the umask, as for any new file; an existing file's
            // permissions are copied over later.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            throwSystemError("create temporary file");
    }

    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_path.c_str());
    }

    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    void writeAll(std::string_view data)
    {
        while (!data.empty()) {
            const ssize_t written = ::write(m_fd, data.data(), data.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                throwSystemError("write");
            // A write that makes no progress would loop for ever.
            if (written == 0)
                throwSystemError("write", ENOSPC);
            data.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void takePermissionsOf(const std::filesystem::path &original)
    {
        struct stat status = {};
        if (::stat(original.c_str(), &status) != 0)
            return; // no old file: keep the new file's own
        if (::fchmod(m_fd, status.st_mode & 07777) != 0)
            throwSystemError("set permissions");
    }

    void syncAndClose()
    {
        if (::fsync(m_fd) != 0)
            throwSystemError("sync");
        const int fd = m_fd;
        m_fd = -1;
        // close can report a failed write-back (NFS, quotas): the data is
        // then not safely there.
        if (::close(fd) != 0)
            throwSystemError("close");
    }

    void renameTo(const std::filesystem::path &target)
    {
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            throwSystemError("rename");
        m_renamed = true;
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

} // namespace

void replaceFileAtomically(const std::filesystem::path &path, std::string_view contents)
{
    TemporaryFile temporary(path);
    temporary.writeAll(contents);
    temporary.takePermissionsOf(path);
    temporary.syncAndClose();
    temporary.renameTo(path);

    // Makes the rename itself durable. The new file is in place whatever
    // this gives, and some file systems cannot sync a folder, so a failure
    // here is not a failed save.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

bool mayWrite(const std::filesystem::path &path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace cellwright::settings
