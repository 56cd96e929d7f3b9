#include "ne/coop/netsession.h"
#include "ne/coop/objectsnapcomp.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/file/pack.h"
#include "ne/object/lo.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A pack's static group (base index 5) of one node and two members.
struct Replicate : testing::Test
{
    Replicate() : m_pack(0x61, 3)
    {
        m_pack.m_iManifest = 7;
        m_pset = new CSpawnSet;
        m_pset->AddRef();
        m_pset->m_ppack = &m_pack;
        m_pset->m_iIndexBase = 5;
        m_proxy.m_pspawnset = m_pset;
        m_pset->m_approxy.Append(&m_proxy);
        for (int i = 0; i < 2; ++i) {
            m_alo[i].m_pspawnOwner = &m_proxy;
            m_alo[i].m_iGroupMember = int16_t(i);
            m_alo[i].m_replicationMode = 0;
            m_pset->m_aplo.Append(&m_alo[i]);
        }
        m_serialSaved = m_session.m_serialNext;
    }
    ~Replicate() override
    {
        for (CLo &lo : m_alo) {
            if (lo.m_psnapobj)
                m_session.DestroyObject(lo.m_psnapobj);
            lo.m_pspawnOwner = nullptr;
        }
        m_session.m_serialNext = m_serialSaved;
        m_pset->m_approxy.Free();
        m_pset->m_aplo.Free();
        m_pset->m_ppack = nullptr;
        m_proxy.m_pspawnset = nullptr;
        CSpawnSet::Release(m_pset);
    }

    CNetSession &m_session = *PNetSession();
    CPack m_pack;
    CSpawnSet *m_pset;
    CProxyFile m_proxy;
    CLo m_alo[2];
    uint32_t m_serialSaved;
};

TEST_F(Replicate, AStaticMemberIsRegisteredUnderItsPackAndMemberNumber)
{
    CLo &lo = m_alo[1];
    lo.AttachReplication(nullptr);
    CSnapObject *psnapobj = lo.m_psnapobj;
    ASSERT_NE(psnapobj, nullptr);
    EXPECT_EQ(psnapobj->m_id, 0x80070006u) << "pack 7, member number 5 + 1";
    EXPECT_EQ(m_session.PSnapObjectById(psnapobj->m_id), psnapobj);
    EXPECT_EQ(psnapobj->m_pGameObject, &lo);
    EXPECT_EQ(psnapobj->m_grfComp, 1ull << kcomptypeObject);
    EXPECT_NE(psnapobj->m_grf & kfSnapObjCreated, 0u);

    const auto *pcomp = static_cast<const CObjectSnapshotComp *>(psnapobj->PComp(kcomptypeObject));
    ASSERT_NE(pcomp, nullptr);
    EXPECT_EQ(pcomp->m_idRecord, 0x8007ffffu) << "the pack's own static id";
    EXPECT_EQ(pcomp->m_iMember, 6);
    EXPECT_EQ(pcomp->m_kind, 0);

    lo.AttachReplication(nullptr);
    EXPECT_EQ(lo.m_psnapobj, psnapobj) << "attached once";
}

TEST_F(Replicate, AStaticObjectAlreadyRegisteredIsBoundNotMadeAgain)
{
    CSnapObject snapRemote;
    m_session.RegisterStatic(&snapRemote, 0x80070005u);
    m_alo[0].AttachReplication(nullptr);
    EXPECT_EQ(m_alo[0].m_psnapobj, &snapRemote);
    EXPECT_EQ(snapRemote.m_pGameObject, &m_alo[0]);
    m_session.RemoveFromObjectTable(snapRemote.m_id);
    snapRemote.UnbindGameObject();
    EXPECT_EQ(m_alo[0].m_psnapobj, nullptr);
}

TEST_F(Replicate, ObjectsOutsideStaticGroupsGetDynamicIdsAndLocalOnesNothing)
{
    m_pset->m_iIndexBase = -1; // a spawned group
    m_session.m_serialNext = 40;
    m_alo[0].m_replicationMode = 1;
    m_alo[1].m_replicationMode = -1;
    m_alo[0].AttachReplication(nullptr);
    m_alo[1].AttachReplication(nullptr);
    ASSERT_NE(m_alo[0].m_psnapobj, nullptr);
    EXPECT_EQ(m_alo[0].m_psnapobj->m_id, (uint32_t(m_session.LocalSlot()) << 28) + 40);
    EXPECT_EQ(m_alo[0].m_psnapobj->m_idMachineOwner, m_session.m_idMachineLocal);
    EXPECT_EQ(m_session.m_serialNext, 41u);
    EXPECT_EQ(m_alo[1].m_psnapobj, nullptr);
}

TEST_F(Replicate, AGameObjectThatGoesFirstTakesItsOwnDynamicObjectAlongAndLeavesAStaticOneUnbound)
{
    CLo *plo = new CLo;
    plo->m_replicationMode = 1;
    plo->AttachReplication(nullptr);
    ASSERT_NE(plo->m_psnapobj, nullptr);
    const uint32_t idDynamic = plo->m_psnapobj->m_id;
    delete plo;
    EXPECT_EQ(m_session.PSnapObjectById(idDynamic), nullptr);

    CLo *ploStatic = new CLo;
    ploStatic->m_replicationMode = 0;
    ploStatic->m_pspawnOwner = &m_proxy;
    ploStatic->m_iGroupMember = 9;
    ploStatic->AttachReplication(nullptr);
    CSnapObject *psnapobj = ploStatic->m_psnapobj;
    ASSERT_NE(psnapobj, nullptr);
    ploStatic->m_pspawnOwner = nullptr;
    delete ploStatic;
    ASSERT_EQ(m_session.PSnapObjectById(psnapobj->m_id), psnapobj) << "the pack's object waits for its next load";
    EXPECT_EQ(psnapobj->m_pGameObject, nullptr);
    m_session.DestroyObject(psnapobj);
}

// Notes Capture as 'c' and Apply as the changed mask.
class CRecordingComp final : public CSnapshotComp
{
public:
    CRecordingComp(CSnapObject *psnapobj, std::string *pstrLog) : CSnapshotComp(psnapobj, 12, 3, 0), m_pstrLog(pstrLog) {}
    void Read(CBitReader &, const SDirtyBlock &) override {}
    void Write(CBitWriter &, const SDirtyBlock &) override {}
    void Capture() override { *m_pstrLog += 'c'; }
    void Apply() override { *m_pstrLog += char('0' + m_grfChanged); }
    const char *PszName() const override { return "CRecordingComp"; }
    std::string *m_pstrLog;
};

TEST(SnapObjectRelease, ComponentsMadeHereTakeTheStateAndReceivedOnesGiveTheirs)
{
    for (bool fCreatedHere : {true, false}) {
        std::string strLog;
        CLo lo;
        CSnapObject snap;
        CRecordingComp compFirst(&snap, &strLog), compSecond(&snap, &strLog);
        snap.FAddComp(&compFirst);
        snap.FAddComp(&compSecond);
        snap.BindGameObject(&lo);
        snap.m_grf = fCreatedHere ? kfSnapObjCreated : 0;
        lo.ReleaseReplication();
        EXPECT_EQ(strLog, fCreatedHere ? "c" : "7") << "the first component is the object's own";
        EXPECT_EQ(snap.m_grf & kfSnapObjCreated, 0u);
        snap.UnbindGameObject();
    }
}

TEST(ObjectSnapshotComp, FieldsTravelInSixtySixBitsAndRoundTrip)
{
    CSnapObject snap;
    CObjectSnapshotComp compOut(&snap), compIn(&snap);
    compOut.m_kind = 2;
    compOut.m_idRecord = 0x30000011u;
    compOut.m_iSubRecord = 4;
    compOut.m_iMember = 0x1abcd;
    SDirtyBlock block;
    block.m_grfBits = 1;
    uint32_t aw[4] = {};
    CBitWriter writer(aw, 4);
    compOut.Write(writer, block);
    EXPECT_EQ(writer.m_cbitTotal, 66);
    writer.AlignToWord();
    CBitReader reader(aw, 4);
    compIn.Read(reader, block);
    EXPECT_EQ(compIn.m_kind, 2);
    EXPECT_EQ(compIn.m_idRecord, 0x30000011u);
    EXPECT_EQ(compIn.m_iSubRecord, 4);
    EXPECT_EQ(compIn.m_iMember, 0x1abcd);
    EXPECT_EQ(aw[0] >> 30, 2u) << "the kind comes first";
}

} // namespace

namespace {

TEST_F(Replicate, ADespawnFlushSendsTheObjectComponentOfAPackSentAtOnce)
{
    CLo &lo = m_alo[0];
    lo.AttachReplication(nullptr);
    CSnapObject *psnapobj = lo.m_psnapobj;
    ASSERT_NE(psnapobj, nullptr);
    CSnapshotComp *pcomp = psnapobj->PComp(kcomptypeObject);
    pcomp->m_grfPeerSubscribed = 1u << 2;

    lo.FlushReplication();
    EXPECT_FALSE(pcomp->BlockFor(2).FGet(kcomptypeObject)) << "a pack of an ordinary kind waits";
    auto *pcompObject = static_cast<CObjectSnapshotComp *>(pcomp);
    const int16_t kindWas = pcompObject->m_kind;
    pcompObject->m_kind = 1;
    lo.FlushReplication();
    EXPECT_TRUE(pcomp->BlockFor(2).FGet(kcomptypeObject)) << "an object of kind 1 does not wait";
    pcomp->ClearDirty(2);
    pcompObject->m_kind = kindWas;
    m_pack.m_kind = 22;
    lo.FlushReplication();
    EXPECT_TRUE(pcomp->BlockFor(2).FGet(kcomptypeObject)) << "the owner sends it at once";
    EXPECT_EQ(psnapobj->m_grf & kfSnapObjSendPending, 0u);

    psnapobj->m_idMachineOwner = uint8_t(m_session.m_idMachineLocal + 1);
    lo.FlushReplication();
    EXPECT_NE(psnapobj->m_grf & kfSnapObjSendPending, 0u) << "another owner is asked to send it";
}

} // namespace
