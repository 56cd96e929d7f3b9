#include "ne/core/hashname.h"
#include "ne/core/str.h"
#include "ne/ui/gametext.h"
#include "ne/ui/tbdbdata.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Registers the given blocks for one test and unregisters them at its end.
class CLoadedBlocks
{
public:
    CLoadedBlocks(std::initializer_list<STbdbData *> aptbdb) : m_aptbdb(aptbdb)
    {
        for (STbdbData *ptbdb : m_aptbdb)
            STbdbData::OnLoad(ptbdb);
    }
    ~CLoadedBlocks()
    {
        for (STbdbData *ptbdb : m_aptbdb)
            STbdbData::OnUnload(ptbdb);
    }

private:
    std::vector<STbdbData *> m_aptbdb;
};

template <int N> STbdbData TbdbOf(const STextEntry (&atext)[N])
{
    STbdbData tbdb;
    tbdb.m_atext = atext;
    tbdb.m_ctext = N;
    return tbdb;
}

std::string StrGameText(uint64_t id)
{
    CStr str("stale");
    return GetGameText(&str, id, nullptr, 0)->Psz();
}

} // namespace

TEST(GameText, NoLoadedBlockGivesTheEmptyText)
{
    EXPECT_EQ(StrGameText(uint64_t(HashName("u_launcher_play"))), "");
}

TEST(GameText, FindsIdsInSignedOrder)
{
    // Ids with the top bit set sort first.
    const STextEntry atext[] = {
        {0x8000000000000000ull, "lowest"},
        {0xfffffffffffffff0ull, "negative"},
        {0, "zero"},
        {0x17, "middle"},
        {0x7fffffffffffffffull, "highest"},
    };
    STbdbData tbdb = TbdbOf(atext);
    CLoadedBlocks blocks{&tbdb};

    struct SCase
    {
        uint64_t id;
        const char *pszText;
    };
    const SCase aCase[] = {
        {0x8000000000000000ull, "lowest"},
        {0xfffffffffffffff0ull, "negative"},
        {0, "zero"},
        {0x17, "middle"},
        {0x7fffffffffffffffull, "highest"},
        {0x16, ""},
        {0xfffffffffffffff1ull, ""},
        {0x8000000000000001ull, ""},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(StrGameText(c.id), c.pszText) << std::hex << c.id;
}

TEST(GameText, NoneIdIsNeverLookedUp)
{
    const STextEntry atext[] = {{kTextIdNone, "none"}};
    STbdbData tbdb = TbdbOf(atext);
    CLoadedBlocks blocks{&tbdb};
    EXPECT_EQ(StrGameText(kTextIdNone), "");
    EXPECT_EQ(PFindTextEntry(kTextIdNone), nullptr);
}

TEST(GameText, EarlierBlockShadowsLaterUntilItUnloads)
{
    const STextEntry atextA[] = {{5, "first"}};
    const STextEntry atextB[] = {{5, "second"}, {6, "only second"}};
    STbdbData tbdbA = TbdbOf(atextA);
    STbdbData tbdbB = TbdbOf(atextB);
    CLoadedBlocks blocks{&tbdbA, &tbdbB};
    EXPECT_EQ(StrGameText(5), "first");
    EXPECT_EQ(StrGameText(6), "only second");

    STbdbData::OnUnload(&tbdbA);
    EXPECT_EQ(StrGameText(5), "second");
    ASSERT_EQ(g_apTbdbData.C(), 1);
    EXPECT_EQ(g_apTbdbData[0], &tbdbB);
}

TEST(GameText, UnloadKeepsTheOrderOfTheOtherBlocks)
{
    const STextEntry atextA[] = {{1, "a"}};
    const STextEntry atextB[] = {{1, "b"}};
    const STextEntry atextC[] = {{1, "c"}};
    STbdbData tbdbA = TbdbOf(atextA);
    STbdbData tbdbB = TbdbOf(atextB);
    STbdbData tbdbC = TbdbOf(atextC);
    STbdbData tbdbUnknown;
    CLoadedBlocks blocks{&tbdbA, &tbdbB, &tbdbC};

    STbdbData::OnUnload(&tbdbUnknown);
    STbdbData::OnUnload(nullptr);
    STbdbData::OnLoad(nullptr);
    ASSERT_EQ(g_apTbdbData.C(), 3);

    STbdbData::OnUnload(&tbdbB);
    ASSERT_EQ(g_apTbdbData.C(), 2);
    EXPECT_EQ(g_apTbdbData[0], &tbdbA);
    EXPECT_EQ(g_apTbdbData[1], &tbdbC);
    EXPECT_EQ(StrGameText(1), "a");
}

TEST(GameText, BlockWithoutTextsIsSkipped)
{
    STbdbData tbdbEmpty;
    const STextEntry atext[] = {{9, "nine"}};
    STbdbData tbdb = TbdbOf(atext);
    CLoadedBlocks blocks{&tbdbEmpty, &tbdb};
    EXPECT_EQ(StrGameText(9), "nine");
}
