#include "ne/anim/animation.h"
#include "ne/anim/animdatareftable.h"
#include "ne/character/stepdata.h"
#include "ne/gadget/gadgetdata.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/loadhooks.h"
#include "ne/world/objectdirectory.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

// A directory of three animation definitions (one with a negative hash) and a solid-object
// definition that is not an animation.
struct SRefTableFixture : ::testing::Test
{
    SRefTableFixture()
    {
        const uint64_t ahash[3] = {0x30, 0x8000000000000001ull, 0x10};
        for (int i = 0; i < 3; ++i) {
            m_aanim[i].m_cid = kcidAnimationData;
            m_aanim[i].m_nameid = ahash[i];
            m_apslot[i] = &m_aanim[i];
        }
        m_other.m_cid = kcidSoData;
        m_apslot[3] = &m_other;
        for (int i = 0; i < 4; ++i)
            m_aentry[i] = {int64_t(i), &m_apslot[i]};
        m_dir.m_aentry = m_aentry;
        m_dir.m_c = 4;
    }
    ~SRefTableFixture() override { CAnimDataRefTableMap::Clear(); }

    SAnimationData m_aanim[3];
    SSoData m_other;
    SLoadable *m_apslot[4];
    SObjectDirectoryEntry m_aentry[4];
    CObjectDirectory m_dir;
};

TEST_F(SRefTableFixture, TableSortsTheDirectorysAnimationsBySignedHash)
{
    SStepData data;
    data.m_pdirDefinitions = &m_dir;
    SAnimDataRefTable *ptable = CAnimDataRefTableMap::PGetOrBuild(&data);
    ASSERT_NE(ptable, nullptr);
    ASSERT_EQ(ptable->m_aitem.size(), 3u);
    EXPECT_EQ(ptable->m_cBitIndex, 2);
    EXPECT_EQ(ptable->FindIndex(0x8000000000000001ull), 0);
    EXPECT_EQ(ptable->FindIndex(0x10), 1);
    EXPECT_EQ(ptable->PFind(0x30), &m_aanim[0]);
    EXPECT_EQ(ptable->FindIndex(0x20), -1);
    EXPECT_EQ(ptable->PFind(0x20), nullptr);
    EXPECT_EQ(CAnimDataRefTableMap::PGetOrBuild(&data), ptable) << "built once per definition";

    SStepData dataEmpty;
    SAnimDataRefTable *ptableEmpty = CAnimDataRefTableMap::PGetOrBuild(&dataEmpty);
    ASSERT_NE(ptableEmpty, nullptr);
    EXPECT_EQ(ptableEmpty->m_aitem.size(), 0u);
    EXPECT_EQ(ptableEmpty->m_cBitIndex, 0);
    EXPECT_EQ(ptableEmpty->FindIndex(0x30), -1);
}

// Characters' and gadgets' definitions drop their table when they unload; the other
// definition's table stays.
TEST_F(SRefTableFixture, UnloadingACharacterOrGadgetDefinitionDropsItsTable)
{
    for (int32_t cid : {kcidStepData, kcidStepSwapData, kcidGadgetData, 725, 726}) {
        SCOPED_TRACE(cid);
        auto *pdata = static_cast<SSoData *>(PvCreateClassInstance(cid, nullptr));
        auto *pdataOther = static_cast<SSoData *>(PvCreateClassInstance(cid, nullptr));
        pdata->m_pdirDefinitions = pdataOther->m_pdirDefinitions = &m_dir;
        CAnimDataRefTableMap::PGetOrBuild(pdata);
        CAnimDataRefTableMap::PGetOrBuild(pdataOther);
        ASSERT_EQ(CAnimDataRefTableMap::C(), 2);
        pdata->m_iSlot = 5;

        RunHook(pdata, kslotDeactivate);
        EXPECT_EQ(CAnimDataRefTableMap::C(), 1);
        EXPECT_EQ(pdata->m_iSlot, -1) << "the definition's own reset runs too";
        RunHook(pdataOther, kslotDeactivate);
        EXPECT_EQ(CAnimDataRefTableMap::C(), 0);
        RunHook(pdataOther, kslotDeactivate); // nothing left to drop
        g_aclassrec[cid].m_pfnDestroy(pdata);
        g_aclassrec[cid].m_pfnDestroy(pdataOther);
    }
}

} // namespace
