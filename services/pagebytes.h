#pragma once

// The bytes of a saved page, read the way the system allows: one source
// file for POSIX, one for Windows. Only a regular file is read, to its end
// whatever its size; anything else is refused before a byte is read, so
// nothing waits for a writer or reads forever.

#include <QByteArray>
#include <QString>

namespace cellwright::services {

// What a name refers to, when it is not a file that may be read.
enum class NotAFile
{
    Folder,
    Pipe,
    Device,
    Socket,
    Other
};

// Throws EPageError for a folder, a pipe, a device or a socket, and
// EInOutError with the codes of the save for a file that cannot be read: a
// missing file in an existing folder 2 ("File not found"), a missing folder
// on the way 3, no permission 5, and so on.
QByteArray readPageBytes(const QString &fileName);

// The error for a name that is no file to read.
[[noreturn]] void refuseNotAFile(const QString &fileName, NotAFile kind);

} // namespace cellwright::services
