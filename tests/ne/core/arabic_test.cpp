#include "ne/core/arabic.h"
#include "ne/core/bidi.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::u16string Shaped(std::u16string wstr)
{
    if (!wstr.empty())
        ShapeArabicRun(wstr.data(), wstr.data() + wstr.size() - 1);
    return wstr;
}

std::string Hex(const std::u16string &wstr)
{
    std::string str;
    char ach[8];
    for (char16_t wch : wstr) {
        std::snprintf(ach, sizeof(ach), "%04X ", unsigned(wch));
        str += ach;
    }
    return str;
}

struct SShapeCase
{
    const char *pszWhat;
    std::u16string wstrIn;
    std::u16string wstrShaped;
};

template <size_t N> void ExpectShaped(const SShapeCase (&acase)[N])
{
    for (const SShapeCase &c : acase)
        EXPECT_EQ(Hex(Shaped(c.wstrIn)), Hex(c.wstrShaped)) << c.pszWhat;
}

} // namespace

// Words whose letters take each of the four forms.
TEST(Arabic, ShapesWordsByJoiningContext)
{
    const SShapeCase aCase[] = {
        {"kaf teh beh: initial, medial, final", u"\u0643\u062A\u0628", u"\uFEDB\uFE98\uFE90"},
        {"beh alef beh: alef ends the join", u"\u0628\u0627\u0628", u"\uFE91\uFE8E\uFE8F"},
        {"dal beh: dal joins only before it", u"\u062F\u0628", u"\uFEA9\uFE8F"},
        {"a lone letter", u"\u0645", u"\uFEE1"},
        {"hamza joins neither side", u"\u0628\u0621\u0628", u"\uFE8F\uFE80\uFE8F"},
        {"a space breaks the join", u"\u0628 \u0628", u"\uFE8F \uFE8F"},
        {"tatweel joins on both sides", u"\u0628\u0640\u0628", u"\uFE91\u0640\uFE90"},
        {"zero width joiner", u"\u200D\u0628", u"\u200D\uFE90"},
        {"marks are passed over", u"\u0643\u064E\u062A\u0650\u0628", u"\uFEDB\u064E\uFE98\u0650\uFE90"},
        {"Persian letters", u"\u067E\u06CC", u"\uFB58\uFBFD"},
    };
    ExpectShaped(aCase);
}

// Lam before alef becomes one ligature; the lam's place keeps U+FEFF.
TEST(Arabic, LamAlefLigature)
{
    const SShapeCase aCase[] = {
        {"lam alef", u"\u0644\u0627", u"\uFEFF\uFEFB"},
        {"after a joining letter", u"\u0628\u0644\u0627", u"\uFE91\uFEFF\uFEFC"},
        {"salaam", u"\u0633\u0644\u0627\u0645", u"\uFEB3\uFEFF\uFEFC\uFEE1"},
        {"a haraka between", u"\u0644\u064E\u0627", u"\uFEFF\u064E\uFEFB"},
        {"alef with hamza above", u"\u0644\u0623", u"\uFEFF\uFEF7"},
        {"alef with madda after a letter", u"\u0628\u0644\u0622", u"\uFE91\uFEFF\uFEF6"},
        {"a letter after the ligature starts afresh", u"\u0644\u0627\u0628", u"\uFEFF\uFEFB\uFE8F"},
        {"lam and a non-alef", u"\u0644\u0628", u"\uFEDF\uFE90"},
    };
    ExpectShaped(aCase);
}

// Reordering shapes the right-to-left runs only.
TEST(Arabic, ReorderShapesOddRunsOnly)
{
    const std::u16string wstr = u"\u0643\u062A\u0628 abc";
    std::u16string wstrOut(wstr.size(), u'\0');
    std::vector<int> vimap(wstr.size());
    ASSERT_TRUE(FBidiReorder(kBidiDirRtl, int(wstr.size()), wstr.data(), wstrOut.data(), vimap.data()));
    EXPECT_EQ(Hex(wstrOut), Hex(u"\uFEDB\uFE98\uFE90 abc"));
}
