#pragma once

// Writing the output lines to a text file without ever leaving a damaged
// file behind: the lines go to a temporary file beside the target, which
// replaces the target only when every byte reached the disk.

#include <QString>
#include <QStringView>

namespace cellwright::services {

// Writes the output area's text, in which every line is followed by LF: each
// line's bytes (UTF-8) followed by CR LF, with no header and no byte-order
// mark; no lines give a 0-byte file. A symbolic link is followed
// and the file it points to replaced; an existing file keeps its permissions.
// When the folder refuses a temporary file but the target may be written,
// and for targets that are not regular files, the target is written in
// place. Throws EInOutError with the code of the error box's table; after a
// failure the old file is as it was and no temporary file is left (written
// in place, a full disk refuses before the old file changes).
void writeTableFile(const QString &fileName, QStringView outputText);

} // namespace cellwright::services
