#pragma once

// One open Win32 file handle, closed with its owner. Windows only.

#include <windows.h>

#include <system_error>

namespace cellwright::fileoutput {

class WindowsHandle final
{
public:
    explicit WindowsHandle(HANDLE handle) : m_handle(handle) {}
    ~WindowsHandle()
    {
        if (isOpen())
            CloseHandle(m_handle);
    }
    WindowsHandle(const WindowsHandle &) = delete;
    WindowsHandle &operator=(const WindowsHandle &) = delete;

    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

    // Closes it now; a close that fails (the last writes not taken) throws
    // std::system_error with the Win32 error.
    void closeChecked()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle))
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    }

private:
    HANDLE m_handle;
};

} // namespace cellwright::fileoutput
