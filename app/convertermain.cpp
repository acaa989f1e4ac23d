// cellwright-convert: the Convert command for the shell. Each file (or
// standard input) is converted on its own, exactly as the window converts its
// input area, and the lines go to standard output.
//
// Exit codes: 0 done; 1 a conversion error (an oversized span, out of
// memory), which ends the run with the lines before it written, or a file
// too large to hold (the others are still converted); 2 a file that cannot
// be read (the others are still converted), unless 1 applies too; 3
// standard output cannot be written; 64 the command line is wrong.

#include "app/inputbytes.h"
#include "app/pagetext.h"
#include "core/errors.h"
#include "engine/tableconverter.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr const char *kProgram = "cellwright-convert";

// Usage errors take 64, the code BSD's sysexits.h gives them (EX_USAGE), far
// from the codes of a run.
enum ExitCode
{
    Done = 0,
    ConversionFailed = 1,
    UnreadableFile = 2,
    OutputFailed = 3,
    UsageError = 64
};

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

// The help and the version are the output of their run: a full disk or a
// closed standard output fails them as it fails the lines.
bool helpReachedOutput()
{
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    reportError(std::string("cannot write to standard output: ") +
                std::strerror(errno != 0 ? errno : EIO));
    return false;
}

// The command line as the parser takes it (last argument first). The parser
// takes "--delimiter=" with nothing after the equals sign for an option
// still waiting for its value, and would take the next argument for it;
// here it means the empty delimiter, as "-d ''" does.
std::vector<std::string> argumentsForParser(int argc, char **argv)
{
    std::vector<std::string> arguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        optionsEnded = optionsEnded || argument == "--";
        if (!optionsEnded && argument == "--delimiter=") {
            arguments.emplace_back("--delimiter");
            arguments.emplace_back();
        } else {
            arguments.push_back(argument);
        }
    }
    std::reverse(arguments.begin(), arguments.end());
    return arguments;
}

// What the command line asks for.
struct Request
{
    std::string delimiter = ";";
    bool tab = false;
    bool crlf = false;
    cellwright::engine::ConvertOptions options;
    std::vector<std::string> files;
};

// Binary standard streams, and failed writes instead of signals.
void prepareStandardStreams()
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A closed pipe is reported as a failed write, not by a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// The options, their help and the help's footer, filling the request.
void describeOptions(CLI::App &app, Request &request)
{
    auto *delimiterOption = app.add_option("-d,--delimiter", request.delimiter,
                                           "Text written after every cell (default ;)");
    app.add_flag("-t,--tab", request.tab, "Use a tab as the delimiter")->excludes(delimiterOption);
    app.add_flag("--crlf", request.crlf, "End lines with CR LF instead of LF");
    app.add_flag("--clean", request.options.cleanCells,
                 "Give each cell's text as a browser shows it: header cells (th) are cells, "
                 "character references decoded, white space collapsed and trimmed, a line "
                 "breaking tag (br, p, div, li, ...) a blank, cells spanning rows kept in their "
                 "columns; the page's character set read as the window's File, Open Page reads "
                 "it, the lines written in UTF-8");
    app.add_flag("--quote", request.options.quoteCells,
                 "Write a cell that holds the delimiter, a double quote or a line break in double "
                 "quotes, each double quote doubled (as CSV readers expect)");
    app.add_option("FILE", request.files, "HTML files to convert; none or - reads standard input");
    app.set_version_flag("--version", std::string(kProgram) + " " CELLWRIGHT_VERSION);
    app.footer(
        "Exit codes: 0 done; 1 a conversion error (an oversized span, a line past " +
        std::to_string(cellwright::engine::kMaxLineBytes >> 20) +
        " MiB, out of memory) or a file too large to hold; 2 a file that cannot be read; "
        "3 standard output cannot be written; 64 a wrong command line.\n\n"
        "Example: the row <tr><th>Name</th><td>Smith;&nbsp;John </td><td>AT&amp;T</td></tr>\n"
        "  gives                 Smith;&nbsp;John ;AT&amp;T;\n"
        "  with --clean          Name;Smith; John;AT&T;\n"
        "  with --clean --quote  Name;\"Smith; John\";AT&T;");
    // "/dir/page.html" is a file, also in the Windows build, not an option.
    app.allow_windows_style_options(false);
}

// The exit code when the command line ends the run: a wrong one, or --help
// and --version once their text is out; nothing when there is work to do.
std::optional<int> parseCommandLine(CLI::App &app, int argc, char **argv)
{
    try {
        app.parse(argumentsForParser(argc, argv));
    } catch (const CLI::ParseError &error) {
        errno = 0; // the help's own write may fail and say why
        if (app.exit(error) != 0)
            return UsageError;
        return helpReachedOutput() ? Done : OutputFailed;
    }
    return std::nullopt;
}

// What the options leave to be decided once all are read.
void settle(Request &request)
{
    if (request.tab)
        request.delimiter = "\t";
    if (const auto zero = request.delimiter.find('\0'); zero != std::string::npos)
        request.delimiter.resize(zero); // a delimiter never holds a zero byte
    if (request.files.empty())
        request.files.push_back("-");
}

// Converts one file (or standard input for "-"). Done, or the code of a
// file that was skipped: UnreadableFile, or ConversionFailed for one too
// large to hold. Throws what ends the run: a conversion error, or
// OutputError.
int convertFile(const std::string &name, const Request &request, cellwright::app::InputBytes &input,
                LineWriter &writer)
{
    const std::string shownName = name == "-" ? "standard input" : name;
    const auto skip = [&](int failure, const std::string &message) {
        writer.flush();
        reportError(message);
        return failure;
    };
    try {
        const cellwright::app::InputReading reading = cellwright::app::readInput(name, input);
        if (!reading.succeeded())
            return skip(UnreadableFile, "cannot read '" + shownName + "': " + reading.failure());
    } catch (const cellwright::EOutOfMemory &error) {
        return skip(ConversionFailed, "cannot read '" + shownName + "': " + error.message());
    }
    cellwright::engine::TableConverter converter(
        request.delimiter, [&](std::string_view line) { writer.writeLine(line); },
        [](std::string_view) {}, // spanning cells are not announced here
        request.options);
    if (!request.options.cleanCells) {
        converter.convertInPlace(input.data(), input.size());
        return Done;
    }
    std::string text;
    try {
        text = cellwright::app::pageTextAsUtf8(std::string_view(input.data(), input.size()),
                                               shownName);
    } catch (const cellwright::EPageError &error) {
        return skip(UnreadableFile, error.message());
    }
    converter.convert(text);
    return Done;
}

// Converts every file in turn, the lines to standard output; the run's exit
// code.
int convertAll(const Request &request)
{
    LineWriter writer(request.crlf ? "\r\n" : "\n");
    int exitCode = Done;
    try {
        cellwright::app::InputBytes input;
        for (const std::string &name : request.files) {
            const int result = convertFile(name, request, input, writer);
            // Lost lines weigh more than a skipped file.
            if (result != Done && exitCode != ConversionFailed)
                exitCode = result;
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

} // namespace

int main(int argc, char **argv)
{
    prepareStandardStreams();
    CLI::App app{"Converts the table rows of HTML pages into lines of delimited text: one line "
                 "per row, each cell's text followed by the delimiter.",
                 kProgram};
    Request request;
    describeOptions(app, request);
    if (const std::optional<int> ended = parseCommandLine(app, argc, argv))
        return *ended;
    settle(request);
    return convertAll(request);
}
