#include "tools/worldkit/spawnsetkit.h"

#include "ne/core/hashname.h"
#include "ne/object/lodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/loary.h"
#include "ne/world/proxyfiledata.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnaction.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnsetdef.h"
#include "tools/xpps/xppstext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace worldkit {

namespace {

constexpr int32_t kcidLoDataFirst = 712;
constexpr int32_t kcidLoDataLast = 1160;

const char *const s_apszFault[kcFault] = {
    "none",     "node-parent", "first-object", "object-range", "link-base",    "object-node", "object-parent",
    "local-id", "link",        "count",        "directory",    "site-actions", "array-links",
    "directory-align", "directory-start",
};

constexpr int32_t kcidLo = 2;
constexpr int32_t kcidSiteDataFirst = 930;
constexpr int32_t kcidSiteDataLast = 936;
constexpr int32_t kcOverstatedFault = 1 << 20;
constexpr int32_t kcbDirectoryEntry = 16;

constexpr uint32_t kibActionTags = 24;    // the tag list's address in an action record
constexpr uint32_t kibActionHandler = 40; // the handler's
static_assert(offsetof(SSpawnAction, m_atag) == kibActionTags);
static_assert(offsetof(SSpawnAction, m_phandler) == kibActionHandler);

bool FSiteData(int32_t cid)
{
    return cid >= kcidSiteDataFirst && cid <= kcidSiteDataLast;
}

// Where the site and array tables sit in their definitions and in an action.
struct STableFields
{
    STableFields()
    {
        const SProxySiteBaseData site;
        const SLoAryData ary;
        auto off = [](const void *pvBase, const void *pvField) {
            return uint32_t(static_cast<const uint8_t *>(pvField) - static_cast<const uint8_t *>(pvBase));
        };
        ibActions = off(&site, &site.m_aaction);
        ibActionCount = off(&site, &site.m_caction);
        ibLinks = off(&ary, &ary.m_aiLink);
        ibLinkCount = off(&ary, &ary.m_cLink);
    }
    uint32_t ibActions, ibActionCount, ibLinks, ibLinkCount;
};

// An action record with its tag list and handler given by the caller.
SSpawnAction ActionRecord(const SActionDesc &action)
{
    SSpawnAction rec;
    rec.m_nameid = action.nameid;
    rec.m_keySub = action.keySub;
    rec.m_cid = action.cid;
    rec.m_ctag = int32_t(action.atag.size());
    return rec;
}

SSpawnNodeRecord NodeRecord(const SNodeDesc &node)
{
    SSpawnNodeRecord rec{};
    rec.m_nameid = node.nameid;
    rec.m_iParent = node.iParent;
    rec.m_iFirstObject = node.iFirstObject;
    rec.m_iObjectEnd = node.iObjectEnd;
    rec.m_iLinkBase = node.iLinkBase;
    for (int i = 0; i < 4; ++i)
        rec.m_abFlag[i] = (node.grfFlag >> i) & 1;
    rec.m_dDepth = node.dDepth;
    return rec;
}

SSpawnRecord ObjectRecord(const SObjectDesc &obj)
{
    SSpawnRecord rec;
    rec.Init();
    rec.m_iNode = obj.iNode;
    rec.m_iParent = obj.iParent;
    rec.m_wSpawn = obj.wSpawn;
    std::memcpy(rec.m_aPos, obj.aPos, sizeof(rec.m_aPos));
    std::memcpy(rec.m_aRot, obj.aRot, sizeof(rec.m_aRot));
    std::memcpy(rec.m_aScale, obj.aScale, sizeof(rec.m_aScale));
    rec.m_idLocal = obj.idLocal;
    return rec;
}

uint32_t Align(uint32_t ib, uint32_t cbAlign)
{
    return (ib + cbAlign - 1) / cbAlign * cbAlign;
}

} // namespace

SSpawnSetDesc TreeFixture(int cNode, int cObjectPerNode, int32_t cid)
{
    SSpawnSetDesc desc;
    for (int i = 0; i < cNode; ++i) {
        SNodeDesc node;
        node.iParent = int16_t(i == 0 ? -1 : (i - 1) / 2);
        node.iFirstObject = int16_t(cObjectPerNode > 0 ? i * cObjectPerNode : -1);
        node.iObjectEnd = int16_t(cObjectPerNode > 0 ? i * cObjectPerNode + 1 : -1);
        node.iLinkBase = int16_t(i * cObjectPerNode);
        node.nameid = 0x1000 + uint64_t(i);
        node.dDepth = 1;
        desc.anode.push_back(node);
        for (int j = 0; j < cObjectPerNode; ++j) {
            SObjectDesc obj;
            const int iObj = i * cObjectPerNode + j;
            obj.cid = cid;
            obj.iNode = int16_t(i);
            obj.iParent = int16_t(j == 0 ? -1 : i * cObjectPerNode);
            obj.idLocal = int16_t(iObj);
            obj.nameid = 0x2000 + uint64_t(iObj);
            obj.aPos[0] = float(iObj + 1);
            desc.aobj.push_back(obj);
            desc.aiLink.push_back(int16_t(iObj));
        }
    }
    desc.cId = int16_t(std::max(1, cNode));
    return desc;
}

void AddSiteDefinition(SSpawnSetDesc *pdesc, int cAction)
{
    SObjectDesc site;
    site.cid = kcidSiteData;
    site.iNode = 0;
    site.aaction.resize(size_t(std::max(cAction, 0)));
    for (SActionDesc &action : site.aaction)
        action.cid = kcidLo;
    pdesc->aobj.push_back(site);
}

void AddArrayDefinition(SSpawnSetDesc *pdesc)
{
    SObjectDesc ary;
    ary.cid = kcidArrayData;
    ary.iNode = 0;
    for (size_t i = 0; i < pdesc->aiLink.size(); ++i)
        ary.aiArrayLink.push_back(int32_t(i));
    pdesc->aobj.push_back(ary);
}

const char *PszFault(EFault fault)
{
    const int i = int(fault);
    return i >= 0 && i < kcFault ? s_apszFault[i] : "?";
}

bool FFaultFromName(const char *psz, EFault *pfault)
{
    for (int i = 0; i < kcFault; ++i) {
        if (!std::strcmp(psz, s_apszFault[i])) {
            *pfault = EFault(i);
            return true;
        }
    }
    *pfault = EFault::None;
    return false;
}

void ApplyFault(SSpawnSetDesc *pdesc, EFault fault)
{
    const int16_t cObj = int16_t(pdesc->aobj.size());
    SNodeDesc &node = pdesc->anode.back();
    SObjectDesc &obj = pdesc->aobj.back();
    switch (fault) {
    case EFault::None:
        break;
    case EFault::NodeParentNotBefore:
        node.iParent = int16_t(pdesc->anode.size() - 1);
        break;
    case EFault::FirstObjectOutside:
        node.iFirstObject = cObj;
        node.iObjectEnd = int16_t(cObj + 1);
        break;
    case EFault::ObjectRangeReversed:
        node.iFirstObject = 0;
        node.iObjectEnd = -1;
        break;
    case EFault::LinkBaseOutside:
        node.iLinkBase = int16_t(pdesc->aiLink.size() + 1);
        break;
    case EFault::ObjectNodeOutside:
        obj.iNode = int16_t(pdesc->anode.size());
        break;
    case EFault::ObjectParentNotBefore:
        obj.iParent = int16_t(cObj - 1);
        break;
    case EFault::LocalIdNegative:
        obj.idLocal = -7;
        break;
    case EFault::LinkOutside:
        pdesc->aiLink.push_back(cObj);
        break;
    case EFault::CountWithoutTable:
        pdesc->fDropNodeTable = true;
        break;
    case EFault::DirectoryUnsorted:
        pdesc->fUnsortDirectory = true;
        break;
    case EFault::SiteActionsOutside:
        obj.cid = kcidSiteData;
        obj.aaction = {SActionDesc{}};
        obj.cOverstated = kcOverstatedFault;
        break;
    case EFault::ArrayLinksOutside:
        obj.cid = kcidArrayData;
        obj.aiArrayLink = {0};
        obj.cOverstated = kcOverstatedFault;
        break;
    case EFault::DirectoryEndMisaligned:
        pdesc->dbDirectoryEnd = kcbDirectoryEntry / 2;
        break;
    case EFault::DirectoryEndBeforeStart:
        pdesc->fDirectoryEndBeforeStart = true;
        break;
    }
}

bool FDirectoryFault(EFault fault)
{
    return fault == EFault::DirectoryUnsorted || fault == EFault::DirectoryEndMisaligned ||
           fault == EFault::DirectoryEndBeforeStart;
}

bool FPackOnlyFault(EFault fault)
{
    return FDirectoryFault(fault) || fault == EFault::SiteActionsOutside || fault == EFault::ArrayLinksOutside;
}

CSpawnSetImage::CSpawnSetImage(const SSpawnSetDesc &desc, CPack *ppack) : m_pdef(new SSpawnSetDef{})
{
    const size_t cNode = desc.anode.size(), cObj = desc.aobj.size();
    m_abNode.resize(cNode * sizeof(SSpawnNodeRecord));
    m_abObject.resize(cObj * sizeof(SSpawnRecord));
    m_aiLink = desc.aiLink;
    m_appslot.reserve(cNode + cObj);
    auto slotFor = [this](SLoadable *pload) -> SLoadable *const * {
        m_appslot.push_back(new SLoadable *(pload));
        return m_appslot.back();
    };
    // Tables the image owns: a site's actions (with their tags and handlers) and an array's
    // links.
    auto table = [this](size_t cb) {
        m_apbTable.push_back(std::make_unique<uint8_t[]>(std::max<size_t>(cb, 1)));
        std::memset(m_apbTable.back().get(), 0, std::max<size_t>(cb, 1));
        return m_apbTable.back().get();
    };
    auto setTables = [&table](SLoadable *pload, const SObjectDesc &obj) {
        if (FSiteData(obj.cid) && !obj.aaction.empty()) {
            auto *aaction =
                reinterpret_cast<SSpawnAction *>(table(obj.aaction.size() * sizeof(SSpawnAction)));
            for (size_t i = 0; i < obj.aaction.size(); ++i) {
                const SActionDesc &action = obj.aaction[i];
                aaction[i] = ActionRecord(action);
                if (!action.atag.empty()) {
                    auto *atag = reinterpret_cast<int64_t *>(table(action.atag.size() * sizeof(int64_t)));
                    std::copy(action.atag.begin(), action.atag.end(), atag);
                    aaction[i].m_atag = atag;
                }
                if (action.fHandler)
                    aaction[i].m_phandler = reinterpret_cast<const SSpawnInjectionData *>(table(16));
            }
            auto *psite = static_cast<SProxySiteBaseData *>(pload);
            psite->m_aaction = aaction;
            psite->m_caction = int32_t(obj.aaction.size()) + obj.cOverstated;
        }
        if (obj.cid == kcidArrayData && !obj.aiArrayLink.empty()) {
            // A record made at run time owns its links.
            auto *pary = static_cast<SLoAryData *>(pload);
            pary->SetLinks(obj.aiArrayLink.data(), int32_t(obj.aiArrayLink.size()));
            pary->m_cLink += obj.cOverstated;
        }
    };
    auto make = [&setTables](int32_t cid, uint64_t nameid, const SObjectDesc *pobj) -> SLoadable * {
        SLoadable *pload = static_cast<SLoadable *>(PvCreateClassInstance(cid, nullptr));
        if (!pload)
            return nullptr;
        if (cid >= kcidLoDataFirst && cid <= kcidLoDataLast)
            static_cast<SLoData *>(pload)->m_nameid = nameid;
        if (pobj) {
            setTables(pload, *pobj);
            if (pobj->fnInit)
                pobj->fnInit(pload);
        }
        SLoData::AddRef(pload);
        return pload;
    };
    for (size_t i = 0; i < cNode; ++i) {
        SSpawnNodeRecord rec = NodeRecord(desc.anode[i]);
        SLoadable *pload = desc.anode[i].fData ? make(kcidNodeData, ~0ull, nullptr) : nullptr;
        m_apdataNode.push_back(pload);
        rec.m_ppproxydata = pload ? reinterpret_cast<SProxyFileData *const *>(slotFor(pload)) : nullptr;
        std::memcpy(&m_abNode[i * sizeof(rec)], &rec, sizeof(rec));
    }
    for (size_t i = 0; i < cObj; ++i) {
        SSpawnRecord rec = ObjectRecord(desc.aobj[i]);
        SLoadable *pload = desc.aobj[i].cid == kcidNoData
                               ? nullptr
                               : make(desc.aobj[i].cid, desc.aobj[i].nameid, &desc.aobj[i]);
        m_apdataObject.push_back(pload);
        rec.m_ppdata = pload ? reinterpret_cast<SLoData *const *>(slotFor(pload)) : nullptr;
        std::memcpy(&m_abObject[i * sizeof(rec)], &rec, sizeof(rec));
    }
    SSpawnSetDef &def = *m_pdef;
    def.m_ppackDefault = ppack;
    def.m_anode =
        cNode && !desc.fDropNodeTable ? reinterpret_cast<const SSpawnNodeRecord *>(m_abNode.data()) : nullptr;
    def.m_cNode = int32_t(cNode);
    def.m_arec = cObj ? reinterpret_cast<const SSpawnRecord *>(m_abObject.data()) : nullptr;
    def.m_cRec = int32_t(cObj);
    def.m_aiLink = m_aiLink.empty() ? nullptr : m_aiLink.data();
    def.m_cLink = int32_t(m_aiLink.size());
    def.m_cId = desc.cId;
    def.m_cIndexStatic = desc.cIndexStatic;
}

CSpawnSetImage::~CSpawnSetImage()
{
    for (SLoadable *pload : m_apdataObject)
        SLoData::Release(pload);
    for (SLoadable *pload : m_apdataNode)
        SLoData::Release(pload);
    for (SLoadable **ppslot : m_appslot)
        delete ppslot;
}

SXppsPack SpawnSetPack(const SSpawnSetDesc &desc, int16_t kind, const std::string &strEntryName)
{
    // The data section: the object table, the definition, the spawn-set record and its
    // fix-up record, the node and object records, the link table, then the data records.
    // Each data record is a default instance of its class, at a stride that holds the largest.
    uint32_t kcbData = 64;
    auto cbOf = [](int32_t cid) {
        return cid >= 0 && cid < kcClassRecord ? g_aclassrec[cid].m_cbInstance : 0u;
    };
    kcbData = std::max(kcbData, cbOf(kcidNodeData));
    for (const SObjectDesc &obj : desc.aobj)
        kcbData = std::max(kcbData, cbOf(obj.cid));
    kcbData = Align(kcbData, 16);
    const uint32_t cNode = uint32_t(desc.anode.size()), cObj = uint32_t(desc.aobj.size());
    std::vector<uint32_t> aiSlotNode(cNode, 0), aiSlotObject(cObj, 0);
    uint32_t cData = 0;
    for (uint32_t i = 0; i < cNode; ++i)
        aiSlotNode[i] = desc.anode[i].fData ? cData++ : ~0u;
    for (uint32_t i = 0; i < cObj; ++i)
        aiSlotObject[i] = desc.aobj[i].cid == kcidNoData ? ~0u : cData++;

    const uint32_t ibDef = Align(8 + 8 * cData, 16);
    const uint32_t ibRecord = ibDef + uint32_t(Align(sizeof(SSpawnSetDef), 16));
    const uint32_t ibFixupRecord = ibRecord + 32;
    const uint32_t ibRecordPointer = ibFixupRecord + 16;
    const uint32_t ibNode = ibRecordPointer + 16;
    const uint32_t ibObject = ibNode + cNode * 32;
    const uint32_t ibLink = ibObject + cObj * 64;
    const uint32_t ibDataFirst = Align(ibLink + 2 * uint32_t(desc.aiLink.size()), 16);
    // After the data: per node with data, the slots of its objects' definitions, then its name
    // table.
    struct SNodeTables
    {
        uint32_t ibSlots = 0, ibDir = 0;
        std::vector<uint32_t> aiSlot;
        std::vector<std::pair<int64_t, uint32_t>> aentry; // hash, slot
    };
    std::vector<SNodeTables> atables(cNode);
    uint32_t ibTables = ibDataFirst + cData * kcbData;
    for (uint32_t i = 0; i < cNode; ++i) {
        if (aiSlotNode[i] == ~0u)
            continue;
        SNodeTables &t = atables[i];
        for (uint32_t j = 0; j < cObj; ++j) {
            if (uint32_t(desc.aobj[j].iNode) != i || aiSlotObject[j] == ~0u)
                continue;
            t.aiSlot.push_back(aiSlotObject[j]);
            if (desc.aobj[j].nameid != ~0ull)
                t.aentry.push_back({int64_t(desc.aobj[j].nameid), aiSlotObject[j]});
        }
        std::sort(t.aentry.begin(), t.aentry.end());
        if (desc.fUnsortDirectory)
            std::reverse(t.aentry.begin(), t.aentry.end());
        t.ibSlots = ibTables;
        t.ibDir = Align(t.ibSlots + 8 * uint32_t(t.aiSlot.size()), 16);
        ibTables = t.ibDir + 16 * uint32_t(t.aentry.size());
    }
    // Then per object with data: a site's actions, their tag lists and handler records; an
    // array's link numbers.
    struct SObjectTables
    {
        uint32_t ibActions = 0, ibLinks = 0;
        std::vector<uint32_t> aibTags, aibHandler;
    };
    std::vector<SObjectTables> aobjtables(cObj);
    for (uint32_t i = 0; i < cObj; ++i) {
        const SObjectDesc &obj = desc.aobj[i];
        if (aiSlotObject[i] == ~0u)
            continue;
        SObjectTables &t = aobjtables[i];
        if (FSiteData(obj.cid) && !obj.aaction.empty()) {
            t.ibActions = Align(ibTables, 16);
            ibTables = t.ibActions + uint32_t(obj.aaction.size() * sizeof(SSpawnAction));
            for (const SActionDesc &action : obj.aaction) {
                t.aibTags.push_back(action.atag.empty() ? 0 : Align(ibTables, 8));
                ibTables =
                    action.atag.empty() ? ibTables : t.aibTags.back() + 8 * uint32_t(action.atag.size());
                t.aibHandler.push_back(action.fHandler ? Align(ibTables, 16) : 0);
                ibTables = action.fHandler ? t.aibHandler.back() + 16 : ibTables;
            }
        }
        if (obj.cid == kcidArrayData && !obj.aiArrayLink.empty()) {
            t.ibLinks = Align(ibTables, 8);
            ibTables = t.ibLinks + 4 * uint32_t(obj.aiArrayLink.size());
        }
    }
    // An offset at the very end of a section links to nothing, so a table that ends the data
    // would lose its stored end address: keep a spare line after the last table.
    std::string b(ibTables + 16, '\0');
    std::vector<uint32_t> aplace;
    std::vector<SXppsFixup> afixup = {{6, 0}, {14, ibDef}, {1, ibFixupRecord}};

    XppsPutAt(&b, 0, cData, 8);
    for (uint32_t i = 0; i < cData; ++i) {
        XppsPutAt(&b, 8 + 8 * i, ibDataFirst + i * kcbData, 8);
        aplace.push_back(8 + 8 * i);
        afixup.push_back({11, 8 + 8 * i});
    }
    auto slotOffset = [](uint32_t iSlot) { return 8 + 8 * iSlot; };

    SSpawnSetDef def{};
    const uint64_t hashEntry = uint64_t(HashName(strEntryName.c_str()));
    std::memcpy(def.m_abHeader, &hashEntry, 8);
    def.m_cNode = int32_t(cNode);
    def.m_cRec = int32_t(cObj);
    def.m_cLink = int32_t(desc.aiLink.size());
    def.m_cId = desc.cId;
    def.m_cIndexStatic = desc.cIndexStatic;
    std::memcpy(&b[ibDef], &def, sizeof(def));
    if (!desc.fDropNodeTable) {
        XppsPutAt(&b, ibDef + 16, ibNode, 8);
        aplace.push_back(ibDef + 16);
    }
    XppsPutAt(&b, ibDef + 32, ibObject, 8);
    XppsPutAt(&b, ibDef + 64, ibLink, 8);
    aplace.insert(aplace.end(), {ibDef + 32, ibDef + 64});

    XppsPutAt(&b, ibRecord + 24, hashEntry, 8);
    b[ibFixupRecord] = 1; // the pack's own spawn set
    XppsPutAt(&b, ibFixupRecord + 8, ibRecordPointer, 8);
    XppsPutAt(&b, ibRecordPointer, ibRecord, 8);
    aplace.insert(aplace.end(), {ibFixupRecord + 8, ibRecordPointer});

    for (uint32_t i = 0; i < cNode; ++i) {
        SSpawnNodeRecord rec = NodeRecord(desc.anode[i]);
        rec.m_ppproxydata = nullptr;
        std::memcpy(&b[ibNode + 32 * i], &rec, sizeof(rec));
        if (aiSlotNode[i] != ~0u) {
            XppsPutAt(&b, ibNode + 32 * i, slotOffset(aiSlotNode[i]), 8);
            aplace.push_back(ibNode + 32 * i);
        }
    }
    for (uint32_t i = 0; i < cObj; ++i) {
        SSpawnRecord rec = ObjectRecord(desc.aobj[i]);
        std::memcpy(&b[ibObject + 64 * i], &rec, sizeof(rec));
        if (aiSlotObject[i] != ~0u) {
            XppsPutAt(&b, ibObject + 64 * i, slotOffset(aiSlotObject[i]), 8);
            aplace.push_back(ibObject + 64 * i);
        }
    }
    for (size_t i = 0; i < desc.aiLink.size(); ++i)
        XppsPutAt(&b, ibLink + 2 * uint32_t(i), uint16_t(desc.aiLink[i]), 2);

    auto putData = [&](uint32_t iSlot, int32_t cid, uint64_t nameid,
                       const std::function<void(SLoadable *)> &fnInit) {
        SLoadable *pload = static_cast<SLoadable *>(PvCreateClassInstance(cid, nullptr));
        if (!pload)
            return;
        if (cid >= kcidLoDataFirst && cid <= kcidLoDataLast)
            static_cast<SLoData *>(pload)->m_nameid = nameid;
        if (fnInit)
            fnInit(pload);
        uint8_t *pb = reinterpret_cast<uint8_t *>(&b[ibDataFirst + iSlot * kcbData]);
        std::memcpy(pb, pload, cbOf(cid));
        SLoadable header; // the pack becomes the owner when it binds; no count is held
        header.m_cid = cid;
        std::memcpy(pb, &header, sizeof(header));
        SLoData::AddRef(pload);
        SLoData::Release(pload);
    };
    const SProxyFileData proxydata;
    auto fieldOffset = [&proxydata](const void *pvField) {
        return uint32_t(static_cast<const uint8_t *>(pvField) -
                        reinterpret_cast<const uint8_t *>(&proxydata));
    };
    const uint32_t ibSlotsField = fieldOffset(&proxydata.m_appslot);
    const uint32_t ibCountField = fieldOffset(&proxydata.m_cSlot);
    const uint32_t ibDirField = fieldOffset(&proxydata.m_dir.m_aentry);
    const uint32_t ibDirEndField = fieldOffset(&proxydata.m_dir.m_c);
    for (uint32_t i = 0; i < cNode; ++i) {
        if (aiSlotNode[i] == ~0u)
            continue;
        putData(aiSlotNode[i], kcidNodeData, ~0ull, {});
        const SNodeTables &t = atables[i];
        const uint32_t ibData = ibDataFirst + aiSlotNode[i] * kcbData;
        for (size_t j = 0; j < t.aiSlot.size(); ++j) {
            XppsPutAt(&b, t.ibSlots + 8 * uint32_t(j), slotOffset(t.aiSlot[j]), 8);
            aplace.push_back(t.ibSlots + 8 * uint32_t(j));
        }
        XppsPutAt(&b, ibData + ibCountField, t.aiSlot.size(), 4);
        if (!t.aiSlot.empty()) {
            XppsPutAt(&b, ibData + ibSlotsField, t.ibSlots, 8);
            aplace.push_back(ibData + ibSlotsField);
        }
        for (size_t j = 0; j < t.aentry.size(); ++j) {
            XppsPutAt(&b, t.ibDir + 16 * uint32_t(j), uint64_t(t.aentry[j].first), 8);
            XppsPutAt(&b, t.ibDir + 16 * uint32_t(j) + 8, slotOffset(t.aentry[j].second), 8);
            aplace.push_back(t.ibDir + 16 * uint32_t(j) + 8);
        }
        if (!t.aentry.empty()) {
            XppsPutAt(&b, ibData + ibDirField, t.ibDir, 8);
            const uint32_t ibDirEnd = desc.fDirectoryEndBeforeStart
                                          ? t.ibDir - kcbDirectoryEntry
                                          : t.ibDir + 16 * uint32_t(t.aentry.size()) + desc.dbDirectoryEnd;
            XppsPutAt(&b, ibData + ibDirEndField, ibDirEnd, 8);
            aplace.insert(aplace.end(), {ibData + ibDirField, ibData + ibDirEndField});
        }
    }
    for (uint32_t i = 0; i < cObj; ++i) {
        if (aiSlotObject[i] != ~0u)
            putData(aiSlotObject[i], desc.aobj[i].cid, desc.aobj[i].nameid, desc.aobj[i].fnInit);
    }
    const STableFields fields;
    for (uint32_t i = 0; i < cObj; ++i) {
        const SObjectDesc &obj = desc.aobj[i];
        const SObjectTables &t = aobjtables[i];
        const uint32_t ibData = aiSlotObject[i] == ~0u ? 0 : ibDataFirst + aiSlotObject[i] * kcbData;
        if (t.ibActions) {
            XppsPutAt(&b, ibData + fields.ibActions, t.ibActions, 8);
            XppsPutAt(&b, ibData + fields.ibActionCount,
                      uint32_t(obj.aaction.size()) + uint32_t(obj.cOverstated), 4);
            aplace.push_back(ibData + fields.ibActions);
            for (size_t j = 0; j < obj.aaction.size(); ++j) {
                const SActionDesc &action = obj.aaction[j];
                const uint32_t ibAction = t.ibActions + uint32_t(j * sizeof(SSpawnAction));
                SSpawnAction rec = ActionRecord(action);
                std::memcpy(&b[ibAction], &rec, sizeof(rec));
                if (t.aibTags[j]) {
                    for (size_t k = 0; k < action.atag.size(); ++k)
                        XppsPutAt(&b, t.aibTags[j] + 8 * uint32_t(k), uint64_t(action.atag[k]), 8);
                    XppsPutAt(&b, ibAction + kibActionTags, t.aibTags[j], 8);
                    aplace.push_back(ibAction + kibActionTags);
                }
                if (t.aibHandler[j]) {
                    XppsPutAt(&b, ibAction + kibActionHandler, t.aibHandler[j], 8);
                    aplace.push_back(ibAction + kibActionHandler);
                }
            }
        }
        if (t.ibLinks) {
            for (size_t j = 0; j < obj.aiArrayLink.size(); ++j)
                XppsPutAt(&b, t.ibLinks + 4 * uint32_t(j), uint32_t(obj.aiArrayLink[j]), 4);
            XppsPutAt(&b, ibData + fields.ibLinks, t.ibLinks, 8);
            XppsPutAt(&b, ibData + fields.ibLinkCount,
                      uint32_t(obj.aiArrayLink.size()) + uint32_t(obj.cOverstated), 4);
            aplace.push_back(ibData + fields.ibLinks);
        }
    }

    std::sort(aplace.begin(), aplace.end());
    std::sort(afixup.begin(), afixup.end(),
              [](const SXppsFixup &a, const SXppsFixup &c) { return a.target < c.target; });
    constexpr uint32_t kibLinkSection = 0x100000;
    SXppsPack pack;
    pack.kind = kind;
    pack.asection.push_back({0, 0, b, afixup});
    pack.agroup.push_back({0, int32_t(cData), 0}); // the data's load hooks run
    CXppsLinkStream stream;
    stream.Ilnk({{0, aplace}});
    pack.asection.push_back({2, kibLinkSection, stream.Finish(), {{0, kibLinkSection}}});
    return pack;
}

bool FDumpSpawnSets(const std::string &bytes, std::string *pstrOut, std::string *pstrError)
{
    SXppsFileView view;
    if (!FXppsFileView(bytes, &view, pstrError))
        return false;
    auto rd = [&bytes, &view](uint64_t ib, int cb) { return view.Rd(bytes, ib, cb); };
    const uint64_t ibData = view.ibData, cbData = view.cbData, cfixup = view.cfixup;
    // Pack offsets are stored unlinked: an offset into the data area.
    auto at = [&](uint64_t off, int cb) { return off + uint64_t(cb) <= cbData ? rd(ibData + off, cb) : 0; };
    std::string &out = *pstrOut;
    char sz[256];
    const uint64_t ibFixups = view.ibFixups;
    for (uint64_t i = 0; i < cfixup; ++i) {
        const uint64_t ibf = ibFixups + i * 12;
        if (rd(ibf + 10, 1) != 14)
            continue;
        const uint64_t ibDef = rd(ibf + 4, 4);
        const int32_t cNode = int32_t(at(ibDef + 24, 4)), cObj = int32_t(at(ibDef + 40, 4));
        const int32_t cLink = int32_t(at(ibDef + 72, 4)), cIndex = int32_t(at(ibDef + 84, 4));
        const uint64_t ibNode = at(ibDef + 16, 8), ibObj = at(ibDef + 32, 8), ibLink = at(ibDef + 64, 8);
        std::snprintf(sz, sizeof(sz),
                      "spawn set 0x%016llx at 0x%llx: %d nodes, %d objects, %d links, %d ids, %d indices\n",
                      (unsigned long long)at(ibDef, 8), (unsigned long long)ibDef, cNode, cObj, cLink,
                      int(int16_t(at(ibDef + 80, 2))), cIndex);
        out += sz;
        for (int32_t n = 0; n < cNode && n < 32768; ++n) {
            const uint64_t ib = ibNode + 32 * uint64_t(n);
            std::snprintf(sz, sizeof(sz),
                          "  node %d parent %d objects [%d, %d) links @%d name 0x%llx flags %llu%llu%llu%llu "
                          "depth %llu%s\n",
                          n, int(int16_t(at(ib + 16, 2))), int(int16_t(at(ib + 18, 2))),
                          int(int16_t(at(ib + 20, 2))), int(int16_t(at(ib + 22, 2))),
                          (unsigned long long)at(ib + 8, 8), (unsigned long long)(at(ib + 24, 1) & 1),
                          (unsigned long long)(at(ib + 25, 1) & 1), (unsigned long long)(at(ib + 26, 1) & 1),
                          (unsigned long long)(at(ib + 27, 1) & 1), (unsigned long long)at(ib + 28, 1),
                          at(ib, 8) ? "" : " (no data)");
            out += sz;
        }
        for (int32_t o = 0; o < cObj && o < 32768; ++o) {
            const uint64_t ib = ibObj + 64 * uint64_t(o);
            const uint64_t ibSlot = at(ib, 8);
            const uint64_t ibData0 = ibSlot ? at(ibSlot, 8) : 0;
            std::snprintf(sz, sizeof(sz), "  object %d class %d node %d parent %d local id %d\n", o,
                          ibData0 ? int(int32_t(at(ibData0 + 16, 4))) : -1, int(int16_t(at(ib + 8, 2))),
                          int(int16_t(at(ib + 10, 2))), int(int16_t(at(ib + 58, 2))));
            out += sz;
        }
        if (cLink > 0) {
            out += "  links";
            for (int32_t l = 0; l < cLink && l < 32768; ++l)
                out += " " + std::to_string(int(int16_t(at(ibLink + 2 * uint64_t(l), 2))));
            out += "\n";
        }
    }
    return true;
}

} // namespace worldkit
