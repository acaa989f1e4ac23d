// cellwright-convert: the Convert command for the shell. Each file (or
// standard input) is converted on its own, exactly as the window converts its
// input area, and the lines go to standard output.
//
// Exit codes: 0 done; 1 a conversion error (an oversized span, out of
// memory), with the lines before it written; 2 a file that cannot be read
// (the others are still converted); 3 standard output cannot be written.

#include "engine/errors.h"
#include "engine/tableconverter.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr const char *kProgram = "cellwright-convert";

enum ExitCode { Done = 0, ConversionFailed = 1, UnreadableFile = 2, OutputFailed = 3 };

// Thrown when standard output refuses the lines.
struct OutputError
{
    int error;
};

// Collects the lines and hands them to standard output in large blocks,
// checking every write.
class LineWriter
{
public:
    explicit LineWriter(std::string_view lineEnd) : m_lineEnd(lineEnd) {}

    void writeLine(std::string_view line)
    {
        m_buffer.append(line);
        m_buffer.append(m_lineEnd);
        if (m_buffer.size() >= kBlockSize)
            flush();
    }

    void flush()
    {
        if (!m_buffer.empty() &&
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size())
            throw OutputError{errno};
        m_buffer.clear();
        if (std::fflush(stdout) != 0)
            throw OutputError{errno};
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 16;
    std::string m_lineEnd;
    std::string m_buffer;
};

// The bytes of one input, in a buffer that is not filled with zeros first:
// on pages of many megabytes that would be a pass of its own.
class InputBytes
{
public:
    char *data() noexcept { return m_data.get(); }
    std::size_t size() const noexcept { return m_size; }

    void clear() noexcept { m_size = 0; }

    // Room for at least capacity bytes, keeping what is there.
    void reserve(std::size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        adviseLargePages(larger.get(), capacity);
        if (m_size != 0)
            std::memcpy(larger.get(), m_data.get(), m_size);
        m_data = std::move(larger);
        m_capacity = capacity;
    }

    // Reads what the file still holds, growing as needed.
    void readRest(std::FILE *file)
    {
        for (;;) {
            if (m_size == m_capacity)
                reserve(std::max<std::size_t>(2 * m_capacity, std::size_t{1} << 16));
            const std::size_t got = std::fread(m_data.get() + m_size, 1, m_capacity - m_size, file);
            m_size += got;
            if (got == 0)
                return;
        }
    }

private:
    // Buffers of many megabytes are worth mapping in large pages: each small
    // page of a fresh buffer costs the kernel a fault, which was most of the
    // time a large file's conversion took.
    static void adviseLargePages([[maybe_unused]] char *data, [[maybe_unused]] std::size_t size)
    {
#if defined(__linux__)
        constexpr std::uintptr_t kPage = 4096;
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t last = (begin + size) & ~(kPage - 1);
        if (last > first + (std::uintptr_t{2} << 20))
            madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The whole of a file, or of standard input for "-", as bytes.
bool readAll(const std::string &name, InputBytes &bytes, std::string &reason)
{
    const bool isStdin = name == "-";
    std::FILE *file = isStdin ? stdin : std::fopen(name.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    // A regular file is read in one go into a buffer of its size.
    if (!isStdin && std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        std::rewind(file);
        if (size > 0)
            bytes.reserve(static_cast<std::size_t>(size) + 1); // + 1 to see the end at once
    }
    bytes.readRest(file);
    const bool failed = std::ferror(file) != 0;
    if (failed)
        reason = std::strerror(errno);
    if (!isStdin)
        std::fclose(file);
    return !failed;
}

// After a conversion error the lines before it still go out; a failing
// output then is not worth a second message.
void flushKeepingLines(LineWriter &writer)
{
    try {
        writer.flush();
    } catch (const OutputError &) {
    }
}

void reportError(const std::string &message)
{
    std::cerr << kProgram << ": " << message << '\n';
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A closed pipe is reported as a failed write, not by a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    CLI::App app{"Converts the table rows of HTML pages into lines of delimited text: one line "
                 "per row, each cell's text followed by the delimiter.",
                 kProgram};
    std::string delimiter = ";";
    bool tab = false;
    bool crlf = false;
    std::vector<std::string> files;
    auto *delimiterOption =
        app.add_option("-d,--delimiter", delimiter, "Text written after every cell (default ;)");
    app.add_flag("-t,--tab", tab, "Use a tab as the delimiter")->excludes(delimiterOption);
    app.add_flag("--crlf", crlf, "End lines with CR LF instead of LF");
    app.add_option("FILE", files, "HTML files to convert; none or - reads standard input");
    app.set_version_flag("--version", std::string(kProgram) + " " CELLWRIGHT_VERSION);
    // "/dir/page.html" is a file, also in the Windows build, not an option.
    app.allow_windows_style_options(false);
    CLI11_PARSE(app, argc, argv);

    if (tab)
        delimiter = "\t";
    if (const auto zero = delimiter.find('\0'); zero != std::string::npos)
        delimiter.resize(zero); // a delimiter never holds a zero byte
    if (files.empty())
        files.push_back("-");

    LineWriter writer(crlf ? "\r\n" : "\n");
    int exitCode = Done;
    try {
        InputBytes input;
        for (const std::string &name : files) {
            std::string reason;
            if (!readAll(name, input, reason)) {
                writer.flush();
                reportError("cannot read '" + (name == "-" ? "standard input" : name) +
                            "': " + reason);
                exitCode = UnreadableFile;
                continue;
            }
            cellwright::engine::TableConverter converter(
                delimiter, [&](std::string_view line) { writer.writeLine(line); },
                [](std::string_view) {}); // spanning cells are not announced here
            converter.convertInPlace(input.data(), input.size());
        }
        writer.flush();
    } catch (const OutputError &error) {
        reportError(std::string("cannot write to standard output: ") + std::strerror(error.error));
        return OutputFailed;
    } catch (const cellwright::Exception &error) {
        flushKeepingLines(writer);
        reportError(error.message());
        return ConversionFailed;
    } catch (const std::bad_alloc &) {
        flushKeepingLines(writer);
        reportError(cellwright::EOutOfMemory().message());
        return ConversionFailed;
    }
    return exitCode;
}
