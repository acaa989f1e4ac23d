#pragma once

// One open POSIX file descriptor, closed with its owner. Not for Windows,
// whose files are handles (fileoutput/windowshandle.h).

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace cellwright {

class FileDescriptor final
{
public:
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    bool isOpen() const noexcept { return m_fd >= 0; }
    int get() const noexcept { return m_fd; }

    // Closes now and throws what the close reports (std::system_error): on
    // network file systems a failed write may show only here.
    void closeChecked()
    {
        const int fd = m_fd;
        m_fd = -1;
        // After EINTR the descriptor is gone all the same (Linux), and the
        // data was handed over before: not a failure.
        if (::close(fd) != 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category());
    }

private:
    int m_fd;
};

} // namespace cellwright
