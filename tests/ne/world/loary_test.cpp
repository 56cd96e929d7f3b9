#include "ne/object/xodata.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"
#include "ne/world/loary.h"
#include "tests/support/worldobjects.h"

namespace {

// An array owned by a node of the fixture's set, whose set objects are the
// given ones by index.
struct SLoAryFixture : SProxyWorldFixture
{
    CLoAry *PAry(std::vector<CLo *> aploSet, std::vector<int32_t> aiLink)
    {
        for (CLo *plo : aploSet)
            m_pspawnset->m_aplo.Append(plo);
        m_aiLink = std::move(aiLink);
        auto *pdata = static_cast<SLoAryData *>(PvCreateClassInstance(kcidLoAryData, nullptr));
        pdata->SetLinks(m_aiLink.data(), int32_t(m_aiLink.size()));
        SLoData::AddRef(pdata);
        m_apdata.push_back(pdata);
        CLo *plo = PLoSpawnComplete(pdata, PNode(90, nullptr), nullptr, nullptr);
        m_aploTop.push_back(plo);
        EXPECT_EQ(plo->ClassId(), kcidLoAry);
        return static_cast<CLoAry *>(plo);
    }

    CLo *PElement(uint64_t nameid) { return PSpawn(kcidXoData, nameid); }

    std::vector<int32_t> m_aiLink;
};

CLo *PListElement(const CSpliceList *plist, int i)
{
    return *static_cast<CLo **>(plist->PvAt(i));
}

} // namespace

TEST_F(SLoAryFixture, LinkNumbersFillSlotsInOrderWithNullsKeepingTheirPlace)
{
    std::vector<CLo *> aplo;
    for (int i = 0; i < 6; ++i)
        aplo.push_back(PElement(100 + i));
    // 9 lies outside the link table and reads null too.
    CLoAry *pary = PAry(aplo, {3, -1, 5, 9});
    ASSERT_EQ(pary->Count(), 4);
    EXPECT_EQ(pary->PAt(0), aplo[3]);
    EXPECT_EQ(pary->PAt(1), nullptr);
    EXPECT_EQ(pary->PAt(2), aplo[5]);
    EXPECT_EQ(pary->PAt(3), nullptr);
    EXPECT_TRUE(pary->FContains(aplo[5]));
    EXPECT_FALSE(pary->FContains(aplo[0]));
    EXPECT_TRUE(pary->FContains(nullptr));

    const CSpliceList *plist = PLoAryList(pary);
    ASSERT_NE(plist, nullptr);
    ASSERT_EQ(plist->count, 4);
    EXPECT_EQ(PListElement(plist, 0), aplo[3]);
    EXPECT_EQ(PListElement(plist, 1), nullptr);

    CLo *aploOut[8] = {};
    EXPECT_EQ(pary->CopyOut(2, aploOut), 2);
    EXPECT_EQ(aploOut[0], aplo[3]);
    EXPECT_EQ(aploOut[2], nullptr);
    EXPECT_EQ(pary->CopyOut(8, aploOut), 4);
}

TEST_F(SLoAryFixture, DestroyedElementReadsNullThroughTheArrayAndItsList)
{
    CLo *ploA = PElement(200);
    CLo *ploB = PElement(201);
    CLoAry *pary = PAry({ploA, ploB}, {0, 1});
    EXPECT_FALSE(pary->FContains(nullptr));
    // Destroyed as a top object: the fixture must not destroy it again.
    std::erase(m_aploTop, ploA);
    CLo::Destroy(ploA);
    EXPECT_EQ(pary->Count(), 2);
    EXPECT_EQ(pary->PAt(0), nullptr);
    EXPECT_EQ(PListElement(PLoAryList(pary), 0), nullptr);
    EXPECT_EQ(pary->PAt(1), ploB);
    EXPECT_TRUE(pary->FContains(nullptr));
}

TEST_F(SLoAryFixture, AllOfClassLooksAtLiveElementsOnly)
{
    CLo *plo = PElement(300); // a transform object, below the world object class
    CLoAry *pary = PAry({plo}, {0, -1});
    EXPECT_TRUE(pary->FAllOfClass(kcidXo));
    EXPECT_TRUE(pary->FAllOfClass(2));
    EXPECT_FALSE(pary->FAllOfClass(kcidLoAry));
    EXPECT_FALSE(pary->FAllOfClass(kcidSo));

    CLoAry *paryEmpty = PAry({}, {-1});
    EXPECT_TRUE(paryEmpty->FAllOfClass(kcidLoAry));
}

TEST_F(SLoAryFixture, RemovingTheArrayHandsItsTaskSpanToItsLiveElements)
{
    CLo *plo = PElement(400);
    CLoAry *pary = PAry({plo}, {0, -1});
    pary->SetTaskSpan(6, 7);
    pary->RequestRemove();
    EXPECT_TRUE(pary->FRemoved());
    EXPECT_EQ(plo->m_iFirstTask, 6);
    EXPECT_EQ(plo->m_iLastTask, 7);
}

namespace {

// Notes each state change it is sent and whether the array had already taken it.
class CStateNoteLo final : public CLo
{
public:
    void ApplyStateChange(int kind, int arg) override
    {
        m_akind.push_back(kind);
        m_fAfterArray = m_pary && m_pary->FRemoved();
        CLo::ApplyStateChange(kind, arg);
    }
    const CLo *m_pary = nullptr;
    std::vector<int> m_akind;
    bool m_fAfterArray = false;
};

} // namespace

TEST_F(SLoAryFixture, StateChangeReachesEveryLiveElementOnceAfterTheArray)
{
    CStateNoteLo aloNote[2];
    CLo *ploDead = PElement(500);
    CLoAry *pary = PAry({&aloNote[0], ploDead, &aloNote[1]}, {0, 1, -1, 2});
    std::erase(m_aploTop, ploDead);
    CLo::Destroy(ploDead); // its slot turns null and is passed over
    for (CStateNoteLo &lo : aloNote)
        lo.m_pary = pary;
    pary->ApplyStateChange(0, 0); // removal
    EXPECT_TRUE(pary->FRemoved());
    for (CStateNoteLo &lo : aloNote) {
        EXPECT_EQ(lo.m_akind, std::vector<int>{0});
        EXPECT_TRUE(lo.m_fAfterArray);
    }
    // The set's array must not keep the test's objects.
    m_pspawnset->m_aplo[0] = m_pspawnset->m_aplo[2] = nullptr;
}

// A record made at run time keeps its own copy of the links, replaced whole
// by a later SetLinks; its destroy function frees that copy (null is fine).
TEST(LoAryData, RunTimeRecordOwnsACopyOfItsLinks)
{
    auto *pdata = static_cast<SLoAryData *>(PvCreateClassInstance(kcidLoAryData, nullptr));
    ASSERT_NE(pdata, nullptr);
    int32_t aiLink[] = {4, -1, 7};
    pdata->SetLinks(aiLink, 3);
    aiLink[0] = 99;
    ASSERT_EQ(pdata->m_cLink, 3);
    EXPECT_NE(pdata->m_aiLink, aiLink);
    EXPECT_EQ(pdata->m_aiLink[0], 4);
    EXPECT_EQ(pdata->m_aiLink[2], 7);
    pdata->SetLinks(aiLink, 0);
    EXPECT_EQ(pdata->m_aiLink, nullptr);
    EXPECT_EQ(pdata->m_cLink, 0);
    pdata->SetLinks(aiLink, 2);
    SLoData::AddRef(pdata);
    SLoData::Release(pdata); // count 0 without an owner: the destroy function frees it all
    g_aclassrec[kcidLoAryData].m_pfnDestroy(nullptr);
}
