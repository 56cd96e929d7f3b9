#include "extern/qvapp/Src/qvtext.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

TEST(QvText, SplitPathCutsAtTheLastSeparatorOfEitherKind)
{
    const struct
    {
        const char *pszPath, *pszDir, *pszFile;
    } aCase[] = {
        {"C:\\Games/Quillmarch\\save.sav", "C:\\Games/Quillmarch", "save.sav"},
        {"a/b\\c/d", "a/b\\c", "d"},
        {"bare.txt", "", "bare.txt"},
        {"folder/", "folder", ""},
    };
    for (const auto &c : aCase) {
        std::string dir = "x";
        std::string file = "y";
        SplitPath(c.pszPath, &dir, &file);
        EXPECT_EQ(dir, c.pszDir);
        EXPECT_EQ(file, c.pszFile);
    }
    std::string path = "dir/name";
    SplitPath(path, nullptr, &path);
    EXPECT_EQ(path, "name");
    path = "name";
    SplitPath(path, nullptr, &path);
    EXPECT_EQ(path, "name");
}

TEST(QvText, ReplaceAllIsLeftToRightWithoutOverlap)
{
    EXPECT_EQ(ReplaceAll("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
    EXPECT_EQ(WStringReplaceAll(u"User user", u"user", u"X"), u"User X");
    EXPECT_EQ(WReplaceAllNoCase(u"User user USER", u"user", u"X"), u"X X X");
    EXPECT_EQ(WReplaceAllNoCase(u"\u00e9t\u00e9", u"\u00c9", u"e"), u"\u00e9t\u00e9"); // ASCII only
}

TEST(QvText, ConversionsRoundTripAndKeepTheTerminatorWhenAsked)
{
    const std::u16string wide = u"Gr\u00fc\u00dfe \U0001F600";
    const std::string narrow = WideToMultiByte(wide.data(), int(wide.size()), kcpDefault);
    EXPECT_EQ(narrow, "Gr\xc3\xbc\xc3\x9f"
                      "e \xf0\x9f\x98\x80");
    EXPECT_EQ(MultiByteToWide(narrow.data(), int(narrow.size())), wide);
    const std::string withZero = WideToMultiByte(u"ab", -1, kcpUtf8);
    EXPECT_EQ(withZero, std::string("ab\0", 3));
    EXPECT_EQ(WideToMultiByte(u"", 0, kcpUtf8), "");
    const char16_t lone[] = {0xD800, 0};
    EXPECT_EQ(WideToMultiByte(lone, 1, kcpUtf8), "");
}

} // namespace
