#include "ne/core/str.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mimalloc.h>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SBlockSearch
{
    const void *pv;
    bool fFound;
};

bool FVisitBlock(const mi_heap_t *, const mi_heap_area_t *, void *pvBlock, size_t cbBlock, void *pvArg)
{
    auto *psearch = static_cast<SBlockSearch *>(pvArg);
    const auto *pb = static_cast<const unsigned char *>(pvBlock);
    if (pb && psearch->pv >= pb && psearch->pv < pb + cbBlock)
        psearch->fFound = true;
    return !psearch->fFound;
}

// True while the default heap holds pv in an allocated block.
bool FBlockLive(const void *pv)
{
    SBlockSearch search = {pv, false};
    mi_heap_visit_blocks(mi_heap_get_default(), true, FVisitBlock, &search);
    return search.fFound;
}

} // namespace

TEST(Str, LiteralIsStaticAndNeverCounted)
{
    static constexpr SStrLitT s_lit{"hero"};
    {
        CStr str(s_lit);
        EXPECT_EQ(str.Psz(), s_lit.ach) << "no copy of the text";
        CStr strCopy = str;
        CStr strOther;
        strOther.InitStatic(s_lit);
        strOther = strCopy;
        EXPECT_EQ(strCopy.CRef(), 0);
    }
    EXPECT_EQ(s_lit.hdr.cRef, 0);

    CStr strUdl("abc"_lit);
    EXPECT_STREQ(strUdl.Psz(), "abc");
    EXPECT_EQ(strUdl.CRef(), 0);
}

TEST(Str, EmptyAndNullTextShareTheStaticEmptyString)
{
    const CStr aStr[] = {CStr(), CStr(nullptr), CStr(""), CStr("abc", 0)};
    for (const CStr &str : aStr) {
        EXPECT_EQ(str.Psz(), CStr().Psz());
        EXPECT_EQ(str.CRef(), 0);
        EXPECT_TRUE(str.FEmpty());
    }
}

TEST(Str, CopiesShareAndTheLastReleaseFrees)
{
    const void *pvBlock;
    {
        CStr str("shared text");
        pvBlock = str.Psz();
        ASSERT_TRUE(FBlockLive(pvBlock));
        EXPECT_EQ(str.CRef(), 1);
        {
            CStr strCopy(str);
            CStr strAssigned;
            strAssigned = str;
            EXPECT_EQ(strCopy.Psz(), str.Psz());
            EXPECT_EQ(str.CRef(), 3);
        }
        EXPECT_EQ(str.CRef(), 1);
        EXPECT_TRUE(FBlockLive(pvBlock));

        str = str; // self-assignment keeps the block
        EXPECT_EQ(str.CRef(), 1);
        EXPECT_STREQ(str.Psz(), "shared text");
    }
    EXPECT_FALSE(FBlockLive(pvBlock));
}

TEST(Str, ConstructionTakesAtMostTheMaximum)
{
    struct SCase
    {
        uint64_t cchMax;
        const char *pszExpected;
    };
    const SCase aCase[] = {{3, "abc"}, {10, "abcdef"}, {0, ""}, {kcchStrAll, "abcdef"}, {6, "abcdef"}};
    for (const SCase &c : aCase)
        EXPECT_STREQ(CStr("abcdef", c.cchMax).Psz(), c.pszExpected) << c.cchMax;

    // The maximum bounds the read: no terminator is needed within it.
    const char achNoNul[3] = {'x', 'y', 'z'};
    EXPECT_STREQ(CStr(achNoNul, 2).Psz(), "xy");
}

TEST(Str, EditingLeavesOtherHoldersTheirText)
{
    CStr str("base");
    CStr strOld = str;
    str.AppendSz("+more");
    EXPECT_STREQ(str.Psz(), "base+more");
    EXPECT_STREQ(strOld.Psz(), "base");
    EXPECT_EQ(strOld.CRef(), 1);

    str.AppendSz(nullptr);
    str.AppendSz("");
    EXPECT_STREQ(str.Psz(), "base+more");

    // Appending or assigning a string's own text.
    str.AppendSz(str.Psz());
    EXPECT_STREQ(str.Psz(), "base+morebase+more");
    str.AssignSz(str.Psz() + 4);
    EXPECT_STREQ(str.Psz(), "+morebase+more");
    str.AssignSz(nullptr);
    EXPECT_EQ(str.CRef(), 0);
}

TEST(Str, MakeUniqueCopiesOnlyWhenShared)
{
    CStr str("text");
    const char *pchBefore = str.Psz();
    EXPECT_EQ(str.PchMakeUnique(), pchBefore) << "count 1 is written in place";

    CStr strOther = str;
    char *pch = str.PchMakeUnique();
    EXPECT_NE(pch, pchBefore);
    pch[0] = 'n';
    EXPECT_STREQ(str.Psz(), "next");
    EXPECT_STREQ(strOther.Psz(), "text");
    EXPECT_EQ(strOther.CRef(), 1);

    // A literal is never written.
    CStr strLit("lit"_lit);
    strLit.PchMakeUnique()[0] = 'b';
    EXPECT_STREQ(strLit.Psz(), "bit");
    EXPECT_STREQ(CStr("lit"_lit).Psz(), "lit");
}

TEST(Str, ZeroedAndLowerAndWideConstructors)
{
    CStr strZero = CStr::CStrZeroed(5);
    EXPECT_EQ(strZero.CRef(), 1);
    EXPECT_EQ(strZero.Cch(), 0);
    EXPECT_STREQ(CStr::CStrLower("MiXed-\xC4Z").Psz(), "mixed-\xC4z");

    EXPECT_STREQ(CStr::CStrFromWide(u"h\x00E9\xD83D\xDE00").Psz(), "h\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_STREQ(CStr::CStrFromWide(u"abcdef", 3).Psz(), "abc");
    EXPECT_EQ(CStr::CStrFromWide(nullptr).CRef(), 0);
    EXPECT_EQ(CStr::CStrFromWide(u"abc", 0).CRef(), 0);
    EXPECT_TRUE(CStr::CStrFromWide(u"ab\xD83D").FEmpty()) << "a text ending in a high surrogate fails";
}

TEST(Str, ReplaceRange)
{
    struct SCase
    {
        int ichStart;
        int ichEnd;
        const char *pszRepl;
        bool fResult;
        const char *pszExpected;
    };
    const SCase aCase[] = {
        {1, 3, "XYZ", true, "aXYZde"},
        {0, 0, "<", true, "<abcde"},
        {5, 5, ">", true, "abcde>"},
        {0, 5, "", true, ""},
        {2, 2, "", false, "abcde"},
        // Ranges outside the text are refused rather than read past the block.
        {-1, 2, "x", false, "abcde"},
        {3, 2, "x", false, "abcde"},
        {4, 9, "x", false, "abcde"},
    };
    for (const SCase &c : aCase) {
        CStr str("abcde");
        EXPECT_EQ(str.ReplaceRange(c.ichStart, c.ichEnd, CStr(c.pszRepl)), c.fResult) << c.ichStart;
        EXPECT_STREQ(str.Psz(), c.pszExpected) << c.ichStart;
    }
}

TEST(Str, ReplaceAllOccurrences)
{
    struct SCase
    {
        const char *psz;
        const char *pszPattern;
        const char *pszRepl;
        const char *pszExpected;
    };
    const SCase aCase[] = {
        {"a.b.c", ".", "::", "a::b::c"}, {"aa", "a", "aa", "aaaa"}, // the inserted text is not searched again
        {"xxx", "xx", "y", "yx"},        {"abc", "c", "", "ab"},
        {"abc", "", "z", "abc"}, // an empty pattern changes nothing
        {"abc", "q", "z", "abc"},
    };
    for (const SCase &c : aCase) {
        CStr str(c.psz);
        StrReplaceCStr(&str, CStr(c.pszPattern), CStr(c.pszRepl));
        EXPECT_STREQ(str.Psz(), c.pszExpected) << c.psz << " / " << c.pszPattern;
    }
    CStr strSelf("abab");
    StrReplaceCStr(&strSelf, strSelf, CStr("x"));
    EXPECT_STREQ(strSelf.Psz(), "x");
}

TEST(Str, SubstringIsClampedToTheText)
{
    struct SCase
    {
        int ichBegin;
        int ichEnd;
        const char *pszExpected;
    };
    const SCase aCase[] = {{1, 3, "bc"},  {0, 5, "abcde"}, {3, 3, ""}, {4, 2, ""},
                           {-2, 2, "ab"}, {3, 99, "de"},   {7, 9, ""}};
    const CStr str("abcde");
    for (const SCase &c : aCase) {
        CStr strSub;
        str.CStrSub(&strSub, c.ichBegin, c.ichEnd);
        EXPECT_STREQ(strSub.Psz(), c.pszExpected) << c.ichBegin << ".." << c.ichEnd;
    }
}

TEST(Str, ToLowerSharesWhenNothingChanges)
{
    CStr str("abc");
    CStr strOut;
    CStr::ToLower(&strOut, str);
    EXPECT_EQ(strOut.Psz(), str.Psz());

    CStr strMixed("aBc");
    CStr::ToLower(&strOut, strMixed);
    EXPECT_NE(strOut.Psz(), strMixed.Psz());
    EXPECT_STREQ(strOut.Psz(), "abc");
    EXPECT_STREQ(strMixed.Psz(), "aBc");
}

TEST(Str, IndexOfTable)
{
    const CStr str("abcabc");
    struct SCase
    {
        const char *pszPattern;
        int ichFrom;
        int ich;
    };
    const SCase aCase[] = {{"bc", 0, 1},  {"bc", 2, 4}, {"bc", 5, -1}, {"x", 0, -1},
                           {"a", -1, -1}, {"a", 6, -1}, {"", 3, 3}};
    for (const SCase &c : aCase)
        EXPECT_EQ(str.IndexOf(c.pszPattern, c.ichFrom), c.ich) << c.pszPattern << " from " << c.ichFrom;
    EXPECT_EQ(CStr().IndexOf("", 0), -1);
}

TEST(Str, CaseInsensitivePrefixSuffixAndCompare)
{
    EXPECT_TRUE(FStartsWithNoCase("Save.DAT", "save"));
    EXPECT_FALSE(FStartsWithNoCase("sa", "save"));
    EXPECT_TRUE(FStartsWithNoCase("x", ""));
    EXPECT_TRUE(FEndsWithNoCase("Save.DAT", ".dat"));
    EXPECT_FALSE(FEndsWithNoCase("at", ".dat"));
    EXPECT_TRUE(FEndsWithNoCase(".DAT", ".dat"));
    EXPECT_FALSE(FEndsWithNoCase(nullptr, ".dat"));

    std::vector<CStr> vstr = {CStr("beta"), CStr("Alpha"), CStr("GAMMA"), CStr("alpha")};
    std::stable_sort(vstr.begin(), vstr.end(),
                     [](const CStr &a, const CStr &b) { return CompareCStrNoCase(&a, &b) < 0; });
    EXPECT_STREQ(vstr[0].Psz(), "Alpha");
    EXPECT_STREQ(vstr[1].Psz(), "alpha");
    EXPECT_STREQ(vstr[2].Psz(), "beta");
    EXPECT_STREQ(vstr[3].Psz(), "GAMMA");

    EXPECT_EQ(CompareCStr(CStr("a"), CStr("b")), -1);
    EXPECT_EQ(CompareCStr(CStr("b"), CStr("a")), 1);
    EXPECT_EQ(CompareCStr(CStr("ab"), CStr("ab"_lit)), 0);
    EXPECT_EQ(CompareCStr(CStr("\xC4"), CStr("a")), 1) << "bytes compare unsigned";
    EXPECT_EQ(CompareCStr(CStr("a"), CStr("A")), 1) << "case matters";
}

TEST(Str, TrimTable)
{
    struct SCase
    {
        const char *psz;
        const char *pszSet;
        int cMax;
        const char *pszExpected;
    };
    const SCase aCase[] = {
        {"  ab  ", " ", 0, "ab"}, {"  ab  ", " ", 1, " ab "}, {"    ", " ", 0, ""}, {"xyabyx", "xy", 0, "ab"},
        {"ab", "", 0, "ab"},      {"ab", nullptr, 0, "ab"},   {"", " ", 0, ""},
    };
    for (const SCase &c : aCase) {
        CStr str("junk");
        StrTrimChars(&str, c.psz, c.pszSet, c.cMax);
        EXPECT_STREQ(str.Psz(), c.pszExpected) << "'" << c.psz << "' max " << c.cMax;
    }
    CStr str("junk");
    StrTrimChars(&str, nullptr, " ", 0);
    EXPECT_TRUE(str.FEmpty());

    const char *psz = "ab  ";
    EXPECT_EQ(PchTrimEnd(psz, " ", 0), psz + 2);
    EXPECT_EQ(PchTrimEnd(psz, " ", 1), psz + 3);
    EXPECT_EQ(PchTrimEnd(nullptr, " ", 0), nullptr);
}

TEST(Str, CopyBoundedAlwaysTerminatesWithinTheSize)
{
    struct SCase
    {
        const char *psz;
        int cb;
        const char *pszExpected; // null: the buffer stays untouched
    };
    const SCase aCase[] = {{"abcdef", 4, "abc"}, {"ab", 8, "ab"},      {"abc", 1, ""},
                           {"abc", 0, nullptr},  {"abc", -3, nullptr}, {nullptr, 4, ""}};
    for (const SCase &c : aCase) {
        char ach[8] = {'#', '#', '#', '#', '#', '#', '#', 0};
        StrCopyBounded(c.psz, c.cb, ach);
        EXPECT_STREQ(ach, c.pszExpected ? c.pszExpected : "#######") << c.cb;
        if (c.cb > 0 && c.cb < 7) {
            EXPECT_EQ(ach[c.cb], '#') << "nothing written past the size";
        }
    }
}

TEST(Str, FormatGrowsPastTheLocalBuffer)
{
    CStr str;
    CStr::Format(&str, "%s-%d", "id", 42);
    EXPECT_STREQ(str.Psz(), "id-42");
    EXPECT_EQ(str.CRef(), 1);

    for (int cch : {511, 512, 1023, 1024, 5000}) {
        CStr::Format(&str, "%s%0*d", "x", cch - 1, 7);
        ASSERT_EQ(str.Cch(), cch);
        EXPECT_EQ(str.Psz()[0], 'x');
        EXPECT_EQ(str.Psz()[cch - 1], '7');
    }

    // The output may be one of the arguments.
    CStr strSelf("self");
    CStr::Format(&strSelf, "<%s>", strSelf.Psz());
    EXPECT_STREQ(strSelf.Psz(), "<self>");

    CStr::Format(&str, "%s", "");
    EXPECT_EQ(str.CRef(), 0);
}

TEST(Str, FormatErrorGivesTheEmptyString)
{
    // In the C locale a wide character outside ASCII cannot be converted.
    CStr str("before");
    const wchar_t awch[] = {0x20AC, 0};
    CStr::Format(&str, "%ls", awch);
    EXPECT_TRUE(str.FEmpty());
}

TEST(Str, ConcatAndJoin)
{
    CStr strA("ab");
    CStr strOut;
    StrConcat(&strOut, strA, CStr("cd"));
    EXPECT_STREQ(strOut.Psz(), "abcd");
    StrConcat(&strA, CStr("<"), strA);
    EXPECT_STREQ(strA.Psz(), "<ab");

    const char *apsz[] = {"x", nullptr, "y"};
    StrJoin(&strOut, ",", 3, apsz);
    EXPECT_STREQ(strOut.Psz(), "x,,y");
    StrJoin(&strOut, nullptr, 3, apsz);
    EXPECT_STREQ(strOut.Psz(), "xy");
    StrJoin(&strOut, ",", 1, apsz);
    EXPECT_STREQ(strOut.Psz(), "x");
    StrJoin(&strOut, ",", 0, apsz);
    EXPECT_TRUE(strOut.FEmpty());

    const CStr astr[] = {CStr("one"), CStr(), CStr("three")};
    StrJoinCStr(&strOut, " / ", 3, astr);
    EXPECT_STREQ(strOut.Psz(), "one /  / three");
    StrJoinCStr(&strOut, ",", 1, astr);
    EXPECT_EQ(strOut.Psz(), astr[0].Psz()) << "a single handle is shared";
}

TEST(WStr, ConvertsFromUtf8AndCounts)
{
    CWStr wstr("h\xC3\xA9");
    EXPECT_EQ(std::u16string(wstr.Pwch()), u"h\x00E9");
    EXPECT_EQ(wstr.Cwch(), 2);
    EXPECT_EQ(wstr.CRef(), 1);
    {
        CWStr wstrCopy = wstr;
        EXPECT_EQ(wstrCopy.Pwch(), wstr.Pwch());
        EXPECT_EQ(wstr.CRef(), 2);
    }
    EXPECT_EQ(wstr.CRef(), 1);

    CWStr wstrLit(u"wide"_lit);
    EXPECT_EQ(wstrLit.CRef(), 0);
    wstr = wstrLit;
    EXPECT_EQ(std::u16string(wstr.Pwch()), u"wide");

    EXPECT_EQ(CWStr::CWStrFromCStr(CStr("\xF0\x9F\x98\x80")).Cwch(), 2);
    EXPECT_EQ(CWStr(nullptr).CRef(), 0);
    EXPECT_EQ(CWStr("cut\xE2\x82").CRef(), 0) << "a text that does not convert gives the empty string";
}

TEST(Str, CountsStayExactAcrossThreads)
{
    constexpr int kcThread = 4;
    constexpr int kcIter = 20000;
    CStr str("shared between threads");
    std::vector<std::thread> vthread;
    for (int iThread = 0; iThread < kcThread; ++iThread) {
        vthread.emplace_back([&str] {
            for (int i = 0; i < kcIter; ++i) {
                CStr strCopy(str);
                CStr strOther;
                strOther = strCopy;
            }
        });
    }
    for (std::thread &thread : vthread)
        thread.join();
    EXPECT_EQ(str.CRef(), 1);
}
