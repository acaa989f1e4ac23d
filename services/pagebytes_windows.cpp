#include "services/pagebytes.h"

#include "core/errors.h"
#include "fileoutput/wholefile.h"

#include <system_error>

#include "fileoutput/windowshandle.h"

namespace cellwright::services {

namespace {

// What one read asks for at most.
constexpr DWORD kReadChunk = 1 << 20;

[[noreturn]] void fail(DWORD error)
{
    throw EInOutError(
        fileoutput::inOutErrorCode(std::error_code(int(error), std::system_category())));
}

} // namespace

QByteArray readPageBytes(const QString &fileName)
{
    const std::wstring name = fileName.toStdWString();
    // A folder is known by its attributes before anything is opened.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        fail(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        refuseNotAFile(fileName, NotAFile::Folder);

    // Others may go on reading and writing it meanwhile, as an editor that
    // has the page open does.
    const fileoutput::WindowsHandle file(CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        fail(GetLastError());
    switch (GetFileType(file.get())) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        refuseNotAFile(fileName, NotAFile::Pipe);
    case FILE_TYPE_CHAR:
        refuseNotAFile(fileName, NotAFile::Device);
    default:
        refuseNotAFile(fileName, NotAFile::Other);
    }

    LARGE_INTEGER size{};
    QByteArray bytes;
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
        bytes.reserve(qsizetype(size.QuadPart) + 1);
    // To its end, whatever the size said: the file may grow meanwhile.
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + kReadChunk);
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + used, kReadChunk, &got, nullptr))
            fail(GetLastError());
        bytes.truncate(used + qsizetype(got));
        if (got == 0)
            return bytes;
    }
}

} // namespace cellwright::services
