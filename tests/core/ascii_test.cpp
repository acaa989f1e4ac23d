/*
 * Tests the ASCII-only case helpers. A parameter table checks equalNoCase in both argument orders,
 * including neighbours of the letter ranges and bytes above 0x7F. Prefix checks cover
 * startsWithNoCase with a prefix longer than the text and with an empty prefix. A sweep over all
 * 256 byte values checks isLetter, toLower and toUpper.
 */
#include "core/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace cellwright;

struct NoCaseCase
{
    std::string_view a;
    std::string_view b;
    bool equal;
};

class AsciiEqualNoCase : public testing::TestWithParam<NoCaseCase>
{
};

TEST_P(AsciiEqualNoCase, FoldsAsciiLettersOnly)
{
    const NoCaseCase &c = GetParam();
    EXPECT_EQ(ascii::equalNoCase(c.a, c.b), c.equal);
    // Both orders, so that a result depending on which side is longer or folded shows up.
    EXPECT_EQ(ascii::equalNoCase(c.b, c.a), c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AsciiEqualNoCase,
    testing::Values(NoCaseCase{"", "", true}, NoCaseCase{"Charset", "cHARSET", true},
                    NoCaseCase{"HKEY_Current_User", "hkey_current_user", true},
                    NoCaseCase{"abc", "abcd", false},
                    // '@' and '`' sit just before 'A' and 'a', '[' and '{' just after 'Z' and 'z'.
                    NoCaseCase{"@[", "`{", false},
                    // Bytes above ASCII are compared as they are, never folded.
                    NoCaseCase{"\xC9", "\xE9", false}, NoCaseCase{"\xC9t\xE9", "\xC9T\xE9", true}));

TEST(Ascii, StartsWithNoCase)
{
    EXPECT_TRUE(ascii::startsWithNoCase("DWORD:00000001", "dword:"));
    EXPECT_TRUE(ascii::startsWithNoCase("hex(7):", "HEX("));
    EXPECT_FALSE(ascii::startsWithNoCase("hex", "hex:"));
    EXPECT_TRUE(ascii::startsWithNoCase("anything", ""));
}

TEST(Ascii, LettersAndCase)
{
    // All 256 values, so bytes above 0x7F, negative where char is signed, must come back
    // unchanged.
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        EXPECT_EQ(ascii::isLetter(c), upper || lower) << i;
        // 32 is the distance from 'A' to 'a' in ASCII.
        EXPECT_EQ(ascii::toLower(c), upper ? static_cast<char>(c + 32) : c) << i;
        EXPECT_EQ(ascii::toUpper(c), lower ? static_cast<char>(c - 32) : c) << i;
    }
}

} // namespace
