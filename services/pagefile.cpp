/*
 * Reads a saved page from disk: readPageFile hands the file's bytes from readPageBytes to
 * decodePage, together with the file's bare name, and refuseNotAFile turns a non-regular file's
 * kind into an EPageError naming that file.
 */
#include "services/pagefile.h"

#include "core/errors.h"
#include "services/pagebytes.h"
#include "services/pagedecoding.h"

#include <QByteArray>
#include <QFileInfo>

#include <string_view>

namespace cellwright::services {

void refuseNotAFile(const QString &fileName, NotAFile kind)
{
    // NotAFile::Other keeps this default wording.
    const char *what = "something else";
    switch (kind) {
    case NotAFile::Folder:
        what = "a folder";
        break;
    case NotAFile::Pipe:
        what = "a pipe";
        break;
    case NotAFile::Device:
        what = "a device";
        break;
    case NotAFile::Socket:
        what = "a socket";
        break;
    case NotAFile::Other:
        break;
    }
    // Only the name without its folder goes into the message, as UTF-8 bytes for the string_view
    // that EPageError::notAFile takes.
    const QByteArray name = QFileInfo(fileName).fileName().toUtf8();
    throw EPageError::notAFile(std::string_view(name.constData(), std::size_t(name.size())), what);
}

QString readPageFile(const QString &fileName)
{
    // The page name handed on drops the folder too, so a decoding error names just "page.html".
    return decodePage(readPageBytes(fileName), QFileInfo(fileName).fileName());
}

} // namespace cellwright::services
