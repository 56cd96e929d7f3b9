#include "ne/coop/netobjref.h"

#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/lo.h"

namespace {

constexpr int kcbitNetSubIndex = 17;

} // namespace

int32_t NetReadObjId(CBitReader &reader)
{
    const int32_t id = int32_t(reader.ReadBits(32) - 1u);
    if (id != -1)
        PNetSession()->RaiseSerialHighWater(uint32_t(id));
    return id;
}

CLo *PObjectByNetId(uint32_t id)
{
    const CSnapObject *psnapobj = PNetSession()->PSnapObjectById(id);
    return psnapobj ? psnapobj->m_pGameObject : nullptr;
}

uint32_t NetIdOf(const CLo *pobj)
{
    return pobj && pobj->m_psnapobj ? pobj->m_psnapobj->m_id : 0xffffffffu;
}

// Game objects carry no spawn-group owner yet, so no object can be named by
// a group member reference and every reference stays as it was.
void SNetObjRef::SetFromPart(const CLo *pobj)
{
    (void)pobj;
}

bool SNetObjRef::FCanSetFromPart(const CLo *pobj)
{
    return pobj == nullptr;
}

void SNetObjRef::Write(CBitWriter &writer) const
{
    if (m_id == -1) {
        writer.WriteBits(1, 1);
        return;
    }
    writer.WriteBits(0, 1);
    writer.WriteBits(uint32_t(m_id), 32);
    writer.WriteBits(uint32_t(m_iSub), kcbitNetSubIndex);
}
