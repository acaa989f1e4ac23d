/*
 * Gives the page's text in UTF-8 by passing its bytes and name to the window program's page
 * decoding, then encoding the resulting QString as UTF-8.
 */
#include "app/pagetext.h"

#include "services/pagedecoding.h"

#include <QString>

namespace cellwright::app {

std::string pageTextAsUtf8(std::string_view bytes, std::string_view pageName)
{
    const QString name = QString::fromUtf8(pageName.data(), qsizetype(pageName.size()));
    const QByteArray text =
        services::decodePage(QByteArrayView(bytes.data(), qsizetype(bytes.size())), name).toUtf8();
    return std::string(text.constData(), std::size_t(text.size()));
}

} // namespace cellwright::app
