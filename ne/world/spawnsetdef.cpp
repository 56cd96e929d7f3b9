#include "ne/world/spawnsetdef.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/file/pack.h"
#include "ne/object/lodata.h"
#include "ne/reflect/loadable.h"
#include "ne/world/loary.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnaction.h"
#include "ne/world/spawner.h"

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

constexpr int32_t kcSpawnRecordMax = 32767; // records are named by 16-bit indices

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
    if (pdef->m_cNode > kcSpawnRecordMax || pdef->m_cRec > kcSpawnRecordMax ||
        pdef->m_cLink > kcSpawnRecordMax)
        return FRefuse("a table holds more records than 16-bit indices reach", -1);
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

namespace {

constexpr int32_t kcidProxyFileData = 1161;
constexpr int32_t kcidObjectDataFirst = 712;
constexpr int32_t kcidObjectDataLast = 1160;

bool FTableInPack(const CPack *ppack, const void *pv, int32_t c, uint64_t cbRecord)
{
    return c <= 0 || (pv && ppack->FOwnsRange(pv, uint64_t(c) * cbRecord));
}

// A reference (a pointer to the data pointer): null, a null target, or data of the class range
// inside the pack and owned by it (data no pack owns is freed with its last reference).
bool FReferenceInPack(const CPack *ppack, const void *pvRef, int32_t cidFirst, int32_t cidLast)
{
    if (!pvRef)
        return true;
    if (!ppack->FOwnsRange(pvRef, sizeof(void *)))
        return false;
    const SLoadable *pload = *static_cast<const SLoadable *const *>(pvRef);
    if (!pload)
        return true;
    return ppack->FOwnsRange(pload, sizeof(SLoadable)) && pload->m_ppackOwner == ppack &&
           pload->m_cid >= cidFirst && pload->m_cid <= cidLast;
}

// A site's actions with their tag lists and handlers, and an array's link numbers, lie in the
// pack with the definition that points at them.
const char *PszDataTableFault(const CPack *ppack, const SLoData *pdata)
{
    if (pdata->m_cid >= kcidProxySiteBaseData && pdata->m_cid <= kcidHeroSiteData) {
        const SProxySiteBaseData *psite = static_cast<const SProxySiteBaseData *>(pdata);
        if (psite->m_caction < 0 || psite->m_caction > kcSpawnRecordMax ||
            !FTableInPack(ppack, psite->m_aaction, psite->m_caction, sizeof(SSpawnAction)))
            return "site's actions lie outside the pack";
        for (int i = 0; i < psite->m_caction; ++i) {
            const SSpawnAction &action = psite->m_aaction[i];
            const SSpawnInjectionData *phandler = action.m_phandler;
            if (action.m_ctag < 0 || action.m_ctag > kcSpawnRecordMax ||
                !FTableInPack(ppack, action.m_atag, action.m_ctag, sizeof(int64_t)) ||
                (phandler && (!ppack->FOwnsRange(phandler, sizeof(SSpawnInjectionData)) ||
                              (phandler->m_pclass && !ppack->FOwnsRange(phandler->m_pclass, 8)))))
                return "site's action lies outside the pack";
        }
    }
    if (pdata->m_cid == kcidLoAryData) {
        const SLoAryData *pary = static_cast<const SLoAryData *>(pdata);
        if (pary->m_cLink < 0 || pary->m_cLink > kcSpawnRecordMax ||
            !FTableInPack(ppack, pary->m_aiLink, pary->m_cLink, sizeof(int32_t)))
            return "array's links lie outside the pack";
    }
    return nullptr;
}

} // namespace

bool FSpawnSetDefinitionInPack(const SSpawnSetDef *pdef, const CPack *ppack)
{
    if (!pdef || !ppack || !ppack->FOwnsRange(pdef, sizeof(SSpawnSetDef)))
        return FRefuse("the definition lies outside its pack", -1);
    if (pdef->m_cNode < 0 || pdef->m_cRec < 0 || pdef->m_cInjection < 0 || pdef->m_cLink < 0 ||
        pdef->m_cNode > kcSpawnRecordMax || pdef->m_cRec > kcSpawnRecordMax ||
        pdef->m_cLink > kcSpawnRecordMax || pdef->m_cInjection > kcSpawnRecordMax)
        return FRefuse("a table's count is out of range", -1);
    if (!FTableInPack(ppack, pdef->m_anode, pdef->m_cNode, sizeof(SSpawnNodeRecord)) ||
        !FTableInPack(ppack, pdef->m_arec, pdef->m_cRec, sizeof(SSpawnRecord)) ||
        !FTableInPack(ppack, pdef->m_ainjection, pdef->m_cInjection, sizeof(SSpawnInjection)) ||
        !FTableInPack(ppack, pdef->m_aiLink, pdef->m_cLink, sizeof(int16_t)))
        return FRefuse("a table lies outside its pack", -1);
    for (int i = 0; i < pdef->m_cNode; ++i) {
        if (!FReferenceInPack(ppack, pdef->m_anode[i].m_ppproxydata, kcidProxyFileData, kcidProxyFileData))
            return FRefuse("node's data is not a proxy file's inside the pack", i);
    }
    for (int i = 0; i < pdef->m_cRec; ++i) {
        if (!FReferenceInPack(ppack, pdef->m_arec[i].m_ppdata, kcidObjectDataFirst, kcidObjectDataLast))
            return FRefuse("object's definition is not an object definition inside the pack", i);
        // The script side a definition names lies in the pack too.
        const SLoData *pdata = pdef->m_arec[i].m_ppdata ? *pdef->m_arec[i].m_ppdata : nullptr;
        const SScriptBinding *pbinding = pdata ? pdata->m_pbinding : nullptr;
        if (pbinding && (!ppack->FOwnsRange(pbinding, sizeof(SScriptBinding)) ||
                         (pbinding->m_pclass && !ppack->FOwnsRange(pbinding->m_pclass, 8))))
            return FRefuse("object's script binding lies outside the pack", i);
        if (const char *pszFault = pdata ? PszDataTableFault(ppack, pdata) : nullptr)
            return FRefuse(pszFault, i);
    }
    for (int i = 0; i < pdef->m_cInjection; ++i) {
        const void *pv = pdef->m_ainjection[i].m_pinjection;
        if (pv && !ppack->FOwnsRange(pv, 16))
            return FRefuse("injection lies outside the pack", i);
    }
    return true;
}

const SSpawnSetDef *PSpawnSetDefOfEntry(const void *pventry)
{
    const SSpawnSetDef *pdef = static_cast<const SSpawnSetDef *>(pventry);
    if (!pdef)
        return nullptr;
    const CPack *ppack = pdef->m_ppackDefault;
    if (ppack && ppack->CSection() > 0 && !FSpawnSetDefinitionInPack(pdef, ppack))
        return nullptr;
    return pdef;
}
