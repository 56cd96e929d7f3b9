#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/so.h"
#include "ne/object/xosolvesnapcomp.h"
#include "tests/support/worldobjects.h"
#include "tests/support/xformexpect.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A replicated solid object with its transform component, subscribed by peer 0.
struct SReplicated
{
    CSo *pso = nullptr;
    CSnapObject snapobj;
    std::unique_ptr<CXoSolveSnapshotComp> pcomp;
};

struct SSnapFixture : SWorldObjectsFixture
{
    ~SSnapFixture() override
    {
        for (const std::unique_ptr<SReplicated> &prep : m_aprep) {
            PNetSession()->RemoveFromObjectTable(prep->snapobj.m_id);
            prep->pso->m_psnapobj = nullptr;
        }
    }

    // The record lives as long as the fixture: the session's object table names it until the
    // fixture's teardown takes it out, after the test body has ended.
    SReplicated &Replicate(uint64_t nameid, uint32_t idSnap, bool fOwnedHere)
    {
        SReplicated &rep = *m_aprep.emplace_back(std::make_unique<SReplicated>());
        rep.pso = static_cast<CSo *>(PSpawn(kcidSoData, nameid));
        rep.snapobj.m_id = idSnap;
        rep.snapobj.m_idMachineOwner = uint8_t(PNetSession()->m_idMachineLocal + (fOwnedHere ? 0 : 1));
        rep.snapobj.m_pGameObject = rep.pso;
        rep.pcomp = std::make_unique<CXoSolveSnapshotComp>(&rep.snapobj);
        rep.pcomp->m_grfPeerSubscribed = 1;
        rep.snapobj.FAddComp(rep.pcomp.get());
        rep.pso->m_psnapobj = &rep.snapobj;
        rep.pso->m_replicationMode = 1;
        PNetSession()->InsertObject(&rep.snapobj, "test");
        return rep;
    }

    // Writes the owner's component as peer 0 sees it and reads it into the receiver's.
    int Transfer(SReplicated &from, SReplicated &to)
    {
        m_aw.fill(0);
        CBitWriter writer(m_aw.data(), int(m_aw.size()) - 1);
        from.pcomp->Write(writer, from.pcomp->m_ablockDirty[0]);
        const int cbit = writer.m_cbitTotal;
        writer.AlignToWord();
        CBitReader reader(m_aw.data(), int(m_aw.size()) - 1);
        to.pcomp->Read(reader, from.pcomp->m_ablockDirty[0]);
        from.pcomp->m_ablockDirty[0] = SDirtyBlock{};
        return cbit;
    }

    std::vector<std::unique_ptr<SReplicated>> m_aprep;
    std::array<uint32_t, 16> m_aw;
};

bool FDue(const SReplicated &rep)
{
    return rep.pcomp->m_ablockDirty[0].FGet(kcomptypeTransform);
}

} // namespace

TEST_F(SSnapFixture, MovingUnderTwoUnitsSendsNothingAndTwoUnitsSendsAnUpdate)
{
    SReplicated &rep = Replicate(1, 0x10, true);
    rep.pso->SetPosLocal(g_vecZero);
    rep.pcomp->m_ablockDirty[0] = SDirtyBlock{};
    rep.pso->SetPosLocal(SVec4{1.9f, 0, 0, 0});
    EXPECT_FALSE(FDue(rep));
    rep.pso->SetPosLocal(SVec4{2.0f, 0, 0, 0});
    EXPECT_TRUE(FDue(rep));
    ExpectNear(rep.pcomp->m_pos, SVec4{2, 0, 0, 0}, 0);
    rep.pcomp->m_ablockDirty[0] = SDirtyBlock{};
    rep.pso->SetPosRotLocal(SVec4{2, 0, 0, 0}, QuatFromAxisAngle(g_vecZAxis, 0.09f));
    EXPECT_TRUE(FDue(rep)); // turned past five degrees
}

TEST_F(SSnapFixture, FieldsCostWhatTheWireFormatSaysAndRoundTrip)
{
    SReplicated &owner = Replicate(1, 0x10, true);
    SReplicated &receiver = Replicate(2, 0x11, false);
    owner.pso->SetPosRotLocal(SVec4{1000, -2000, 50, 0}, QuatFromAxisAngle(g_vecZAxis, 0.5f));
    owner.pcomp->Capture();
    owner.pcomp->MarkDirty(1);
    // Content 2, position 1 + 52, rotation 29, the default scale a single bit.
    EXPECT_EQ(Transfer(owner, receiver), 2 + 53 + 29 + 1);
    receiver.pcomp->Apply();
    EXPECT_NEAR(receiver.pso->m_pos.x, 1000, 1.6f);
    EXPECT_NEAR(receiver.pso->m_pos.y, -2000, 1.6f);
    EXPECT_NEAR(receiver.pso->m_rot.z, owner.pso->m_rot.z, 4e-3f);
    ExpectNear(receiver.pso->m_scale, SVec4{1, 1, 1, 1}, 0);

    // Outside the world box: three raw floats that arrive exactly; a scale of its own.
    owner.pso->SetPosLocal(SVec4{300000.5f, 1, -3000.25f, 0});
    owner.pso->SetScale(SVec4{2, 2, 2, 1});
    owner.pcomp->Capture();
    owner.pcomp->MarkDirty(1);
    // The scale: flag 0, its length as a half float, x and y of its direction and the sign of z.
    EXPECT_EQ(Transfer(owner, receiver), 2 + 97 + 29 + 1 + 16 + 8 + 8 + 1);
    receiver.pcomp->Apply();
    EXPECT_EQ(receiver.pso->m_pos.x, 300000.5f);
    EXPECT_EQ(receiver.pso->m_pos.z, -3000.25f);
    EXPECT_NEAR(receiver.pso->m_scale.x, 2, 1e-2f);
}

TEST_F(SSnapFixture, AttachAndDetachSendTheParentAndTheReceiverFollows)
{
    SReplicated &parentOwner = Replicate(1, 0x20, true);
    SReplicated &owner = Replicate(2, 0x21, true);
    SReplicated &receiver = Replicate(3, 0x22, false);
    owner.pso->m_replicationMode = 2; // only its parent link travels
    owner.pcomp->Capture();
    owner.pcomp->m_ablockDirty[0] = SDirtyBlock{};

    owner.pso->AttachTo(parentOwner.pso, -1, 0);
    ASSERT_TRUE(FDue(owner));
    EXPECT_EQ(owner.pcomp->m_bContent, kfXoSnapParent);
    EXPECT_EQ(Transfer(owner, receiver), 2 + 32 + 10);
    EXPECT_EQ(m_aw[0] >> 30, 2u);
    EXPECT_EQ(((m_aw[0] << 2) | (m_aw[1] >> 30)), 0x21u); // snap id + 1
    EXPECT_EQ((m_aw[1] >> 20) & 0x3ff, 0u);               // the root: bone + 1 = 0
    receiver.pcomp->Apply();
    EXPECT_EQ(receiver.pso->PParent(), parentOwner.pso);

    owner.pso->AttachTo(nullptr, -1, 0);
    ASSERT_TRUE(FDue(owner));
    Transfer(owner, receiver);
    EXPECT_EQ(receiver.pcomp->m_idParent, -1);
    receiver.pcomp->Apply();
    EXPECT_EQ(receiver.pso->PParent(), nullptr);
}

TEST_F(SSnapFixture, PeerDataIsBoundedAndAMissingParentIsAwaited)
{
    SReplicated &receiver = Replicate(1, 0x30, false);
    receiver.pso->SetPosLocal(SVec4{5, 0, 0, 0});
    receiver.pcomp->m_bContent = kfXoSnapTransform | kfXoSnapParent;
    receiver.pcomp->m_pos = SVec4{NAN, 0, 0, 0};
    receiver.pcomp->m_scale = SVec4{-1, 1, 1, 1};
    receiver.pcomp->m_idParent = 0x31;
    receiver.pcomp->m_iParentBone = 900; // the parent has no such bone
    receiver.pcomp->Apply();
    ExpectNear(receiver.pso->m_pos, SVec4{5, 0, 0, 0}, 0);
    ExpectNear(receiver.pso->m_scale, SVec4{1, 1, 1, 1}, 0);
    EXPECT_EQ(receiver.pso->PParent(), nullptr);
    EXPECT_GE(receiver.pcomp->m_hsubWait, 0);

    SReplicated &parent = Replicate(2, 0x31, false);
    PNetSession()->NotifySnapshotEvent(0, &parent.snapobj);
    EXPECT_LT(receiver.pcomp->m_hsubWait, 0);
    EXPECT_EQ(receiver.pso->PParent(), parent.pso);
    EXPECT_EQ(receiver.pso->m_iParentBone, -1);
}
