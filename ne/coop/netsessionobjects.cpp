#include "ne/coop/clientnamecomp.h"
#include "ne/coop/memberstatuscomp.h"
#include "ne/coop/netsession.h"
#include "ne/coop/objectsnapcomp.h"
#include "ne/coop/snapobject.h"
#include "ne/file/pack.h"
#include "ne/object/carriersnapcomp.h"
#include "ne/object/lo.h"
#include "ne/object/xosolvesnapcomp.h"
#include "ne/phys/breaksnapcomp.h"
#include "ne/world/spawnset.h"

#include <new>

namespace {

using PfnSnapshotCompNew = CSnapshotComp *(*)(CSnapObject *psnapobj);

CSnapshotComp *PMemberStatusCompNew(CSnapObject *psnapobj)
{
    return new (std::nothrow) CMemberStatusSnapshotComp(psnapobj);
}

// A member's record belongs to the slot of the machine that owns it.
CSnapshotComp *PClientNameCompNew(CSnapObject *psnapobj)
{
    return new (std::nothrow) CClientNameSnapshotComp(int8_t(psnapobj->m_idMachineOwner), psnapobj);
}

CSnapshotComp *PObjectCompNew(CSnapObject *psnapobj)
{
    return new (std::nothrow) CObjectSnapshotComp(psnapobj);
}

CSnapshotComp *PTransformCompNew(CSnapObject *psnapobj)
{
    return new (std::nothrow) CXoSolveSnapshotComp(psnapobj);
}

CSnapshotComp *PBreakCompNew(CSnapObject *psnapobj)
{
    return new (std::nothrow) CBreakSnapshotComp(psnapobj);
}

CSnapshotComp *PCarrierCompNew(CSnapObject *psnapobj)
{
    return new (std::nothrow) CCarrierSnapshotComp(psnapobj);
}

// The component types the session can build so far, by type.
struct SSnapshotCompType
{
    int type;
    PfnSnapshotCompNew pfnNew;
};
constexpr SSnapshotCompType s_acomptype[] = {
    {kcomptypeMemberStatus, PMemberStatusCompNew}, {kcomptypeObject, PObjectCompNew},
    {kcomptypeClientName, PClientNameCompNew},     {kcomptypeTransform, PTransformCompNew},
    {kcomptypeBreakable, PBreakCompNew},           {kcomptypeCarrier, PCarrierCompNew},
};

// A member of a pack's static group has the static id of its pack and member number.
uint32_t StaticIdOf(const CLo *plo)
{
    const CSpawnSet *pset = PSpawnSetOfOwner(plo->m_pspawnOwner);
    if (!pset || pset->m_iIndexBase < 0 || !pset->m_ppack || pset->m_ppack->m_iManifest < 0 ||
        plo->m_iGroupMember < 0)
        return ~0u;
    return StaticObjectNetId(pset->m_ppack->m_iManifest, pset->m_iIndexBase + plo->m_iGroupMember);
}

} // namespace

CSnapObject *CNetSession::PCreateSnapObject(uint64_t grfComp, int idMachineOwner)
{
    CSnapObject *psnapobj = new (std::nothrow) CSnapObject;
    if (!psnapobj)
        return nullptr;
    psnapobj->m_grfComp = grfComp;
    // Components that belong to a member read its slot from the owner as they are made.
    psnapobj->m_idMachineOwner = idMachineOwner < 0 ? m_idMachineLocal : uint8_t(idMachineOwner);
    psnapobj->m_fOwnsComps = true;
    for (const SSnapshotCompType &comptype : s_acomptype) {
        if (!(grfComp & (1ull << comptype.type)))
            continue;
        CSnapshotComp *pcomp = comptype.pfnNew(psnapobj);
        if (pcomp && !psnapobj->FAddComp(pcomp))
            delete pcomp;
    }
    return psnapobj;
}

void CNetSession::RegisterStatic(CSnapObject *psnapobj, uint32_t id)
{
    psnapobj->m_id = id;
    RaiseSerialHighWater(id);
    InsertObject(psnapobj, "registerStatic");
}

void CNetSession::RegisterDynamic(CSnapObject *psnapobj)
{
    const int8_t slot = LocalSlot();
    psnapobj->m_id = (uint32_t(slot < 0 ? 0 : slot) << 28) + m_serialNext++;
    RaiseSerialHighWater(psnapobj->m_id);
    psnapobj->m_idMachineOwner = m_idMachineLocal;
    InsertObject(psnapobj, "registerDyn");
}

CSnapObject *CNetSession::ReplicateGameObject(CLo *plo)
{
    const uint32_t idStatic = StaticIdOf(plo);
    if (idStatic != ~0u) {
        if (CSnapObject *psnapobj = PSnapObjectById(idStatic)) {
            psnapobj->BindGameObject(plo);
            return psnapobj;
        }
    }
    uint64_t grfComp = 0;
    plo->GetSnapshotCompMask(&grfComp);
    CSnapObject *psnapobj = PCreateSnapObject(grfComp);
    if (!psnapobj)
        return nullptr;
    if (idStatic != ~0u) {
        psnapobj->m_idMachineOwner = m_idMachineLocal;
        RegisterStatic(psnapobj, idStatic);
    } else {
        RegisterDynamic(psnapobj);
    }
    if (CSnapshotComp *pcomp = psnapobj->PComp(kcomptypeObject))
        CObjectSnapshotComp::InitFromGameObject(static_cast<CObjectSnapshotComp *>(pcomp), plo);
    else
        psnapobj->BindGameObject(plo);
    psnapobj->m_grf |= kfSnapObjCreated;
    return psnapobj;
}

void CNetSession::DestroyObject(CSnapObject *psnapobj)
{
    if (!psnapobj)
        return;
    if (PSnapObjectById(psnapobj->m_id) == psnapobj)
        RemoveFromObjectTable(psnapobj->m_id);
    delete psnapobj;
}
