// The REGEDIT4 text of the settings file: every type and every data written
// in a form that reads back byte for byte, files of other tools read, and
// lines that are not understood found by number.

#include "settings/registryfile.h"
#include "settings/utf16text.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace cellwright::settings {
namespace {

using namespace std::string_literals;

// Most cases store "Delimiter" under this key. Key paths and value names are matched without
// regard to case, as ReadsWhatOtherEditorsWriteAndKeepsTheirStyle shows.
constexpr std::string_view kKeyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright";
// How a new file begins: header, blank line and key line, each ended by LF. substr(10) drops the
// first ten characters, "REGEDIT4" and two LF, and leaves only the key line.
const std::string kKeyLines = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n";

// REG_SZ data is the text followed by one zero byte, so sz(";") is two bytes; data of any other
// shape is written as hex(1) in the cases below.
RegistryValue sz(std::string_view text)
{
    return {kRegSz, std::string(text) + '\0'};
}

struct FormatCase
{
    const char *name;
    RegistryValue value;
    std::string line;
};

// GoogleTest prints a parameter through this overload; printing just the name makes a failure name
// its row rather than dump the value's bytes.
void PrintTo(const FormatCase &row, std::ostream *out)
{
    *out << row.name;
}

class RegistryFileFormat : public ::testing::TestWithParam<FormatCase>
{
};

// A value set in an empty file must give the key lines, its own line, that line's LF and one blank
// line. Parsing that text must give back the same type and bytes.
TEST_P(RegistryFileFormat, WritesValueInItsFormAndReadsItBack)
{
    const FormatCase &row = GetParam();
    RegistryFile file;
    file.setValue(kKeyPath, "Delimiter", row.value);
    EXPECT_EQ(file.text(), kKeyLines + row.line + "\n\n");
    EXPECT_EQ(RegistryFile::parse(file.text()).value(kKeyPath, "Delimiter"), row.value);
}

// A quoted string holds REG_SZ data that is valid UTF-8 without control characters other than tab,
// ending in exactly one zero byte, with quote and backslash escaped. Anything else becomes hex(1)
// listing every byte, zeros included. Four dword bytes print highest byte first, so EF BE AD DE
// gives deadbeef; any other length falls back to hex(4). Binary uses plain hex:, and other types
// use hex(n) with n in lowercase hex. The last lambda turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    EveryType, RegistryFileFormat,
    ::testing::Values(
        FormatCase{"Text", sz(";"), R"("Delimiter"=";")"},
        FormatCase{"EmptyText", sz(""), R"("Delimiter"="")"},
        FormatCase{"QuoteAndBackslash", sz(R"(a"b\c)"), R"("Delimiter"="a\"b\\c")"},
        FormatCase{"Tab", sz("\t"), "\"Delimiter\"=\"\t\""},
        FormatCase{"Utf8", sz("\xE2\x86\x92 \xC3\xA9"), "\"Delimiter\"=\"\xE2\x86\x92 \xC3\xA9\""},
        // Bytes a "..." string cannot hold exactly, or an editor would not
        // keep: line breaks, other control characters, stray bytes above 127.
        FormatCase{"LineFeed", sz("a\nb"), R"("Delimiter"=hex(1):61,0a,62,00)"},
        FormatCase{"CarriageReturn", sz("\r"), R"("Delimiter"=hex(1):0d,00)"},
        FormatCase{"ControlCharacter", sz("\x01"), R"("Delimiter"=hex(1):01,00)"},
        FormatCase{"StrayHighByte", sz("\xA7"), R"("Delimiter"=hex(1):a7,00)"},
        FormatCase{"OverlongUtf8", sz("\xC0\xAF"), R"("Delimiter"=hex(1):c0,af,00)"},
        FormatCase{"CutUtf8", sz("\xE2\x86"), R"("Delimiter"=hex(1):e2,86,00)"},
        // REG_SZ data that is not one text and one zero byte.
        FormatCase{"NoZeroByte", {kRegSz, "ab"}, R"("Delimiter"=hex(1):61,62)"},
        FormatCase{"NoData", {kRegSz, ""}, R"("Delimiter"=hex(1):)"},
        FormatCase{"ZeroByteInside", {kRegSz, "a\0b\0"s}, R"("Delimiter"=hex(1):61,00,62,00)"},
        FormatCase{"TwoZeroBytes", {kRegSz, "a\0\0"s}, R"("Delimiter"=hex(1):61,00,00)"},
        FormatCase{
            "ExpandSz", {kRegExpandSz, "%PATH%\0"s}, R"("Delimiter"=hex(2):25,50,41,54,48,25,00)"},
        FormatCase{"Binary", {kRegBinary, "\x01\xFF"}, R"("Delimiter"=hex:01,ff)"},
        FormatCase{"EmptyBinary", {kRegBinary, ""}, R"("Delimiter"=hex:)"},
        FormatCase{"Dword", {kRegDword, "\x07\0\0\0"s}, R"("Delimiter"=dword:00000007)"},
        FormatCase{
            "DwordHighBytes", {kRegDword, "\xEF\xBE\xAD\xDE"}, R"("Delimiter"=dword:deadbeef)"},
        FormatCase{"ShortDword", {kRegDword, "\x01"}, R"("Delimiter"=hex(4):01)"},
        FormatCase{"EmptyDword", {kRegDword, ""}, R"("Delimiter"=hex(4):)"},
        FormatCase{"LongDword", {kRegDword, "\1\2\3\4\5"}, R"("Delimiter"=hex(4):01,02,03,04,05)"},
        FormatCase{"NoneType", {kRegNone, "x"}, R"("Delimiter"=hex(0):78)"},
        FormatCase{"MultiSz", {7, "a\0b\0\0"s}, R"("Delimiter"=hex(7):61,00,62,00,00)"},
        FormatCase{"LargestType", {0xFFFFFFFF, "\0"s}, R"("Delimiter"=hex(ffffffff):00)"}),
    [](const auto &info) { return std::string(info.param.name); });

// 256 bytes at three characters each ("xx,") need about 770 characters. At 80 columns the list
// therefore spans about ten lines, and at least six of them must end in a backslash.
TEST(RegistryFileText, LongHexListIsWrappedAtEightyColumnsAndReadsBack)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    RegistryFile file;
    file.setValue(kKeyPath, "Delimiter", {kRegBinary, bytes});

    std::istringstream lines(file.text());
    int continued = 0;
    // getline strips the LF, so the size compared is the line's visible width.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        if (line.ends_with('\\'))
            ++continued;
    }
    EXPECT_GT(continued, 5);
    // The wrapped list still starts on the value's own line, directly after the key lines.
    EXPECT_TRUE(file.text().starts_with(kKeyLines + R"("Delimiter"=hex:00,01,02,)"));
    EXPECT_EQ(RegistryFile::parse(file.text()).value(kKeyPath, "Delimiter"),
              (RegistryValue{kRegBinary, bytes}));
}

TEST(RegistryFileText, ReadsWhatOtherEditorsWriteAndKeepsTheirStyle)
{
    // A byte order mark, CR LF, a comment, case that differs, a short dword,
    // upper-case and one-digit hex with blanks, a continued list, the
    // default value, and no line break at the end.
    const std::string text = "\xEF\xBB\xBFREGEDIT4\r\n"
                             "\r\n"
                             "; by hand\r\n"
                             "[hkey_local_machine\\software\\vardholm\\CELLWRIGHT]\r\n"
                             "\"delimiter\"=\"|\"\r\n"
                             "\"Flag\"=dword:7\r\n"
                             "\"Bytes\"=hex(3):0A, b ,\\\r\n"
                             "    C,0d\r\n"
                             "@=\"default\"";
    RegistryFile file = RegistryFile::parse(text);
    // "delimiter" in the file answers "Delimiter", and "Flag" answers "FLAG" below.
    EXPECT_EQ(file.value(kKeyPath, "Delimiter"), sz("|"));
    // A short dword is widened to four bytes, lowest first.
    EXPECT_EQ(file.value(kKeyPath, "FLAG"), (RegistryValue{kRegDword, "\x07\0\0\0"s}));
    // hex(3) reads as kRegBinary; blanks around a byte, upper case and one-digit bytes are all
    // taken.
    EXPECT_EQ(file.value(kKeyPath, "Bytes"), (RegistryValue{kRegBinary, "\x0A\x0B\x0C\x0D"}));
    // An empty name finds the default value written as @.
    EXPECT_EQ(file.value(kKeyPath, ""), sz("default"));
    // Nothing has been set, so the text comes back byte for byte: the mark, CR LF, the comment,
    // the original case and the missing final line end.
    EXPECT_EQ(file.text(), text);

    // A new name is appended after the last line, which first gets the file's CR LF because it had
    // no line end. A replaced value is rewritten where it stood, under the name as passed, and
    // every other line keeps its own style.
    file.setValue(kKeyPath, "DisCopyConf", {kRegDword, "\1\0\0\0"s});
    file.setValue(kKeyPath, "Delimiter", sz(";"));
    EXPECT_EQ(file.text(), "\xEF\xBB\xBFREGEDIT4\r\n"
                           "\r\n"
                           "; by hand\r\n"
                           "[hkey_local_machine\\software\\vardholm\\CELLWRIGHT]\r\n"
                           "\"Delimiter\"=\";\"\r\n"
                           "\"Flag\"=dword:7\r\n"
                           "\"Bytes\"=hex(3):0A, b ,\\\r\n"
                           "    C,0d\r\n"
                           "@=\"default\"\r\n"
                           "\"DisCopyConf\"=dword:00000001\r\n");
}

// The key appears twice and the later "Delimiter" wins on reading. After setValue the saved text
// must read as "c", so the later line cannot keep "b".
TEST(RegistryFileText, LastOfRepeatedValuesCounts)
{
    RegistryFile file = RegistryFile::parse("REGEDIT4\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n"
                                            "\"Delimiter\"=\"a\"\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n"
                                            "\"Delimiter\"=\"b\"\n");
    EXPECT_EQ(file.value(kKeyPath, "Delimiter"), sz("b"));
    file.setValue(kKeyPath, "Delimiter", sz("c"));
    EXPECT_EQ(RegistryFile::parse(file.text()).value(kKeyPath, "Delimiter"), sz("c"));
}

TEST(RegistryFileText, EmptyTextIsFileWithoutKeys)
{
    // Empty text is not a syntax error, even without the header.
    EXPECT_FALSE(RegistryFile::parse("").hasKey(kKeyPath));
}

// parse throws at the first line it cannot read, and the error carries that line's number counted
// from 1; nullopt means the whole text was read.
std::optional<int> lineNotUnderstood(std::string_view text)
{
    try {
        RegistryFile::parse(text);
    } catch (const RegistryFile::SyntaxError &error) {
        return error.line();
    }
    return std::nullopt;
}

TEST(RegistryFileText, FindsLineNotUnderstood)
{
    const std::string key = "REGEDIT4\n[K]\n";
    const struct
    {
        std::string text;
        int line;
    } cases[] = {
        {"Windows Registry Editor Version 4.00\n", 1},
        {"REGEDIT5\n", 1},
        {"\n" + key, 1},
        {"REGEDIT4\n\"Delimiter\"=\";\"\n", 2},
        {"REGEDIT4\n[K\n", 2},
        {"REGEDIT4\n[]\n", 2},
        {"REGEDIT4\n[-K]\n", 2}, // a deletion, meaningless in a store
        {key + "\"Delimiter\"=-\n", 3},
        {key + "Delimiter=;\n", 3},
        {key + "\"Delimiter\";\n", 3},
        {key + "\"Delimiter\" = \";\"\n", 3},
        {key + "\"Delimiter\"=\";\n", 3},
        {key + "\"Delimiter\"=\"\\n\"\n", 3},
        {key + "\"Delimiter\"=\";\" ;\n", 3},
        {key + "\"Delimiter\"=text\n", 3},
        {key + "\"Delimiter\"=dword:\n", 3},
        {key + "\"Delimiter\"=dword:123456789\n", 3},
        {key + "\"Delimiter\"=dword:0x1\n", 3},
        {key + "\"Delimiter\"=hex:1g\n", 3},
        {key + "\"Delimiter\"=hex:100\n", 3},
        {key + "\"Delimiter\"=hex:01,,02\n", 3},
        {key + "\"Delimiter\"=hex:01,\n", 3},
        {key + "\"Delimiter\"=hex(g):00\n", 3},
        {key + "\"Delimiter\"=hex(100000000):00\n", 3},
        {key + "\"Delimiter\"=hex(1)00\n", 3},
        {key + "\"Delimiter\"=hex:01,\\\n  02,zz\n", 4},
        {key + "\"Delimiter\"=hex:01,\\\n", 3},
        {key + "\"A\"=\"ok\"\n\n\"B\"=\"ok\"\nstray\n", 6},
    };
    // Streaming the text into the failure names the row that failed.
    for (const auto &row : cases)
        EXPECT_EQ(lineNotUnderstood(row.text), row.line) << row.text;
}

// Every line end a file may have, the last line's among them: the file
// reads back byte for byte, and what the program sets in it keeps every
// other line and reads back too.
struct LineEndCase
{
    const char *name;
    std::string lineEnd; // of every line but the last
    // May be empty, for a file whose last line has no end.
    std::string lastLineEnd;
    // The file after "Flag" was added and "Delimiter" replaced.
    std::string saved;
};

void PrintTo(const LineEndCase &row, std::ostream *out)
{
    *out << row.name;
}

class RegistryFileLineEnds : public ::testing::TestWithParam<LineEndCase>
{
};

// After the first save, the same file is parsed and saved again with Flag set to the value it
// already holds. The text must not change, so later runs leave the file as the first save did.
TEST_P(RegistryFileLineEnds, KeptAsTheFileHasThem)
{
    const LineEndCase &row = GetParam();
    // n is the file's usual line end; only the last line, "Kept", takes lastLineEnd.
    const std::string n = row.lineEnd;
    const std::string text = "REGEDIT4" + n + n + "[" + std::string(kKeyPath) + "]" + n +
                             "\"Delimiter\"=\"|\"" + n + "\"Kept\"=\"value\"" + row.lastLineEnd;

    RegistryFile file = RegistryFile::parse(text);
    EXPECT_EQ(file.value(kKeyPath, "Delimiter"), sz("|"));
    EXPECT_EQ(file.value(kKeyPath, "Kept"), sz("value"));
    EXPECT_EQ(file.text(), text);

    // Flag is new and goes after the last line. Delimiter already exists and is rewritten in its
    // own place, so every saved text ends with Kept and then Flag.
    file.setValue(kKeyPath, "Flag", {kRegDword, "\1\0\0\0"s});
    file.setValue(kKeyPath, "Delimiter", sz(";"));
    EXPECT_EQ(file.text(), row.saved);

    // Saved again as the next run saves it: the same file, still sound.
    RegistryFile again = RegistryFile::parse(file.text());
    EXPECT_EQ(again.value(kKeyPath, "Kept"), sz("value"));
    EXPECT_EQ(again.value(kKeyPath, "Flag"), (RegistryValue{kRegDword, "\1\0\0\0"s}));
    EXPECT_EQ(again.value(kKeyPath, "Delimiter"), sz(";"));
    again.setValue(kKeyPath, "Flag", {kRegDword, "\1\0\0\0"s});
    EXPECT_EQ(again.text(), row.saved);
}

// The lines up to the replaced Delimiter, all with the same end: the start that every expected
// saved text shares.
std::string keyLines(const std::string &n)
{
    return "REGEDIT4" + n + n + "[" + std::string(kKeyPath) + "]" + n + "\"Delimiter\"=\";\"" + n;
}

// Each added line takes the first line's end and the last line keeps its own. A last line without
// an end gets the first line's: in NoneLastInCrFile "Kept" had no end and gets CR, and Flag then
// ends with CR too.
INSTANTIATE_TEST_SUITE_P(
    EveryLineEnd, RegistryFileLineEnds,
    ::testing::Values(
        LineEndCase{"Lf", "\n", "\n",
                    keyLines("\n") + "\"Kept\"=\"value\"\n\"Flag\"=dword:00000001\n"},
        LineEndCase{"CrLf", "\r\n", "\r\n",
                    keyLines("\r\n") + "\"Kept\"=\"value\"\r\n\"Flag\"=dword:00000001\r\n"},
        LineEndCase{"LoneCr", "\r", "\r",
                    keyLines("\r") + "\"Kept\"=\"value\"\r\"Flag\"=dword:00000001\r"},
        // The last line's own end stays; the lines added take the first's.
        LineEndCase{"LoneCrLastInLfFile", "\n", "\r",
                    keyLines("\n") + "\"Kept\"=\"value\"\r\"Flag\"=dword:00000001\n"},
        LineEndCase{"LoneCrLastInCrLfFile", "\r\n", "\r",
                    keyLines("\r\n") + "\"Kept\"=\"value\"\r\"Flag\"=dword:00000001\r\n"},
        LineEndCase{"LfLastInCrLfFile", "\r\n", "\n",
                    keyLines("\r\n") + "\"Kept\"=\"value\"\n\"Flag\"=dword:00000001\r\n"},
        LineEndCase{"NoneLastInLfFile", "\n", "",
                    keyLines("\n") + "\"Kept\"=\"value\"\n\"Flag\"=dword:00000001\n"},
        LineEndCase{"NoneLastInCrLfFile", "\r\n", "",
                    keyLines("\r\n") + "\"Kept\"=\"value\"\r\n\"Flag\"=dword:00000001\r\n"},
        LineEndCase{"NoneLastInCrFile", "\r", "",
                    keyLines("\r") + "\"Kept\"=\"value\"\r\"Flag\"=dword:00000001\r"}),
    [](const auto &info) { return std::string(info.param.name); });

// A lone CR ends a line anywhere, and a hex list goes on over such lines.
TEST(RegistryFileText, LoneCrEndsLinesOfEveryKind)
{
    // Every line here ends with a lone CR, the continued hex line included, and the text still
    // comes back unchanged.
    const std::string text = "REGEDIT4\r\r; note\r[K]\r\"Bytes\"=hex:01,\\\r  02\r\"Kept\"=\"x\"\r";
    // read, unlike parse, does not throw: it returns what was understood and the number of the
    // first bad line, nullopt when there is none.
    const RegistryFile::Reading reading = RegistryFile::read(text);
    EXPECT_EQ(reading.firstBadLine, std::nullopt);
    EXPECT_EQ(reading.file.value("K", "Bytes"), (RegistryValue{kRegBinary, "\1\2"}));
    EXPECT_EQ(reading.file.value("K", "Kept"), sz("x"));
    EXPECT_EQ(reading.file.text(), text);
    // Counted by lone CRs, "stray" is the fourth line.
    EXPECT_EQ(lineNotUnderstood("REGEDIT4\r[K]\r\"A\"=\"b\"\rstray\r"), 4);
}

// What could be read of a damaged file: every line that is understood, in
// its place, and the number of the first that is not.
TEST(RegistryFileText, DamagedFileKeepsWhatCanBeRead)
{
    const std::string damaged = "REGEDIT4\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                "\"Kept\"=\"yes\"\n"
                                "\"Broken\"=\"no end\n"
                                "\"Blob\"=hex:01,\\\n"
                                "  zz\n"
                                "\n"
                                "[-HKEY_CURRENT_USER\\Software\\Deleted]\n"
                                "\"Orphan\"=\"of a deletion\"\n"
                                "stray text\n" +
                                std::string(kKeyLines.substr(10)) +
                                "\"DisCopyConf\"=dword:00000001\n";
    const RegistryFile::Reading reading = RegistryFile::read(damaged);
    EXPECT_EQ(reading.firstBadLine, 5);
    EXPECT_EQ(reading.file.text(), "REGEDIT4\n"
                                   "\n"
                                   "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                   "\"Kept\"=\"yes\"\n"
                                   "\n" +
                                       std::string(kKeyLines.substr(10)) +
                                       "\"DisCopyConf\"=dword:00000001\n");
    EXPECT_EQ(reading.file.value(kKeyPath, "DisCopyConf"), (RegistryValue{kRegDword, "\1\0\0\0"s}));

    const RegistryFile::Reading noHeader = RegistryFile::read("\xEF\xBB\xBF[K]\n\"A\"=\"b\"\n");
    EXPECT_EQ(noHeader.firstBadLine, 1);
    EXPECT_EQ(noHeader.file.text(), "\xEF\xBB\xBFREGEDIT4\n[K]\n\"A\"=\"b\"\n");

    // UTF-16 stays UTF-16, under the header of the files that are.
    const std::string utf16NoHeader =
        "\xFF\xFE" + utf16LeFromUtf8("[K]\r\n\"A\"=hex(1):41,00,00,00\r\n", Utf16Mapping::Wtf8);
    const RegistryFile::Reading utf16Reading = RegistryFile::read(utf16NoHeader);
    EXPECT_EQ(utf16Reading.firstBadLine, 1);
    // In a UTF-16 file hex(1) holds UTF-16 data: 41,00 and the terminator 00,00 read back as "A"
    // with one zero byte, which is what sz("A") gives.
    EXPECT_EQ(utf16Reading.file.value("K", "A"), sz("A"));
    EXPECT_EQ(utf16Reading.file.text(),
              "\xFF\xFE" + utf16LeFromUtf8("Windows Registry Editor Version 5.00\r\n[K]\r\n"
                                           "\"A\"=hex(1):41,00,00,00\r\n",
                                           Utf16Mapping::Wtf8));
}

// Wtf8 is the mapping used for a file's own text throughout these tests.
std::string utf16(std::string_view text)
{
    return utf16LeFromUtf8(text, Utf16Mapping::Wtf8);
}

// Files of Windows' registry editor, in UTF-16 with a byte-order mark as it
// writes them, or in UTF-8: read, and written back in the same form.
TEST(RegistryFileText, ReadsVersion5FilesAndKeepsTheirForm)
{
    // In a version 5 file hex(2) data is UTF-16 too, and its units read back as the UTF-8 bytes
    // "%PATH%" plus one zero byte, as checked below.
    const std::string lines = "Windows Registry Editor Version 5.00\r\n"
                              "\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\r\n"
                              "\"Delimiter\"=\"; \u00e9\"\r\n"
                              "\"Path\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\r\n"
                              "\"DisCopyConf\"=dword:00000001\r\n"
                              "\r\n";
    const struct
    {
        const char *name;
        std::string bytes;
        // Wraps a text in the same encoding and mark as bytes, so the expected saved file can be
        // written once in UTF-8.
        std::string (*encode)(std::string_view);
    } forms[] = {
        {"UTF-16 with byte-order mark", "\xFF\xFE" + utf16(lines),
         [](std::string_view text) { return "\xFF\xFE" + utf16(text); }},
        {"UTF-8", lines, [](std::string_view text) { return std::string(text); }},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + lines,
         [](std::string_view text) { return "\xEF\xBB\xBF" + std::string(text); }},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        RegistryFile file = RegistryFile::parse(form.bytes);
        EXPECT_EQ(file.value(kKeyPath, "Delimiter"), sz("; \u00e9"));
        EXPECT_EQ(file.value(kKeyPath, "Path"), (RegistryValue{kRegExpandSz, "%PATH%\0"s}));
        EXPECT_EQ(file.value(kKeyPath, "DisCopyConf"), (RegistryValue{kRegDword, "\1\0\0\0"s}));
        EXPECT_EQ(file.text(), form.bytes) << "unchanged, unchanged back";

        // Text that a "..." string cannot hold goes into hex(1) as UTF-16,
        // as the registry editor writes it; a byte that is not UTF-8 too.
        file.setValue(kKeyPath, "Delimiter", sz("a\nb\xE9"));
        file.setValue(kKeyPath, "DisCopyConf", {kRegDword, "\0\0\0\0"s});
        const std::string saved = "Windows Registry Editor Version 5.00\r\n"
                                  "\r\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\r\n"
                                  "\"Delimiter\"=hex(1):61,00,0a,00,62,00,e9,dc,00,00\r\n"
                                  "\"Path\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\r\n"
                                  "\"DisCopyConf\"=dword:00000000\r\n"
                                  "\r\n";
        EXPECT_EQ(file.text(), form.encode(saved));
        // The unit DCE9 reads back as the original single byte, so the delimiter survives
        // unchanged.
        EXPECT_EQ(RegistryFile::parse(file.text()).value(kKeyPath, "Delimiter"), sz("a\nb\xE9"));
    }
}

// mapping selects how input outside valid UTF-8 or UTF-16 is converted: EscapedBytes for a
// delimiter, Wtf8 for a file's text.
struct Utf16Case
{
    const char *name;
    std::string text;
    std::string utf16le;
    Utf16Mapping mapping;
};

void PrintTo(const Utf16Case &row, std::ostream *out)
{
    *out << row.name;
}

class Utf16Text : public ::testing::TestWithParam<Utf16Case>
{
};

// Both directions are checked, so each row is a conversion that loses nothing.
TEST_P(Utf16Text, GoesBothWaysExactly)
{
    const Utf16Case &row = GetParam();
    EXPECT_EQ(utf16LeFromUtf8(row.text, row.mapping), row.utf16le);
    EXPECT_EQ(utf8FromUtf16Le(row.utf16le, row.mapping), row.text);
}

// With EscapedBytes, each byte outside valid UTF-8 becomes the unit DC00 plus that byte: E9 gives
// DCE9, stored E9 DC, and the three bytes of an encoded surrogate give three such units. Wtf8
// instead reads those three bytes as the lone surrogate D800 and writes it back the same way. A
// four-byte sequence becomes a surrogate pair under both mappings.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Text,
    ::testing::Values(
        Utf16Case{"Ascii", "a;\t", "a\0;\0\t\0"s, Utf16Mapping::EscapedBytes},
        Utf16Case{"TwoAndThreeBytes", "\xC3\xA9\xE2\x82\xAC", "\xE9\0\xAC\x20"s,
                  Utf16Mapping::EscapedBytes},
        Utf16Case{"BeyondTheBasicPlane", "\xF0\x9F\x98\x80", "\x3D\xD8\x00\xDE"s,
                  Utf16Mapping::EscapedBytes},
        // The delimiter is any bytes: those that are not UTF-8 are kept too.
        Utf16Case{"StrayByte", "\xE9", "\xE9\xDC"s, Utf16Mapping::EscapedBytes},
        Utf16Case{"CutCharacter", "\xE2\x82;", "\xE2\xDC\x82\xDC;\0"s, Utf16Mapping::EscapedBytes},
        Utf16Case{"SurrogateBytes", "\xED\xA0\x80", "\xED\xDC\xA0\xDC\x80\xDC"s,
                  Utf16Mapping::EscapedBytes},
        // A file's text: UTF-16 that has an unpaired surrogate is kept.
        Utf16Case{"UnpairedSurrogateInAFile", "a\xED\xA0\x80", "a\0\x00\xD8"s, Utf16Mapping::Wtf8},
        Utf16Case{"PairInAFile", "\xF0\x9F\x98\x80", "\x3D\xD8\x00\xDE"s, Utf16Mapping::Wtf8}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace cellwright::settings
