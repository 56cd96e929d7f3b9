#include "ne/core/allocstack.h"
#include "ne/core/strlist.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Opens a scratch frame for the test body; the list must die inside it.
class Split : public testing::Test
{
protected:
    void SetUp() override { PAllocStack()->PushMark(); }
    void TearDown() override { PAllocStack()->PopMark(); }

    static std::vector<std::string> VstrSplit(const char *psz, const char *pszSep, int cSplitMax)
    {
        CScratchStrList list;
        StrSplit(psz, pszSep, &list, cSplitMax);
        std::vector<std::string> vstr;
        for (int i = 0; i < list.C(); ++i)
            vstr.push_back(list[i].Psz());
        return vstr;
    }
};

} // namespace

TEST_F(Split, Table)
{
    using V = std::vector<std::string>;
    struct SCase
    {
        const char *psz;
        const char *pszSep;
        int cSplitMax;
        V vstr;
    };
    const SCase aCase[] = {
        {"a:b:c", ":", -1, V{"a", "b", "c"}},
        {"a:b:c", ":", 1, V{"a", "b:c"}},
        {"a:b:c", ":", 0, V{"a:b:c"}},
        {":a", ":", -1, V{"", "a"}},
        {"a:b:", ":", -1, V{"a", "b", ""}},
        {"", ":", -1, V{""}},
        {nullptr, ":", -1, V{""}},
        {"a::b", "::", -1, V{"a", "b"}},
        // An empty separator cannot split: the whole text is one piece.
        {"abc", "", -1, V{"abc"}},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(VstrSplit(c.psz, c.pszSep, c.cSplitMax), c.vstr) << (c.psz ? c.psz : "(null)");
}

TEST_F(Split, ListHoldsAndReleasesOneReferencePerPiece)
{
    CStr str("piece");
    {
        CScratchStrList list;
        for (int i = 0; i < 20; ++i)
            list.Append(str);
        EXPECT_EQ(list.C(), 20);
        EXPECT_EQ(str.CRef(), 21);
        // Splitting into a filled list clears it first.
        StrSplit("x,y", ",", &list, -1);
        EXPECT_EQ(list.C(), 2);
        EXPECT_EQ(str.CRef(), 1);
        list.Append(str);
        EXPECT_EQ(str.CRef(), 2);
    }
    EXPECT_EQ(str.CRef(), 1);
}

TEST_F(Split, ListOutsideItsFrameDropsItsPiecesInsteadOfLeaking)
{
    CStr str("piece");
    CScratchStrList list;
    list.Append(str);
    while (list.C() < 8)
        list.Append(str);
    EXPECT_EQ(str.CRef(), 9);
    PAllocStack()->PushMark();
    list.Append(str); // full, and its frame is no longer innermost
    EXPECT_EQ(list.C(), 0);
    EXPECT_EQ(str.CRef(), 1);
    PAllocStack()->PopMark();
}
