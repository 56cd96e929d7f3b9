#include "ne/character/stepdata.h"
#include "ne/object/swaprequest.h"
#include "ne/reflect/loadhooks.h"
#include "tests/support/loadhook.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr uint64_t kidSwap = 0x5A5A0001;

// Solid objects, and step-swap definitions that a test loads and unloads through their hooks.
struct SSwapFixture : SWorldObjectsFixture
{
    ~SSwapFixture() override
    {
        for (SStepSwapData *pdata : m_apswap) {
            if (pdata)
                RunHook(pdata, kslotDeactivate);
            SLoData::Release(pdata);
        }
    }

    SStepSwapData *PLoadSwap(uint64_t id)
    {
        auto *pdata = static_cast<SStepSwapData *>(PvCreateClassInstance(kcidStepSwapData, nullptr));
        SLoData::AddRef(pdata);
        pdata->m_nameid = id;
        RunHook(pdata, kslotActivate);
        m_apswap.push_back(pdata);
        return pdata;
    }

    void Unload(SStepSwapData *pdata)
    {
        RunHook(pdata, kslotDeactivate);
        for (SStepSwapData *&p : m_apswap) {
            if (p == pdata) {
                SLoData::Release(p);
                p = nullptr;
            }
        }
    }

    CSo *PSo(uint64_t nameid) { return static_cast<CSo *>(PSpawn(kcidSoData, nameid)); }

    std::vector<SStepSwapData *> m_apswap;
};

TEST_F(SSwapFixture, RequestTakesEffectOnlyWhileItsDefinitionIsLoaded)
{
    CSo *pso = PSo(1);
    const SSoData *pdataOwn = pso->PModelData();
    SSwapRequest req;
    req.Init(pso, kidSwap);
    EXPECT_EQ(pso->m_pModelOverride, nullptr) << "made before the load: nothing, and not remembered";
    EXPECT_EQ(PFindSwapData(&req), nullptr);

    SStepSwapData *pdata = PLoadSwap(kidSwap);
    EXPECT_EQ(pso->m_pModelOverride, nullptr);
    EXPECT_EQ(PFindSwapData(&req), pdata);
    req.Register();
    EXPECT_EQ(pso->m_pModelOverride, &req);
    EXPECT_EQ(pso->PModelData(), pdata);
    EXPECT_EQ(CSwapRequestsOf(kidSwap), 1);

    Unload(pdata);
    EXPECT_EQ(pso->m_pModelOverride, nullptr);
    EXPECT_EQ(pso->PModelData(), pdataOwn);
    EXPECT_EQ(PFindSwapData(&req), nullptr);
    EXPECT_EQ(CSwapRequestsOf(kidSwap), 0);
}

TEST_F(SSwapFixture, UnloadingRevertsEveryObjectAndDestroyingARequestRevertsItsOwn)
{
    PLoadSwap(kidSwap);
    CSo *apso[3] = {PSo(1), PSo(2), PSo(3)};
    std::unique_ptr<SSwapRequest> apreq[3];
    for (int i = 0; i < 3; ++i) {
        apreq[i] = std::make_unique<SSwapRequest>();
        apreq[i]->Init(apso[i], kidSwap);
        EXPECT_EQ(apso[i]->m_pModelOverride, apreq[i].get());
    }
    apreq[0].reset();
    EXPECT_EQ(apso[0]->m_pModelOverride, nullptr);
    EXPECT_EQ(CSwapRequestsOf(kidSwap), 2);
    EXPECT_EQ(apso[2]->m_pModelOverride, apreq[2].get());

    Unload(m_apswap[0]);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(apso[i]->m_pModelOverride, nullptr);
        EXPECT_EQ(apreq[i]->m_pdata, nullptr);
    }
}

// Two loaded definitions of one id: the newer takes the entry over, and unloading the older
// leaves the newer and its requests in place.
TEST_F(SSwapFixture, NewerDefinitionOfAnIdKeepsTheEntryWhenTheOlderUnloads)
{
    SStepSwapData *pdataOld = PLoadSwap(kidSwap);
    SStepSwapData *pdataNew = PLoadSwap(kidSwap);
    CSo *pso = PSo(1);
    SSwapRequest req;
    req.Init(pso, kidSwap);
    EXPECT_EQ(pso->PModelData(), pdataNew);
    Unload(pdataOld);
    EXPECT_EQ(pso->m_pModelOverride, &req);
    EXPECT_EQ(PFindSwapData(&req), pdataNew);
    Unload(pdataNew);
    EXPECT_EQ(pso->m_pModelOverride, nullptr);
}

// An object that dies first leaves its request holding nothing; the request still leaves the
// registry cleanly.
TEST_F(SSwapFixture, RequestOutlivingItsObjectLeavesCleanly)
{
    PLoadSwap(kidSwap);
    auto preq = std::make_unique<SSwapRequest>();
    preq->Init(PSo(1), kidSwap);
    DestroyAll();
    EXPECT_EQ(preq->m_pso, nullptr);
    preq.reset();
    EXPECT_EQ(CSwapRequestsOf(kidSwap), 0);
}

} // namespace
