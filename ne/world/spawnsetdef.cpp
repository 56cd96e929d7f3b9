#include "ne/world/spawnsetdef.h"

#include "extern/qvapp/Src/qvlog.h"

#include <cstddef>

// The places packs store the fields in.
static_assert(offsetof(SSpawnSetDef, m_ppackDefault) == 8);
static_assert(offsetof(SSpawnSetDef, m_anode) == 16);
static_assert(offsetof(SSpawnSetDef, m_cNode) == 24);
static_assert(offsetof(SSpawnSetDef, m_arec) == 32);
static_assert(offsetof(SSpawnSetDef, m_cRec) == 40);
static_assert(offsetof(SSpawnSetDef, m_ainjection) == 48);
static_assert(offsetof(SSpawnSetDef, m_cInjection) == 56);
static_assert(offsetof(SSpawnSetDef, m_aiLink) == 64);
static_assert(offsetof(SSpawnSetDef, m_cLink) == 72);
static_assert(offsetof(SSpawnSetDef, m_cId) == 80);
static_assert(offsetof(SSpawnSetDef, m_cIndexStatic) == 84);
static_assert(offsetof(SSpawnNodeRecord, m_iParent) == 16);
static_assert(offsetof(SSpawnNodeRecord, m_abFlag) == 24);
static_assert(offsetof(SSpawnNodeRecord, m_dDepth) == 28);
static_assert(offsetof(SSpawnRecord, m_iNode) == 8);
static_assert(offsetof(SSpawnRecord, m_bSpawn) == 15);
static_assert(offsetof(SSpawnRecord, m_aPos) == 16);
static_assert(offsetof(SSpawnRecord, m_aRot) == 28);
static_assert(offsetof(SSpawnRecord, m_aScale) == 44);
static_assert(offsetof(SSpawnRecord, m_idLocal) == 58);

void SSpawnRecord::Init()
{
    *this = SSpawnRecord{}; // every byte from the spawn byte to +55 zero
    m_ppdata = nullptr;
    m_iNode = -1;
    m_iParent = -1;
    m_wSpawn = 0xffff;
    m_bSpawnFlags = 31 << 3;
    m_nCopied = -1;
    m_idLocal = -1;
}

namespace {

bool FRefuse(const char *pszFault, int i)
{
    qv::LogChannel("World", "Spawn set definition refused: %s (record %d)\n", pszFault, i);
    return false;
}

bool FTable(const void *pv, int c)
{
    return c >= 0 && (c == 0 || pv);
}

} // namespace

bool FSpawnSetDefinitionValid(const SSpawnSetDef *pdef)
{
    if (!pdef)
        return FRefuse("no definition", -1);
    if (!FTable(pdef->m_anode, pdef->m_cNode) || !FTable(pdef->m_arec, pdef->m_cRec) ||
        !FTable(pdef->m_ainjection, pdef->m_cInjection) || !FTable(pdef->m_aiLink, pdef->m_cLink))
        return FRefuse("a table's count does not match its data", -1);
    for (int i = 0; i < pdef->m_cNode; ++i) {
        const SSpawnNodeRecord &node = pdef->m_anode[i];
        if (node.m_iParent >= i)
            return FRefuse("node's parent does not come before it", i);
        if (node.m_iFirstObject >= pdef->m_cRec)
            return FRefuse("node's first object is outside the object records", i);
        if (node.m_iFirstObject >= 0 &&
            (node.m_iObjectEnd < node.m_iFirstObject || node.m_iObjectEnd > pdef->m_cRec))
            return FRefuse("node's object range is outside the object records", i);
        if (node.m_iLinkBase < 0 || node.m_iLinkBase > pdef->m_cLink)
            return FRefuse("node's link base is outside the link table", i);
    }
    for (int i = 0; i < pdef->m_cRec; ++i) {
        const SSpawnRecord &rec = pdef->m_arec[i];
        if (rec.m_iNode < 0 || rec.m_iNode >= pdef->m_cNode)
            return FRefuse("object's node is outside the node records", i);
        if (rec.m_iParent >= i)
            return FRefuse("object's parent does not come before it", i);
        if (rec.m_idLocal < -1)
            return FRefuse("object's local id is negative", i);
    }
    for (int i = 0; i < pdef->m_cInjection; ++i) {
        const SSpawnInjection &inj = pdef->m_ainjection[i];
        if (inj.m_iObject < 0 || inj.m_iObject >= pdef->m_cRec || inj.m_iNode < 0 ||
            inj.m_iNode >= pdef->m_cNode)
            return FRefuse("injection names an object or node outside the records", i);
    }
    for (int i = 0; i < pdef->m_cLink; ++i) {
        if (pdef->m_aiLink[i] < -1 || pdef->m_aiLink[i] >= pdef->m_cRec)
            return FRefuse("link names an object outside the object records", i);
    }
    return true;
}
