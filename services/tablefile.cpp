#include "services/tablefile.h"

#include "core/errors.h"
#include "fileoutput/wholefile.h"

#include <QByteArray>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace cellwright::services {

namespace {

// What the writer collects before handing bytes to the system.
constexpr qsizetype kWriteChunk = 64 * 1024;
// The temporary files of a save, beside the file saved.
constexpr const char *kTemporaryPrefix = ".cellwright-save-";

// The output area's lines as the file's bytes: each line's UTF-8 and CR LF.
class TableLines final : public fileoutput::FileContents
{
public:
    explicit TableLines(QStringView outputText) : m_text(outputText) {}

    std::uint64_t size() const override
    {
        std::uint64_t size = 0;
        forEachChunk([&size](const QByteArray &chunk) { size += std::uint64_t(chunk.size()); });
        return size;
    }

    void writeTo(const std::function<void(std::string_view)> &write) const override
    {
        forEachChunk([&write](const QByteArray &chunk) {
            write(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        });
    }

private:
    // The bytes in pieces of about kWriteChunk, each ending with a line.
    void forEachChunk(const std::function<void(const QByteArray &)> &take) const
    {
        QByteArray chunk;
        chunk.reserve(kWriteChunk + kWriteChunk / 2);
        qsizetype lineStart = 0;
        while (lineStart < m_text.size()) {
            qsizetype lineEnd = m_text.indexOf(u'\n', lineStart);
            if (lineEnd < 0)
                lineEnd = m_text.size(); // a last line without its LF is a line all the same
            chunk += m_text.sliced(lineStart, lineEnd - lineStart).toUtf8();
            chunk += "\r\n";
            lineStart = lineEnd + 1;
            if (chunk.size() >= kWriteChunk) {
                take(chunk);
                chunk.resize(0); // keeps the capacity
            }
        }
        if (!chunk.isEmpty())
            take(chunk);
    }

    QStringView m_text;
};

std::filesystem::path pathOf(const QString &fileName)
{
#ifdef _WIN32
    // The system's own UTF-16, so that every name works.
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

} // namespace

void writeTableFile(const QString &fileName, QStringView outputText)
{
    try {
        fileoutput::writeFileWhole(pathOf(fileName), TableLines(outputText),
                                   {.temporaryPrefix = kTemporaryPrefix, .mayWriteInPlace = true});
    } catch (const std::system_error &error) {
        throw EInOutError(fileoutput::inOutErrorCode(error.code()));
    }
}

} // namespace cellwright::services
