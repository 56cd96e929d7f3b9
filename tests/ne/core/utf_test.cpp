#include "ne/core/utf.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::u16string Utf16Of(const std::string &str)
{
    const uint64_t cwch = Utf16FromUtf8(str.size(), str.data(), 0, nullptr);
    std::u16string wstr(cwch + 1, u'\xAAAA');
    EXPECT_EQ(Utf16FromUtf8(str.size(), str.data(), wstr.size(), wstr.data()), cwch);
    EXPECT_EQ(wstr[cwch], 0) << "terminated";
    wstr.resize(cwch);
    return wstr;
}

std::string Utf8Of(const std::u16string &wstr)
{
    const uint64_t cb = Utf8FromUtf16(wstr.size(), wstr.data(), 0, nullptr);
    std::string str(cb + 1, '\xAA');
    EXPECT_EQ(Utf8FromUtf16(wstr.size(), wstr.data(), str.size(), str.data()), cb);
    EXPECT_EQ(str[cb], 0) << "terminated";
    str.resize(cb);
    return str;
}

struct SUtfCase
{
    const char *pszName;
    std::string strUtf8;
    std::u16string wstrUtf16;
};

} // namespace

TEST(Utf, WellFormedTextConvertsBothWays)
{
    const SUtfCase aCase[] = {
        {"empty", "", u""},
        {"ascii and euro", "A\xE2\x82\xAC", u"\x0041\x20AC"},
        {"two-byte", "\xC3\xA9t\xC3\xA9", u"\x00E9t\x00E9"},
        {"surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"last code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"last bmp", "\xEF\xBF\xBF", u"\xFFFF"},
    };
    for (const SUtfCase &c : aCase) {
        EXPECT_EQ(Utf16Of(c.strUtf8), c.wstrUtf16) << c.pszName;
        EXPECT_EQ(Utf8Of(c.wstrUtf16), c.strUtf8) << c.pszName;
    }
}

TEST(Utf, MalformedUtf8BecomesReplacementOrFails)
{
    const SUtfCase aCase[] = {
        // An encoded surrogate is not passed through.
        {"encoded surrogate",
         "a\xED\xA0\x80"
         "b",
         u"a\xFFFD"
         "b"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", u"\xFFFD"},
        // A cut sequence fails the whole text.
        {"cut three-byte", "ok\xE2\x82", u""},
        {"lone lead at end", "\xC3", u""},
        {"cut six-byte", "\xFC\x80\x80", u""},
    };
    for (const SUtfCase &c : aCase)
        EXPECT_EQ(Utf16Of(c.strUtf8), c.wstrUtf16) << c.pszName;
}

TEST(Utf, CutSequenceNeverReadsPastItsLength)
{
    // The length ends inside the sequence; the bytes beyond it must not be used.
    const char ach[] = {'a', '\xE2', '\x82', '\xAC'};
    char16_t awch[8] = {u'x', u'x'};
    EXPECT_EQ(Utf16FromUtf8(2, ach, 8, awch), 0u);
    EXPECT_EQ(awch[0], 0);
    EXPECT_EQ(Utf16FromUtf8(2, ach, 0, nullptr), 0u);
}

TEST(Utf, Utf16SurrogateEdges)
{
    // A high surrogate as the last unit fails; unpaired ones elsewhere are
    // written as themselves.
    EXPECT_EQ(Utf8Of(u"ab\xD83D"), "");
    EXPECT_EQ(Utf8Of(u"a\xDC00"
                     "b"),
              "a\xED\xB0\x80"
              "b");
    EXPECT_EQ(Utf8Of(u"\xD83D"
                     "x"),
              "\xED\xA0\xBDx");

    char ach[8] = {'x'};
    const char16_t awch[] = {u'a', 0xD83D};
    EXPECT_EQ(Utf8FromUtf16(2, awch, sizeof(ach), ach), 0u);
    EXPECT_EQ(ach[0], 0);
}

TEST(Utf, NulTerminatedInputStopsAtTheTerminator)
{
    char16_t awch[8];
    EXPECT_EQ(Utf16FromUtf8(kcchUtfNulTerminated, "abc", 8, awch), 3u);
    EXPECT_EQ(std::u16string(awch), u"abc");
    // The cut sequence ends at the terminator, not at whatever follows it.
    EXPECT_EQ(Utf16FromUtf8(kcchUtfNulTerminated, "a\xE2\0\x82\xAC", 8, awch), 0u);

    char ach[8];
    EXPECT_EQ(Utf8FromUtf16(kcchUtfNulTerminated, u"h\x00E9", 8, ach), 3u);
    EXPECT_STREQ(ach, "h\xC3\xA9");
    EXPECT_EQ(Utf16FromUtf8(kcchUtfNulTerminated, nullptr, 8, awch), 0u);
    EXPECT_EQ(awch[0], 0);
}

TEST(Utf, OutputCapacityKeepsRoomForTheTerminatorAndWholeCharacters)
{
    char16_t awch[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(Utf16FromUtf8(4, "abcd", 3, awch), 2u);
    EXPECT_EQ(awch[0], u'a');
    EXPECT_EQ(awch[1], u'b');
    EXPECT_EQ(awch[2], 0);
    EXPECT_EQ(awch[3], u'x') << "nothing written past the capacity";

    // A surrogate pair is never split: with room for 2 units plus the
    // terminator only 'a' fits.
    EXPECT_EQ(Utf16FromUtf8(5, "a\xF0\x9F\x98\x80", 3, awch), 1u);
    EXPECT_EQ(awch[1], 0);

    // Neither is a multi-byte UTF-8 character.
    char ach[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Utf8FromUtf16(2, u"a\x20AC", 4, ach), 1u);
    EXPECT_EQ(ach[1], 0);
    EXPECT_EQ(ach[2], 'x');

    // A zero capacity writes nothing at all.
    EXPECT_EQ(Utf16FromUtf8(4, "abcd", 0, awch), 0u);
    EXPECT_EQ(awch[0], u'a');
}

TEST(Utf, DecodeUtf8CharTable)
{
    struct SCase
    {
        const char *psz;
        int cbExpected;
        char16_t wchExpected;
    };
    const SCase aCase[] = {
        {"", 0, 0},
        {"A", 1, u'A'},
        {"\xC3\xA9", 2, 0x00E9},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xED\xA0\x80", -1, 0xFFFD},     // encoded surrogate
        {"\xF4\x90\x80\x80", -1, 0xFFFD}, // past U+10FFFF
        {"\xF0\x9F\x98\x80", 1, 0xF0},    // needs two units: the lead byte alone
        {"\xE2\x82", 1, 0xE2},            // cut by the terminator
        {"\x80", 1, 0x80},                // stray continuation byte
    };
    for (const SCase &c : aCase) {
        char16_t wch = 0x1234;
        EXPECT_EQ(DecodeUtf8Char(c.psz, &wch), c.cbExpected) << c.psz;
        EXPECT_EQ(wch, c.wchExpected) << c.psz;
    }
    EXPECT_EQ(DecodeUtf8Char(nullptr, nullptr), 0);
}

TEST(Utf, ValidUtf8Table)
{
    struct SCase
    {
        std::string str;
        bool fValid;
    };
    const SCase aCase[] = {
        {"", true},
        {"plain", true},
        {"\xE2\x82\xAC", true},
        {"\x80", false},
        {"\x9F", false},
        {"\xA0", true}, // counts as a one-byte character
        {"\xC3\x28", false},
        {"\xE2\x82", false}, // trailing byte missing
        {"\xF0\x9F\x98\x80", true},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(FValidUtf8(c.str.size(), c.str.data()), c.fValid) << testing::PrintToString(c.str);
    EXPECT_TRUE(FValidUtf8(kcchUtfNulTerminated, "caf\xC3\xA9"));
    EXPECT_FALSE(FValidUtf8(kcchUtfNulTerminated, "caf\xC3"));
}
