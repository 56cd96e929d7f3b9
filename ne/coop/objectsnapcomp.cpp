#include "ne/coop/objectsnapcomp.h"

#include "ne/coop/netobjref.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/file/pack.h"
#include "ne/object/lo.h"
#include "ne/world/spawnset.h"

namespace {

constexpr int kcbitKind = 2;
constexpr int kcbitSubRecord = 15;
constexpr int kcbitMember = 17;
constexpr uint32_t kgrfObjectFields = 0x1;
constexpr int32_t kkindAnchor = 1;

} // namespace

uint32_t StaticObjectNetId(int iPack, int iMember)
{
    constexpr uint32_t kidStaticBase = 0x80000000u;
    return kidStaticBase + ((uint32_t(iPack) & 0xfffu) << 16) + (uint32_t(iMember) & 0xffffu);
}

CObjectSnapshotComp::CObjectSnapshotComp(CSnapObject *psnapobj)
    : CPackDependSnapshotComp(psnapobj, kcomptypeObject, 1, 0)
{
}

void CObjectSnapshotComp::InitFromGameObject(CObjectSnapshotComp *pcomp, CLo *plo)
{
    CSnapObject *psnapobj = pcomp->m_psnapobj;
    psnapobj->BindGameObject(plo);
    pcomp->m_kind = int16_t(plo->m_replicationMode);
    pcomp->m_iSubRecord = -1;
    const CSpawnSet *pset = PSpawnSetOfOwner(plo->m_pspawnOwner);
    if (!pset) {
        pcomp->m_idRecord = ~0u;
        pcomp->m_iMember = plo->m_iGroupMember;
        return;
    }
    const int iPackGroup = pset->m_ppack ? pset->m_ppack->m_iManifest : -1;
    // An anchor whose pack is not its group's names that pack as its sub index.
    if (pcomp->m_kind == kkindAnchor) {
        const CPack *ppackOwn = plo->m_packlink.m_ppack;
        const int iPackOwn = ppackOwn ? ppackOwn->m_iManifest : -1;
        if (iPackOwn >= 0 && iPackOwn != iPackGroup)
            pcomp->m_iSubRecord = int16_t(iPackOwn);
    }
    if (pset->m_iIndexBase >= 0) {
        pcomp->m_idRecord = StaticObjectNetId(iPackGroup, 0xffff);
        pcomp->m_iMember = pset->m_iIndexBase + plo->m_iGroupMember;
    } else {
        const CLo *ploAnchor = pset->m_aplo.FEmpty() ? nullptr : pset->m_aplo[0];
        pcomp->m_idRecord = NetIdOf(ploAnchor);
        pcomp->m_iMember = plo->m_iGroupMember;
    }
}

void CObjectSnapshotComp::Write(CBitWriter &writer, const SDirtyBlock &block)
{
    if (!(block.GetBits() & kgrfObjectFields))
        return;
    writer.WriteBits(uint32_t(m_kind) & ((1u << kcbitKind) - 1), kcbitKind);
    writer.WriteBits(m_idRecord, 32);
    writer.WriteBits(uint32_t(m_iSubRecord + 1), kcbitSubRecord);
    writer.WriteBits(uint32_t(m_iMember), kcbitMember);
}

void CObjectSnapshotComp::Read(CBitReader &reader, const SDirtyBlock &block)
{
    if (!(block.GetBits() & kgrfObjectFields))
        return;
    const int16_t kind = int16_t(reader.ReadBits(kcbitKind));
    const uint32_t idRecord = reader.ReadBits(32);
    const int16_t iSubRecord = int16_t(int32_t(reader.ReadBits(kcbitSubRecord)) - 1);
    const int32_t iMember = int32_t(reader.ReadBits(kcbitMember));
    if (reader.FBad())
        return;
    if (idRecord != ~0u)
        PNetSession()->RaiseSerialHighWater(idRecord);
    m_kind = kind;
    m_idRecord = idRecord;
    m_iSubRecord = iSubRecord;
    m_iMember = iMember;
    m_grfChanged |= kgrfObjectFields;
}
