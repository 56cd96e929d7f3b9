#include "ne/core/bidi.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr char16_t kwchHebrewFirst = 0x05D0;
constexpr char16_t kwchRle = 0x202B;
constexpr char16_t kwchLre = 0x202A;
constexpr char16_t kwchPdf = 0x202C;
constexpr char16_t kwchRlo = 0x202E;

// Test lines are written in ASCII: capitals stand for Hebrew letters (R).
std::u16string Line(const char *psz)
{
    std::u16string wstr;
    for (const char *pch = psz; *pch; ++pch)
        wstr.push_back((*pch >= 'A' && *pch <= 'Z') ? char16_t(kwchHebrewFirst + (*pch - 'A'))
                                                    : char16_t(*pch));
    return wstr;
}

std::string Ascii(const std::u16string &wstr)
{
    std::string str;
    for (char16_t wch : wstr) {
        if (wch >= kwchHebrewFirst && wch < kwchHebrewFirst + 26)
            str.push_back(char('A' + (wch - kwchHebrewFirst)));
        else
            str.push_back(wch < 0x80 ? char(wch) : '?');
    }
    return str;
}

struct SReordered
{
    bool fChanged;
    std::u16string wstrOut;  // logical order
    std::vector<int> vimap;  // visual position -> logical index
    std::u16string wstrSeen; // what the screen shows, left to right
};

SReordered Reorder(int dir, const std::u16string &wstrIn)
{
    SReordered r;
    r.wstrOut.assign(wstrIn.size(), u'\0');
    r.vimap.assign(wstrIn.size(), -1);
    r.fChanged = FBidiReorder(dir, int(wstrIn.size()), wstrIn.data(), r.wstrOut.data(), r.vimap.data());
    for (int ilog : r.vimap)
        r.wstrSeen.push_back(ilog >= 0 ? r.wstrOut[size_t(ilog)] : u'#');
    return r;
}

} // namespace

TEST(Bidi, ClassTableFollowsUnicode62WithTheEngineExceptions)
{
    struct SCase
    {
        char16_t wch;
        int bidik;
    };
    const SCase aCase[] = {
        {u'a', BIDIK_L},
        {0x05D0, BIDIK_R},
        {0x0627, BIDIK_AL},
        {u'7', BIDIK_EN},
        {u'+', BIDIK_ES},
        {u'$', BIDIK_ET},
        {0x0663, BIDIK_AN},
        {u',', BIDIK_CS},
        {0x0301, BIDIK_NSM},
        {0x200B, BIDIK_BN},
        {u'\n', BIDIK_B},
        {u'\t', BIDIK_S},
        {u' ', BIDIK_WS},
        {u'!', BIDIK_ON},
        {kwchLre, BIDIK_LRE},
        {0x202D, BIDIK_LRO},
        {kwchRle, BIDIK_RLE},
        {kwchRlo, BIDIK_RLO},
        {kwchPdf, BIDIK_PDF},
        {0x200F, BIDIK_R},
        // Assigned after 6.2, or changed since: as 6.2 had them.
        {0x2066, BIDIK_L},
        {0x2069, BIDIK_L},
        {0x061C, BIDIK_L},
        {0x180E, BIDIK_WS},
        // Unassigned code points are L, without block defaults.
        {0x0378, BIDIK_L},
        {0x05FF, BIDIK_L},
        {0xD800, BIDIK_L},
        {0xE000, BIDIK_L},
        // The UI font's icons, and the two non-characters.
        {0xF000, BIDIK_ON},
        {0xF8FF, BIDIK_ON},
        {0xFFFE, BIDIK_None},
        {0xFFFF, BIDIK_None},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(BidiClassOf(c.wch), c.bidik) << std::hex << int(c.wch);
}

TEST(Bidi, StrongRtlCharacters)
{
    for (char16_t wch : {char16_t(0x05D0), char16_t(0x0627), kwchRle, kwchRlo})
        EXPECT_TRUE(FIsStrongRtlChar(wch)) << std::hex << int(wch);
    for (char16_t wch : {u'a', u'1', char16_t(0x0663), kwchLre, kwchPdf, u' '})
        EXPECT_FALSE(FIsStrongRtlChar(wch)) << std::hex << int(wch);
}

// Mixed lines and what the screen shows of them, left to right.
TEST(Bidi, ReordersMixedLines)
{
    struct SCase
    {
        int dir;
        const char *pszIn;
        const char *pszSeen;
    };
    const SCase aCase[] = {
        {kBidiDirRtl, "ABC", "CBA"},
        {kBidiDirRtl, "ABC def", "def CBA"},
        {kBidiDirRtl, "abc DEF", "FED abc"},
        {kBidiDirRtl, "abc 123", "abc 123"},
        {kBidiDirRtl, "ABC 123", "123 CBA"},
        {kBidiDirRtl, "ABC 12.5%", "12.5% CBA"},
        {kBidiDirRtl, "A(b)C", "C(b)A"},
        {kBidiDirRtl, "A <b> C", "C <b> A"},
        {kBidiDirRtl, "AB, cd ef. GH", "HG .cd ef ,BA"},
        {kBidiDirRtl, "ABC  ", "  CBA"},
        {0, "abc DEF ghi", "abc FED ghi"},
        {0, "DEF 123", "123 FED"},
        {0, "a 1-2 B", "a 1-2 B"},
        {0, "ab \tCD  ", "ab \tDC  "},
    };
    for (const SCase &c : aCase) {
        const SReordered r = Reorder(c.dir, Line(c.pszIn));
        EXPECT_EQ(Ascii(r.wstrSeen), c.pszSeen) << c.pszIn;
    }
}

// Brackets sit at level 1 around a letter at level 2: mirrored in the text,
// so that in visual order they read as written.
TEST(Bidi, MirrorsBracketsAtOddLevels)
{
    const SReordered r = Reorder(kBidiDirRtl, u"(a)");
    EXPECT_TRUE(r.fChanged);
    EXPECT_EQ(Ascii(r.wstrOut), ")a(");
    EXPECT_EQ(r.vimap, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(Ascii(r.wstrSeen), "(a)");

    // The icon pairs of the UI font and a pair from the table.
    const SReordered rIcon = Reorder(kBidiDirRtl, u"\uF001\u00AB\uF25C");
    EXPECT_EQ(rIcon.wstrOut, u"\uF002\u00BB\uF25B");
}

TEST(Bidi, LeftToRightTextIsLeftAlone)
{
    const SReordered r = Reorder(0, u"plain text");
    EXPECT_FALSE(r.fChanged);
    EXPECT_EQ(r.wstrOut, u"plain text");
    EXPECT_EQ(r.vimap, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    const SReordered rBn = Reorder(kBidiDirRtl, u"\u200B\u200B\u200B");
    EXPECT_FALSE(rBn.fChanged);
    EXPECT_EQ(rBn.vimap, (std::vector<int>{0, 1, 2}));

    char16_t wch = u'x';
    int i = 7;
    EXPECT_FALSE(FBidiReorder(kBidiDirRtl, 0, &wch, &wch, &i));
    EXPECT_EQ(i, 7);
}

// An override forces its letters right to left; the formatting characters
// stay where they are and never start or end a reversed stretch.
TEST(Bidi, OverrideReversesItsLetters)
{
    const std::u16string wstr = u"a\u202Ebc\u202Cd";
    const SReordered r = Reorder(0, wstr);
    EXPECT_TRUE(r.fChanged);
    EXPECT_EQ(r.vimap, (std::vector<int>{0, 1, 3, 2, 4, 5}));

    // A left-to-right embedding in a right-to-left line, holding a
    // right-to-left word; '?' marks the formatting characters.
    const SReordered rEmbed = Reorder(kBidiDirRtl, Line("AB ") + kwchLre + Line("cd EF") + kwchPdf);
    EXPECT_EQ(Ascii(rEmbed.wstrSeen), "cd FE? BA?");
}

TEST(Bidi, EmbeddingDepthStopsAt61)
{
    // Alternating embeddings climb one level each: 1, 2, ..., 60.
    std::u16string wstr;
    for (int level = 1; level <= 60; ++level)
        wstr.push_back((level & 1) ? kwchRle : kwchLre);
    std::u16string wstrUp = wstr + kwchLre + u'x';                      // opens 62
    std::u16string wstrCap = wstr + kwchRle + kwchRle + kwchPdf + u'x'; // 61, nothing, back to 60

    for (const auto &[pwstr, levelX] : {std::pair{&wstrUp, 62}, std::pair{&wstrCap, 60}}) {
        const int c = int(pwstr->size());
        std::vector<int> vbidik(static_cast<size_t>(c)), vlevel(static_cast<size_t>(c));
        const uint32_t grf = BidiResolveExplicit(0, c, pwstr->data(), vbidik.data(), vlevel.data());
        EXPECT_EQ(vlevel[size_t(c - 1)], levelX);
        EXPECT_EQ(vbidik[size_t(c - 1)], BIDIK_L);
        EXPECT_EQ(vbidik[0], BIDIK_BN);
        EXPECT_TRUE(grf & GrfBidik(BIDIK_RLE));
        EXPECT_FALSE(grf & GrfBidik(BIDIK_BN));
    }
}

// The weak rules turn Arabic-context numbers into Arabic numbers, which stay
// left to right inside the right-to-left line.
TEST(Bidi, NumbersAfterArabicLettersAreArabicNumbers)
{
    const std::u16string wstr = u"\u0628 12";
    const int c = int(wstr.size());
    std::vector<int> vbidik(static_cast<size_t>(c)), vlevel(static_cast<size_t>(c));
    BidiResolveExplicit(kBidiDirRtl, c, wstr.data(), vbidik.data(), vlevel.data());
    BidiResolveRuns(kBidiDirRtl, c, vlevel.data(), vbidik.data());
    EXPECT_EQ(vbidik, (std::vector<int>{BIDIK_R, BIDIK_R, BIDIK_AN, BIDIK_AN}));

    const SReordered r = Reorder(kBidiDirRtl, wstr);
    EXPECT_EQ(r.vimap, (std::vector<int>{2, 3, 1, 0}));
    EXPECT_EQ(r.wstrOut[0], char16_t(0xFE8F)); // the lone beh, shaped isolated
}

// Level runs: leading BN belongs to no run; BN never ends a run; sor and eor
// come from the higher of the neighbouring levels.
TEST(Bidi, LevelRunsAndTheirEdges)
{
    const int alevel[] = {0, 0, 1, 1, 1, 0, 2};
    int abidik[] = {BIDIK_BN, BIDIK_L, BIDIK_R, BIDIK_BN, BIDIK_R, BIDIK_BN, BIDIK_L};
    SBidiLevelRun run;
    ASSERT_TRUE(run.First(0, 7, alevel, abidik));
    EXPECT_EQ(run.m_iFirst, 1);
    EXPECT_EQ(run.m_iLast, 1);
    EXPECT_EQ(run.m_sor, BIDIK_L);
    EXPECT_EQ(run.m_eor, BIDIK_R);
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.m_iFirst, 2);
    EXPECT_EQ(run.m_iLast, 5); // the BN at level 0 stays with the run
    EXPECT_EQ(run.m_sor, BIDIK_R);
    EXPECT_EQ(run.m_eor, BIDIK_L); // max(1, 2) is even
    EXPECT_EQ(run.m_grfbidik, GrfBidik(BIDIK_R) | GrfBidik(BIDIK_BN));
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.m_iFirst, 6);
    EXPECT_EQ(run.m_eor, BIDIK_L);
    EXPECT_FALSE(run.Next());
}
