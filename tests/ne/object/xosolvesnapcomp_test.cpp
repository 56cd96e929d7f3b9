#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/so.h"
#include "ne/object/xosolvesnapcomp.h"
#include "tests/support/worldobjects.h"
#include "tests/support/xformexpect.h"

#include <array>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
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
    // Turning back the same way counts as much: the angle's size, whichever the direction.
    rep.pcomp->m_ablockDirty[0] = SDirtyBlock{};
    rep.pso->SetPosRotLocal(SVec4{2, 0, 0, 0}, QuatFromAxisAngle(g_vecZAxis, 0.05f));
    EXPECT_FALSE(FDue(rep));
    rep.pso->SetPosRotLocal(SVec4{2, 0, 0, 0}, QuatFromAxisAngle(g_vecZAxis, 0.0f));
    EXPECT_TRUE(FDue(rep));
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

// The wire layout spelled out by hand, each value most significant bit first, against what the
// component writes; and what the receiver reads back.
TEST_F(SSnapFixture, EveryFieldIsWrittenBitForBitAndReadBack)
{
    SReplicated &owner = Replicate(1, 0x10, true);
    SReplicated &receiver = Replicate(2, 0x11, false);
    const auto Bits = [](uint64_t v, int n) {
        std::string str;
        for (int i = n - 1; i >= 0; --i)
            str += ((v >> i) & 1) ? '1' : '0';
        return str;
    };
    const auto Float = [&](float fl) { return Bits(std::bit_cast<uint32_t>(fl), 32); };
    // Smallest three: the dropped index in bits 0-1, the remaining components first to third from
    // the top down.
    const auto Quat = [&](int iDropped, uint64_t first, uint64_t second, uint64_t third) {
        return Bits(uint64_t(iDropped) | third << 2 | second << 11 | first << 20, 29);
    };
    const struct
    {
        uint8_t bContent;
        SVec4 pos;
        SQuat rot;
        SVec4 scale;
        int32_t idParent, iBone;
        std::string strExpected;
    } kaCase[] = {
        // Inside the world box at 3/4, 1/2, 1/2 of each axis; w largest; the scale 4 along x.
        {kfXoSnapTransform | kfXoSnapParent, {100000, 0, 11000, 0}, SQuat(0, 0, 0.6f, 0.8f), {4, 0, 0, 1}, 0x21,
         5,
         "11" + Bits(1, 1) + Bits(196607, 18) + Bits(524287, 20) + Bits(8191, 14) + Quat(3, 255, 255, 472) +
             Bits(0, 1) + Bits(0x4400, 16) + Bits(255, 8) + Bits(127, 8) + Bits(1, 1) + Bits(0x22, 32) +
             Bits(6, 10)},
        // Outside the box: raw floats; x largest and negative, so the quaternion is negated.
        {kfXoSnapTransform, {300000.5f, 1, -3000.25f, 0}, SQuat(-0.8f, 0, 0.6f, 0), {1, 1, 1, 1}, -1, -1,
         "01" + Bits(0, 1) + Float(300000.5f) + Float(1) + Float(-3000.25f) + Quat(0, 255, 38, 255) + Bits(1, 1)},
        // A four-way tie drops x; only the parent link, at the root.
        {kfXoSnapTransform | kfXoSnapParent, {0, 0, 11000, 0}, SQuat(0.5f, 0.5f, 0.5f, 0.5f), {1, 1, 1, 1}, 0x7,
         -1,
         "11" + Bits(1, 1) + Bits(131071, 18) + Bits(524287, 20) + Bits(8191, 14) + Quat(0, 436, 436, 436) +
             Bits(1, 1) + Bits(8, 32) + Bits(0, 10)},
        {kfXoSnapParent, {}, g_quatIdentity, {1, 1, 1, 1}, -1, -1, "10" + Bits(0, 32) + Bits(0, 10)},
    };
    for (const auto &c : kaCase) {
        SCOPED_TRACE(c.strExpected);
        CXoSolveSnapshotComp &comp = *owner.pcomp;
        comp.m_bContent = c.bContent;
        comp.m_pos = c.pos;
        comp.m_rot = c.rot;
        comp.m_scale = c.scale;
        comp.m_idParent = c.idParent;
        comp.m_iParentBone = c.iBone;
        comp.MarkDirty(1);
        const int cbit = Transfer(owner, receiver);
        std::string strWritten;
        for (int i = 0; i < cbit; ++i)
            strWritten += ((m_aw[size_t(i / 32)] >> (31 - i % 32)) & 1) ? '1' : '0';
        EXPECT_EQ(strWritten, c.strExpected);

        const CXoSolveSnapshotComp &got = *receiver.pcomp;
        EXPECT_EQ(got.m_bContent, c.bContent);
        if (c.bContent & kfXoSnapTransform) {
            ExpectNear(WithW(got.m_pos, 0), c.pos, 1.6f);
            EXPECT_GT(std::fabs(Dot4(got.m_rot, c.rot)), 0.9999f);
            ExpectNear(got.m_scale, c.scale, 2e-2f);
        }
        if (c.bContent & kfXoSnapParent) {
            EXPECT_EQ(got.m_idParent, c.idParent);
            EXPECT_EQ(got.m_iParentBone, c.iBone);
        }
    }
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
    receiver.pcomp->m_rot = QuatFromAxisAngle(g_vecZAxis, 0.5f);
    receiver.pcomp->Apply();
    ExpectNear(receiver.pso->m_pos, SVec4{5, 0, 0, 0}, 0);
    EXPECT_NEAR(receiver.pso->m_rot.z, receiver.pcomp->m_rot.z, 1e-6f); // taken on its own
    ExpectNear(receiver.pso->m_scale, SVec4{1, 1, 1, 1}, 0);
    EXPECT_EQ(receiver.pso->PParent(), nullptr);
    EXPECT_GE(receiver.pcomp->m_hsubWait, 0);
    // An infinite scale is refused; a non-finite rotation leaves the rotation, not the position.
    receiver.pcomp->m_pos = SVec4{6, 0, 0, 0};
    receiver.pcomp->m_rot = SQuat(0, 0, NAN, 1);
    receiver.pcomp->m_scale = SVec4{INFINITY, 1, 1, 1};
    receiver.pcomp->Apply();
    ExpectNear(receiver.pso->m_pos, SVec4{6, 0, 0, 0}, 0);
    EXPECT_FALSE(std::isnan(receiver.pso->m_rot.z));
    ExpectNear(receiver.pso->m_scale, SVec4{1, 1, 1, 1}, 0);

    SReplicated &parent = Replicate(2, 0x31, false);
    PNetSession()->NotifySnapshotEvent(0, &parent.snapobj);
    EXPECT_LT(receiver.pcomp->m_hsubWait, 0);
    EXPECT_EQ(receiver.pso->PParent(), parent.pso);
    EXPECT_EQ(receiver.pso->m_iParentBone, -1);
}

TEST_F(SSnapFixture, ADestroyedComponentStopsWaitingForItsParent)
{
    SReplicated &receiver = Replicate(1, 0x40, false);
    CNetSession *psession = PNetSession();
    const int cSub = psession->m_mapSubscription.C();
    receiver.pcomp->m_bContent = kfXoSnapParent;
    receiver.pcomp->m_idParent = 0x41;
    receiver.pcomp->Apply();
    ASSERT_EQ(psession->m_mapSubscription.C(), cSub + 1);
    receiver.snapobj.m_ccomp = 0;
    receiver.pcomp.reset();
    EXPECT_EQ(psession->m_mapSubscription.C(), cSub);

    SReplicated &parent = Replicate(2, 0x41, false);
    psession->NotifySnapshotEvent(0, &parent.snapobj); // no one is left to call
    EXPECT_EQ(receiver.pso->PParent(), nullptr);
}
