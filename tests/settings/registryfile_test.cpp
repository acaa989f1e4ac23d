// The REGEDIT4 text of the settings file: every type and every data written
// in a form that reads back byte for byte, files of other tools read, and
// lines that are not understood found by number.

#include "settings/registryfile.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace cellwright::settings {
namespace {

using namespace std::string_literals;

constexpr std::string_view kKeyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright";
const std::string kKeyLines = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n";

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

void PrintTo(const FormatCase &row, std::ostream *out)
{
    *out << row.name;
}

class RegistryFileFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(RegistryFileFormat, WritesValueInItsFormAndReadsItBack)
{
    const FormatCase &row = GetParam();
    RegistryFile file;
    file.setValue(kKeyPath, "Delimiter", row.value);
    EXPECT_EQ(file.text(), kKeyLines + row.line + "\n\n");
    EXPECT_EQ(RegistryFile::parse(file.text()).value(kKeyPath, "Delimiter"), row.value);
}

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

TEST(RegistryFileText, LongHexListIsWrappedAtEightyColumnsAndReadsBack)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    RegistryFile file;
    file.setValue(kKeyPath, "Delimiter", {kRegBinary, bytes});

    std::istringstream lines(file.text());
    int continued = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        if (line.ends_with('\\'))
            ++continued;
    }
    EXPECT_GT(continued, 5);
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
    EXPECT_EQ(file.value(kKeyPath, "Delimiter"), sz("|"));
    EXPECT_EQ(file.value(kKeyPath, "FLAG"), (RegistryValue{kRegDword, "\x07\0\0\0"s}));
    EXPECT_EQ(file.value(kKeyPath, "Bytes"), (RegistryValue{kRegBinary, "\x0A\x0B\x0C\x0D"}));
    EXPECT_EQ(file.value(kKeyPath, ""), sz("default"));
    EXPECT_EQ(file.text(), text);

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
    EXPECT_FALSE(RegistryFile::parse("").hasKey(kKeyPath));
}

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
        {"Windows Registry Editor Version 5.00\n", 1},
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
    for (const auto &row : cases)
        EXPECT_EQ(lineNotUnderstood(row.text), row.line) << row.text;
}

} // namespace
} // namespace cellwright::settings
