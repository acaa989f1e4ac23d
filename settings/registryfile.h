#pragma once

// A registry file in the REGEDIT4 text format, held as its lines, so that
// whatever the program does not touch is written back exactly as it was read.
//
//     REGEDIT4
//
//     [HKEY_LOCAL_MACHINE\SOFTWARE\Vardholm\Cellwright]
//     "Delimiter"=";"
//     "DisCopyConf"=dword:00000000
//
// Each value keeps its type and its data byte for byte: "text" is a REG_SZ
// of that text and one zero byte, dword:xxxxxxxx a 4-byte REG_DWORD,
// hex:xx,... a REG_BINARY and hex(N):xx,... any type N. A value is written
// in the first of these forms that holds it exactly.
//
// The files of Windows' registry editor are read too, and written back in
// their own form: the header "Windows Registry Editor Version 5.00", UTF-16
// little-endian with a byte-order mark (or UTF-8). The registry keeps text
// as UTF-16 there, so the hex lists of REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ hold UTF-16; a value's data here is what the registry's
// narrow-character interface gives for it, the text as UTF-8 (see
// utf16text.h for bytes that are not UTF-8).

#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellwright::settings {

// Registry value types by number (REG_SZ and the like are macros on Windows).
using RegistryValueType = std::uint32_t;
inline constexpr RegistryValueType kRegNone = 0;
inline constexpr RegistryValueType kRegSz = 1;
inline constexpr RegistryValueType kRegExpandSz = 2;
inline constexpr RegistryValueType kRegBinary = 3;
inline constexpr RegistryValueType kRegDword = 4;

struct RegistryValue
{
    RegistryValueType type = kRegNone;
    std::string data;

    friend bool operator==(const RegistryValue &, const RegistryValue &) = default;
};

class RegistryFile
{
public:
    // A line of the text that is not understood; lines count from 1.
    class SyntaxError final : public std::exception
    {
    public:
        explicit SyntaxError(int line) : m_line(line) {}
        int line() const noexcept { return m_line; }
        const char *what() const noexcept override { return "registry file line not understood"; }

    private:
        int m_line;
    };

    struct Reading;

    // A file with no keys.
    RegistryFile();

    // Reads the bytes of a file; an empty file is a file with no keys.
    // Throws SyntaxError at the first line that is not understood.
    static RegistryFile parse(std::string_view bytes);

    // Reads what can be read of a damaged file: each line (or value that
    // goes on over several lines) that is not understood is left out, and
    // the number of the first is reported. A file without a header gets
    // "REGEDIT4".
    static Reading read(std::string_view bytes);

    // The file's bytes: the lines read, with the values that were set in
    // place of the old ones, in the file's own format and encoding.
    std::string text() const;

    // Key paths are full ("HKEY_LOCAL_MACHINE\SOFTWARE\..."); key paths and
    // value names compare without regard to the case of A to Z, as in the
    // registry.
    bool hasKey(std::string_view keyPath) const;
    void createKey(std::string_view keyPath);

    // When the same value appears more than once, the last one counts, as
    // when the file is imported.
    std::optional<RegistryValue> value(std::string_view keyPath, std::string_view name) const;

    // Replaces the value where it stands, or adds it at the end of its key,
    // creating the key when missing.
    void setValue(std::string_view keyPath, std::string_view name, const RegistryValue &value);

private:
    enum class Format
    {
        Regedit4,
        Version5 // Windows Registry Editor Version 5.00
    };
    enum class Encoding
    {
        Utf8,
        Utf16Le
    };

    // A run of the file's text: a key's line, a value's lines, or the lines
    // between them (blank lines, comments, the header), line ends included.
    // Keys and values are read from their text when asked for, so that the
    // file costs its text and a few words for each key and value, whatever
    // the number of other lines.
    struct Segment
    {
        enum class Kind : std::uint64_t
        {
            Other,
            Key,
            Value
        };
        // Two words a segment: a file of short keys has one every few bytes.
        std::uint64_t begin : 62 = 0;
        Kind kind : 2 = Kind::Other;
        std::uint64_t end = 0;
    };

    std::string_view textOf(const Segment &segment) const;
    // Adds text to the end of the file; other lines join the run before them.
    void appendSegment(Segment::Kind kind, std::string_view text);
    Segment storedSegment(Segment::Kind kind, std::string_view text);
    std::optional<std::size_t> findValue(std::string_view keyPath, std::string_view name) const;
    std::optional<std::size_t> findKey(std::string_view keyPath) const;
    // A line break after the segment when the file ends without one there.
    void endWithLineBreak(std::size_t index);

    // The text of the file as read, with the text of what was set since
    // after it; the segments say which parts make the file and in which
    // order.
    std::string m_text;
    // Grows without copying what it holds, so that reading a file never
    // holds its segments twice.
    std::deque<Segment> m_segments;
    std::string m_lineBreak = "\n";
    Format m_format = Format::Regedit4;
    Encoding m_encoding = Encoding::Utf8;
};

struct RegistryFile::Reading
{
    RegistryFile file;
    // The first line not understood, counted from 1; nothing for a sound file.
    std::optional<int> firstBadLine;
};

} // namespace cellwright::settings
