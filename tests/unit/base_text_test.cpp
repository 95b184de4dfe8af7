// The text helpers below every room: UTF-8 and UTF-16, ASCII case, decimal numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/ascii_case.h"
#include "base/decimal.h"
#include "base/utf.h"

namespace lumaret {
namespace {

// Holds the text helpers to tables of literal input and expected output, so a changed rule shows
// up as one failing row. Well-formed text is converted both ways; malformed text goes one way,
// because a replacement character does not tell what it replaced. Later tests fix which letters
// case folding touches, how names are ordered and which strings count as a decimal number. The
// tests share no state and need no order.
TEST(Utf8Test, ConversionsRoundTripAndReplaceBadInput) {
    struct Case {
        std::u16string utf16;
        std::string utf8;
    } const cases[] = {
        {u"", ""},
        {u"Photo Viewer", "Photo Viewer"},
        {u"Gr\u00f6\u00dfe \u20ac", "Gr\303\266\303\237e \342\202\254"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(FromUtf8(c.utf8), c.utf16);
    }
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xef\xbf\xbdx");  // unpaired surrogate
    EXPECT_EQ(FromUtf8("a\377z"), u"a\ufffdz");
    EXPECT_EQ(FromUtf8("\xc0\xaf"), u"\ufffd\ufffd");  // overlong
    EXPECT_EQ(FromUtf8("\xe2\x82"), u"\ufffd\ufffd");  // cut short
}

TEST(Utf8Test, CodePointsAtTheEdgesOfEachLengthRoundTrip) {
    // The values stand on each side of a change: 0x7F is the last one-byte form and 0x80 the first
    // of two bytes; 0xD7FF and 0xE000 enclose the surrogates. 0xFFFD is the replacement character
    // itself and must pass as ordinary text.
    const char32_t edges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    for (const char32_t cp : edges) {
        std::u16string utf16;
        if (cp < 0x10000) {
            utf16.push_back(static_cast<char16_t>(cp));
        } else {
            // The 20 bits left after taking off 0x10000 are split in halves: 0x10FFFF leaves
            // 0xFFFFF, so the upper ten give 0xDBFF and the lower ten 0xDFFF.
            utf16.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        const std::string utf8 = ToUtf8(utf16);
        const std::size_t expectedLength = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        EXPECT_EQ(utf8.size(), expectedLength) << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_EQ(FromUtf8(utf8), utf16) << std::hex << static_cast<std::uint32_t>(cp);
    }
    EXPECT_EQ(ToUtf8(u"\U0010FFFF"), "\xf4\x8f\xbf\xbf");
    EXPECT_EQ(FromUtf8(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));  // a zero byte is text
}

// Bytes that form no sequence are replaced one by one, and decoding resumes at the next byte. In
// E2 28 A1 the 28 is no continuation, so E2 is replaced, the bracket is kept and A1 then stands
// alone. ED A0 80 would spell 0xD800 and F4 90 80 80 would spell 0x110000, both outside what UTF-8
// may carry.
TEST(Utf8Test, EachByteOfAMalformedSequenceBecomesOneReplacement) {
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    } const cases[] = {
        {"stray continuation byte", "a\x80z", u"a\ufffdz"},
        {"four-byte sequence cut short at the end", "\xf0\x9f\x98", u"\ufffd\ufffd\ufffd"},
        {"sequence broken by an ASCII byte", "\xe2\x28\xa1", u"\ufffd(\ufffd"},
        {"surrogate written as UTF-8", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"overlong three-byte zero", "\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},
        {"five-byte lead", "\xf8\x88\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd\ufffd"},
        {"lead byte 0xFF then good text", "\xff\xc3\xa9", u"\ufffd\u00e9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8(c.utf8), c.utf16) << c.what;
}

// In the last row D800 has no low half after it and is replaced alone, while D83D DE00 still join
// into U+1F600; a converter that dropped the unit after a bad one would lose that character.
TEST(Utf8Test, UnpairedSurrogatesBecomeOneReplacementEach) {
    struct Case {
        const char* what;
        std::u16string utf16;
        std::string utf8;
    } const cases[] = {
        {"lone low surrogate", std::u16string(1, char16_t{0xDC00}), "\xef\xbf\xbd"},
        {"high surrogate at the end", u"a" + std::u16string(1, char16_t{0xDBFF}), "a\xef\xbf\xbd"},
        {"pair in the wrong order", std::u16string{char16_t{0xDC00}, char16_t{0xD800}}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"two high surrogates then a low one", std::u16string{char16_t{0xD800}, char16_t{0xD83D}, char16_t{0xDE00}},
         "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.what;
        EXPECT_FALSE(IsWellFormedUtf16(c.utf16)) << c.what;
    }
    EXPECT_TRUE(IsWellFormedUtf16(u""));
    // A U+FFFD already in the text is a valid character, so it does not count as damage.
    EXPECT_TRUE(IsWellFormedUtf16(u"a\U0001F4F7b\uFFFD"));
}

TEST(AsciiCaseTest, OnlyAsciiLettersAreFolded) {
    // The characters beside A-Z and a-z, Latin-1 capitals, the dotted capital I and a full-width A stay as they are.
    EXPECT_EQ(AsciiLower(u"@AZ[`az{"), u"@az[`az{");
    EXPECT_EQ(AsciiLower(u"\u00c0\u00c9\u0130\uff21 JPEG"), u"\u00c0\u00c9\u0130\uff21 jpeg");
    EXPECT_EQ(AsciiLower(u""), u"");

    struct EndCase {
        std::u16string text;
        std::u16string suffix;
        bool ends;
    } const ends[] = {
        {u"Photo.JPG", u".jpg", true}, {u"photo.jpg", u".JPG", true},         {u"jpg", u".jpg", false},
        {u"x.jpg", u"", true},         {u"\u00c9.jpg", u"\u00e9.jpg", false}, {u"x.jpgx", u".jpg", false},
    };
    for (const EndCase& c : ends)
        EXPECT_EQ(EndsWithIgnoringAsciiCase(c.text, c.suffix), c.ends) << ToUtf8(c.text) << " / " << ToUtf8(c.suffix);
}

// Folded text decides first, which puts apple before Banana although B (0x42) is below a (0x61). A
// tie falls back to code units, so names differing in case keep a fixed order, and equal names
// compare false, as sorting requires.
TEST(AsciiCaseTest, OrderFoldsAsciiCaseAndStaysStrict) {
    struct Case {
        std::u16string a;
        std::u16string b;
        bool less;
    } const cases[] = {
        {u"apple", u"Banana", true},
        {u"Banana", u"apple", false},
        {u"a", u"ab", true},
        {u"B", u"b", true},  // names that differ only in case: by their code units
        {u"b", u"B", false},
        {u"same", u"same", false},
        {u"\u00e0b", u"\u00c0c", false},  // U+00E0 and U+00C0 are not folded: U+00C0 comes first
        {u"\u00c0c", u"\u00e0b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LessIgnoringAsciiCase(c.a, c.b), c.less) << ToUtf8(c.a) << " < " << ToUtf8(c.b);
}

// The limit is inclusive and bounds the value, not the length: 25 zeros pass with a limit of 0.
// 18446744073709551616 is one past the 64-bit maximum and would wrap to 0 if the sum went
// unchecked.
TEST(DecimalTest, ParsesOnlyDigitsUpToTheLimitWithoutOverflow) {
    constexpr std::uint64_t kMost = UINT64_MAX;
    struct Case {
        std::u16string text;
        std::uint64_t most;
        std::optional<std::uint64_t> value;
    } const cases[] = {
        {u"", kMost, std::nullopt},
        {u"0", kMost, 0},
        {u"007", 999, 7},
        {u"+1", kMost, std::nullopt},
        {u"-1", kMost, std::nullopt},
        {u" 1", kMost, std::nullopt},
        {u"1 ", kMost, std::nullopt},
        {u"\u0661", kMost, std::nullopt},  // an Arabic-Indic digit one
        {u"\uff11", kMost, std::nullopt},  // a full-width digit one
        {u"18446744073709551615", kMost, UINT64_MAX},
        {u"18446744073709551616", kMost, std::nullopt},
        {u"99999999999999999999999999", kMost, std::nullopt},
        {u"2147483647", 2147483647, 2147483647},
        {u"2147483648", 2147483647, std::nullopt},
        {u"0000000000000000000000000", 0, 0},
        {u"1", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimal(c.text, c.most), c.value) << ToUtf8(c.text) << " at most " << c.most;
}

TEST(DecimalTest, WritesDigitsOfEveryWholeNumberType) {
    EXPECT_EQ(DecimalText(0), u"0");
    EXPECT_EQ(DecimalText(-42), u"-42");
    // The magnitude of this value is one more than INT64_MAX, so negating it as a signed number
    // would overflow.
    EXPECT_EQ(DecimalText(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(DecimalText(UINT64_MAX), u"18446744073709551615");
    EXPECT_EQ(DecimalText(std::size_t{1234}), u"1234");
}

}  // namespace
}  // namespace lumaret
