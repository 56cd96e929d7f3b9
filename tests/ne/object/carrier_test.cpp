#include "ne/character/stepdata.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/carrier.h"
#include "ne/object/carriersnapcomp.h"
#include "ne/object/so.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kcidCarrierData = 1046;
constexpr int32_t kcidBreakableData = 744;
constexpr uint64_t khashBoneHand = 0x1001;
constexpr uint64_t khashBoneBack = 0x1002;
constexpr uint64_t khashPoseHold = 0x2001;

// A character host with its carrier, and a helper for carriable objects of a kind.
struct SCarrierFixture : SWorldObjectsFixture
{
    SCarrierFixture()
    {
        m_psoHost = static_cast<CSo *>(PSpawn(kcidStepData, 0x70));
        m_pcarrier = static_cast<CCarrier *>(PSpawn(kcidCarrierData, 0x71, m_psoHost));
    }
    CSo *PCarriable(int32_t kind)
    {
        auto *pso = static_cast<CSo *>(PSpawn(kcidBreakableData, 0x700 + m_aploTop.size()));
        pso->m_carryKind = kind;
        return pso;
    }

    CSo *m_psoHost = nullptr;
    CCarrier *m_pcarrier = nullptr;
};

} // namespace

TEST_F(SCarrierFixture, SocketsMergeByBoneAndRefuseWhatDoesNotFit)
{
    ASSERT_EQ(m_pcarrier->ClassId(), kcidCarrier);
    EXPECT_EQ(m_psoHost->PCarrier(), m_pcarrier); // registered as its spawn completed
    uint64_t grfComp = 0;
    m_pcarrier->GetSnapshotCompMask(&grfComp);
    EXPECT_EQ(grfComp & (1ull << kcomptypeCarrier), 0x4000000u);

    EXPECT_TRUE(m_pcarrier->AddCarrySocket(0, khashBoneHand, khashPoseHold));
    EXPECT_TRUE(m_pcarrier->AddCarrySocket(1, khashBoneHand, ~0ull));
    EXPECT_TRUE(m_pcarrier->AddCarrySocket(1, khashBoneHand, khashPoseHold)); // already accepted
    EXPECT_FALSE(m_pcarrier->AddCarrySocket(2, khashBoneHand, ~0ull));        // two kinds a socket
    EXPECT_EQ(m_pcarrier->m_cSocket, 1);
    ASSERT_EQ(m_pcarrier->m_asocket[0].cEntry, 2);
    EXPECT_EQ(m_pcarrier->m_asocket[0].aentry[1].hashPose, ~0ull);
    EXPECT_EQ(m_pcarrier->m_asocket[0].aentry[1].psocket, &m_pcarrier->m_asocket[0]);

    EXPECT_TRUE(m_pcarrier->AddCarrySocket(0, khashBoneBack, ~0ull));
    EXPECT_TRUE(m_pcarrier->AddCarrySocket(0, 0x1003, ~0ull));
    EXPECT_FALSE(m_pcarrier->AddCarrySocket(0, 0x1004, ~0ull)); // three sockets
    EXPECT_EQ(m_pcarrier->m_cSocket, 3);
}

TEST_F(SCarrierFixture, CarryingAttachesOneObjectAtATimeAndDroppingLetsItGo)
{
    m_pcarrier->AddCarrySocket(1, khashBoneHand, ~0ull);
    m_pcarrier->AddCarrySocket(0, khashBoneBack, ~0ull);
    CSo *psoBox = PCarriable(1);
    CSo *psoCrate = PCarriable(0);

    // Kinds other than 0 and 1, and objects outside the world, are not carriable.
    for (int32_t kind : {-1, 2}) {
        CSo *pso = PCarriable(kind);
        EXPECT_FALSE(m_psoHost->FCanCarry(pso)) << kind;
        EXPECT_FALSE(m_psoHost->TryCarry(pso)) << kind;
    }
    CSo *psoRemoved = PCarriable(0);
    psoRemoved->RequestRemove();
    EXPECT_FALSE(m_psoHost->TryCarry(psoRemoved));

    EXPECT_TRUE(m_psoHost->FCanCarry(psoBox));
    ASSERT_TRUE(m_psoHost->TryCarry(psoBox));
    EXPECT_EQ(psoBox->m_pParent, m_psoHost);
    EXPECT_TRUE(m_pcarrier->m_fBusy);
    EXPECT_TRUE(m_pcarrier->FIsCarrying(psoBox));
    EXPECT_EQ(m_pcarrier->PFindCarried(1), psoBox);
    EXPECT_EQ(m_pcarrier->PFindCarried(0), nullptr);
    EXPECT_EQ(m_psoHost->GetCarryScore(psoBox), 1);
    EXPECT_TRUE(m_psoHost->FCarriesAnything());

    // Busy: the free back socket takes nothing, and the carried box, held by a busy host, is
    // not carriable.
    EXPECT_FALSE(m_psoHost->TryCarry(psoCrate));
    EXPECT_FALSE(psoBox->FIsCarryable());

    // Dropping what is not carried changes nothing; dropping the box detaches it.
    m_psoHost->DropCarry(psoCrate);
    EXPECT_TRUE(m_pcarrier->m_fBusy);
    m_psoHost->DropCarry(psoBox);
    EXPECT_FALSE(m_pcarrier->m_fBusy);
    EXPECT_EQ(psoBox->m_pParent, nullptr);
    EXPECT_FALSE(m_pcarrier->FIsCarrying(psoBox));
    EXPECT_EQ(m_psoHost->GetCarryScore(psoBox), 0);
    EXPECT_FALSE(m_psoHost->FCarriesAnything());

    EXPECT_TRUE(m_psoHost->TryCarry(psoCrate));
    m_pcarrier->Drop(nullptr); // only ends the busy state
    EXPECT_FALSE(m_pcarrier->m_fBusy);
    EXPECT_TRUE(m_pcarrier->FIsCarrying(psoCrate));
}

TEST_F(SCarrierFixture, AnotherHostTakesTheObjectFromItsCarrier)
{
    m_pcarrier->AddCarrySocket(0, khashBoneHand, ~0ull);
    auto *psoOther = static_cast<CSo *>(PSpawn(kcidStepData, 0x80));
    auto *pcarrierOther = static_cast<CCarrier *>(PSpawn(kcidCarrierData, 0x81, psoOther));
    pcarrierOther->AddCarrySocket(0, khashBoneBack, ~0ull);
    CSo *pso = PCarriable(0);
    ASSERT_TRUE(m_psoHost->TryCarry(pso));
    m_pcarrier->SetBusy(false); // a held object is carriable only while its host is not busy
    ASSERT_TRUE(psoOther->TryCarry(pso));
    EXPECT_EQ(pso->m_pParent, psoOther);
    EXPECT_FALSE(m_pcarrier->FIsCarrying(pso));
    EXPECT_TRUE(pcarrierOther->FIsCarrying(pso));

    // A destroyed carried object simply leaves its socket.
    pcarrierOther->m_fBusy = 0;
    m_aploTop.erase(std::find(m_aploTop.begin(), m_aploTop.end(), pso));
    CLo::Destroy(pso);
    EXPECT_EQ(pcarrierOther->PFindCarried(0), nullptr);
}

namespace {

SDirtyBlock BlockCarried(uint32_t grf)
{
    SDirtyBlock block;
    block.Set(kcomptypeCarrier);
    block.m_grfBits = grf;
    return block;
}

} // namespace

TEST_F(SCarrierFixture, TheOwnedCarrierPublishesWhatItCarriesAndAPeerFollowsTheList)
{
    m_pcarrier->AddCarrySocket(1, khashBoneHand, ~0ull);
    m_pcarrier->AddCarrySocket(0, khashBoneBack, ~0ull);
    CSo *psoBox = PCarriable(1);
    CSo *psoCrate = PCarriable(0);

    CSnapObject snapobj;
    snapobj.BindGameObject(m_pcarrier);
    CCarrierSnapshotComp comp(&snapobj);
    snapobj.FAddComp(&comp);
    comp.m_grfPeerSubscribed = 1;

    ASSERT_TRUE(m_pcarrier->TryCarry(psoBox));
    EXPECT_EQ(comp.m_handles.C(), 1);
    EXPECT_EQ(comp.m_fBusy, 1);
    EXPECT_EQ(comp.BlockFor(0).GetBits(), kfCarrierSnapCarried);
    comp.ClearDirty(0);
    m_pcarrier->SetBusy(true); // unchanged: nothing to publish
    EXPECT_EQ(comp.BlockFor(0).GetBits(), 0u);
    m_pcarrier->Drop(psoBox);
    EXPECT_EQ(comp.m_handles.C(), 0);
    EXPECT_EQ(comp.m_fBusy, 0);

    // The wire: the handle list and one busy bit, only with the component's block.
    std::vector<int32_t> aid = {0x20000004, 0x10000002};
    SAryHeader<int32_t> ary{};
    ary.m_pv = aid.data();
    ary.m_c = 2;
    comp.m_handles.AssignIds(ary);
    comp.m_fBusy = 1;
    uint32_t aw[8] = {};
    CBitWriter writerNone(aw, 7);
    comp.Write(writerNone, BlockCarried(0));
    EXPECT_EQ(int(writerNone.AlignToWord()), 0);
    CBitWriter writer(aw, 7);
    comp.Write(writer, BlockCarried(kfCarrierSnapCarried));
    const int cw = int(writer.AlignToWord());
    CCarrierSnapshotComp compPeer(nullptr);
    CBitReader reader(aw, cw);
    compPeer.Read(reader, BlockCarried(kfCarrierSnapCarried));
    EXPECT_FALSE(reader.FBad());
    ASSERT_EQ(compPeer.m_handles.C(), 2);
    EXPECT_EQ(compPeer.m_handles.IdAt(0), 0x20000004);
    EXPECT_EQ(compPeer.m_handles.IdAt(1), 0x10000002);
    EXPECT_EQ(compPeer.m_fBusy, 1);
    EXPECT_EQ(compPeer.m_grfChanged, kfCarrierSnapCarried);

    // Receiving: what is no longer listed is dropped, what is listed is carried.
    ASSERT_TRUE(m_pcarrier->TryCarry(psoBox));
    CLo *aploListed[] = {psoCrate};
    SAryHeader<CLo *> aryObj{};
    aryObj.m_pv = aploListed;
    aryObj.m_c = 1;
    comp.OnHandlesResolved(&comp.m_handles, aryObj);
    EXPECT_FALSE(m_pcarrier->FIsCarrying(psoBox));
    EXPECT_EQ(psoBox->m_pParent, nullptr);
    EXPECT_TRUE(m_pcarrier->FIsCarrying(psoCrate));
    EXPECT_EQ(psoCrate->m_pParent, m_psoHost);

    snapobj.UnbindGameObject();
}
