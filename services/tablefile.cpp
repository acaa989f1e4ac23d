#include "services/tablefile.h"

#include "engine/errors.h"
#include "services/fileoutput/wholefile.h"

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

// The lines as the file's bytes: each line's UTF-8 and CR LF.
class TableLines final : public fileoutput::FileContents
{
public:
    explicit TableLines(const QStringList &lines) : m_lines(lines) {}

    std::uint64_t size() const override
    {
        std::uint64_t size = 0;
        for (const QString &line : m_lines)
            size += static_cast<std::uint64_t>(line.toUtf8().size()) + 2;
        return size;
    }

    void writeTo(const std::function<void(std::string_view)> &write) const override
    {
        QByteArray chunk;
        chunk.reserve(kWriteChunk);
        const auto handOver = [&] {
            write(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
            chunk.resize(0); // keeps the capacity
        };
        for (const QString &line : m_lines) {
            chunk += line.toUtf8();
            chunk += "\r\n";
            if (chunk.size() >= kWriteChunk)
                handOver();
        }
        handOver();
    }

private:
    const QStringList &m_lines;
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

void writeTableFile(const QString &fileName, const QStringList &lines)
{
    try {
        fileoutput::writeFileWhole(pathOf(fileName), TableLines(lines),
                                   {.temporaryPrefix = kTemporaryPrefix, .mayWriteInPlace = true});
    } catch (const std::system_error &error) {
        throw EInOutError(fileoutput::inOutErrorCode(error.code()));
    }
}

} // namespace cellwright::services
