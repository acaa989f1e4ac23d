#pragma once

// Reading a saved page from disk for the input area.

#include <QString>

namespace cellwright::services {

// The text of the page in the file (decoded as decodePage() says). Only a
// regular file is read, to its end whatever its size: a folder, a pipe, a
// device or a socket is refused with EPageError before any byte is read, so
// nothing waits for a writer or reads forever. A file that cannot be read
// throws EInOutError with the codes of the save: a missing file in an
// existing folder 2 ("File not found"), a missing folder on the way 3, no
// permission 5, and so on.
QString readPageFile(const QString &fileName);

} // namespace cellwright::services
