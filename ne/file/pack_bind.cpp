#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/platform_time.h"
#include "ne/file/pack.h"
#include "ne/file/pack_state.h"
#include "ne/file/packformat.h"
#include "ne/file/packheader.h"
#include "ne/file/packset.h"
#include "ne/file/pagepools.h"
#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/object/spawncontext.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/reflect/loadhooks.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/spliceenv.h"
#include "ne/world/fixuprecords.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The bind pass, the object hooks, spawning and freeing of the pack state machine.

namespace {

enum : uint8_t
{
    kfixupSpawnSet = 1,
    kfixupObjectTable = 6,
    kfixupOwnerRecord = 11,
    kfixupExportTable = 13,
    kfixupNamedEntry = 14,
    kfixupRegistered = 21,
    kfixupThirdTable = 25,
    kfixupIndexTable = 26,
};

constexpr uint8_t kgrfGroupActive = 0x1;
constexpr uint8_t kgrfGroupRegistered = 0x2;
constexpr int32_t kcidDefinitionFirst = 712;
constexpr int32_t kcidDefinitionLast = 1160;
constexpr int32_t kcSpawnLarge = 20;
constexpr int32_t kSignalPackSpawned = 176;
constexpr int32_t kSignalPackUnspawning = 177;
constexpr uint32_t kibSpawnSetName = 24;
constexpr float kflIdentityTolerance = 1e-4f;

const SPackFixup *AFixup(const SPackSection &section)
{
    return reinterpret_cast<const SPackFixup *>(section.fixups);
}

// The fix-up's target when the record fits its own section; null otherwise.
uint8_t *PbTarget(CPack *ppack, const SPackSection &section, const SPackFixup &fixup, uint64_t cb)
{
    (void)ppack;
    if (fixup.target < section.offset || uint64_t(fixup.target - section.offset) + cb > section.cb ||
        !section.address)
        return nullptr;
    return reinterpret_cast<uint8_t *>(section.address) + (fixup.target - section.offset);
}

uint64_t QwAt(const uint8_t *pb)
{
    uint64_t qw;
    std::memcpy(&qw, pb, sizeof(qw));
    return qw;
}

void StorePack(CPack *ppack, void *pv)
{
    std::memcpy(pv, &ppack, sizeof(ppack));
}

void LogRefused(const CPack *ppack, const char *pszWhat, uint32_t target)
{
    qv::LogChannel("QvStorage", "Pack %s: %s at %u refused\n", ppack->m_strName.Psz(), pszWhat, target);
}

// The objects of one group: their addresses from the object table, each checked to lie in
// the pack with its class id in the table.
struct SGroup
{
    int32_t iFirst;
    int32_t cObject;
    int16_t scope;
    uint8_t grf;
    uint8_t bReserved;
};
static_assert(sizeof(SGroup) == 12);

SGroup *AGroup(const CPack *ppack, int32_t *pcgroup)
{
    *pcgroup = 0;
    if (!ppack->m_pheader || !ppack->m_pheader->ptoc)
        return nullptr;
    const SPackTocView view = PackTocView(ppack->m_pheader->ptoc);
    *pcgroup = view.pbGroups ? view.cgroup : 0;
    return reinterpret_cast<SGroup *>(view.pbGroups);
}

// The object count, bounded by the room the table had when it was published (link data may
// have written over the count since).
uint64_t CObjectInTable(const CPack *ppack)
{
    return ppack->m_pObjectTable ? std::min(ppack->m_pObjectTable[0], ppack->m_cObjectRoom) : 0;
}

SLoadable *PObject(const CPack *ppack, int64_t i)
{
    const uint64_t *pqwTable = ppack->m_pObjectTable;
    if (!pqwTable || i < 0 || uint64_t(i) >= CObjectInTable(ppack))
        return nullptr;
    SLoadable *pload = reinterpret_cast<SLoadable *>(pqwTable[1 + i]);
    if (!pload || !ppack->FOwnsRange(pload, sizeof(SLoadable)))
        return nullptr;
    if (pload->m_cid < 0 || pload->m_cid >= kcClassRecord)
        return nullptr;
    return pload;
}

template <typename F> void ForEachObject(const CPack *ppack, const SGroup &group, F f)
{
    // Only the part of the group inside the object table.
    const int64_t cTable = int64_t(CObjectInTable(ppack));
    const int64_t iEnd = std::min<int64_t>(int64_t(group.iFirst) + group.cObject, cTable);
    for (int64_t i = std::max<int64_t>(group.iFirst, 0); i < iEnd; ++i) {
        if (SLoadable *pload = PObject(ppack, i))
            f(pload);
    }
}

void RunHook(SLoadable *pload, int slot)
{
    const PfnLoadHook pfn = PfnHookOfSlot(&g_aclassrec[pload->m_cid], slot);
    if (pfn && pfn != LoadHookDefault)
        pfn(pload);
}

bool FFiresSpawnSignals(const CPack *ppack)
{
    const int kind = ppack->m_kind;
    return PObjectDefinitionClass(ppack) || kind == 8 || kind == 23 || kind == 24 || kind == 25;
}

void FirePackSignal(CPack *ppack, int32_t signalNumber)
{
    CSignalArgs args;
    args.AppendObject(ppack, kcidPack);
    FireSignal(&g_signalhub, signalNumber, &args);
    args.Release();
}

CBasic **PpbasicSpawnDef(int kind)
{
    if (kind == 1 || kind == 3 || kind == 22)
        return &g_worldmgr.m_pbasicSpawnDefA;
    if (kind == 14)
        return &g_worldmgr.m_pbasicSpawnDefB;
    return nullptr;
}

bool FIsIdentity(const float *pmat)
{
    for (int i = 0; i < 16; ++i) {
        const float flWant = (i % 5 == 0) ? 1.0f : 0.0f;
        if (std::fabs(pmat[i] - flWant) > kflIdentityTolerance)
            return false;
    }
    return true;
}

// The bind pass's fix-up types.
void ApplyBindFixup(CPack *ppack, const SPackSection &section, const SPackFixup &fixup)
{
    switch (fixup.type) {
    case kfixupSpawnSet: {
        const uint8_t *pbT = PbTarget(ppack, section, fixup, 16);
        uint8_t *pbP = pbT ? reinterpret_cast<uint8_t *>(QwAt(pbT + 8)) : nullptr;
        uint8_t *pbRecord =
            pbP && ppack->FOwnsRange(pbP, 8) ? reinterpret_cast<uint8_t *>(QwAt(pbP)) : nullptr;
        if (!pbRecord || !ppack->FOwnsRange(pbRecord, kibSpawnSetName + 8)) {
            LogRefused(ppack, "spawn-set record", fixup.target);
            return;
        }
        StorePack(ppack, pbRecord);
        if (pbT[0] == 1)
            ppack->m_pvSpawnSetRecord = pbRecord;
        return;
    }
    case kfixupOwnerRecord: {
        const uint8_t *pbT = PbTarget(ppack, section, fixup, 8);
        uint8_t *pbRecord = pbT ? reinterpret_cast<uint8_t *>(QwAt(pbT)) : nullptr;
        if (!pbRecord || !ppack->FOwnsRange(pbRecord, 8)) {
            LogRefused(ppack, "owner record", fixup.target);
            return;
        }
        StorePack(ppack, pbRecord);
        return;
    }
    case kfixupExportTable:
        if (uint8_t *pbT = PbTarget(ppack, section, fixup, 12))
            ppack->m_pvExportTable = pbT;
        else
            LogRefused(ppack, "export table", fixup.target);
        return;
    case kfixupNamedEntry:
        if (uint8_t *pbT = PbTarget(ppack, section, fixup, sizeof(SPackNamedEntry))) {
            SPackNamedEntry *pentry = reinterpret_cast<SPackNamedEntry *>(pbT);
            pentry->ppack = ppack;
            g_packset.RegisterEntry(pentry);
        } else {
            LogRefused(ppack, "named entry", fixup.target);
        }
        return;
    case kfixupRegistered:
        if (uint8_t *pbT = PbTarget(ppack, section, fixup, 8)) {
            StorePack(ppack, pbT);
            g_fixuprecordregistry.Register(pbT);
        } else {
            LogRefused(ppack, "registered record", fixup.target);
        }
        return;
    default:
        return;
    }
}

} // namespace

void PackPublishTable(CPack *ppack, const SPackSection *psection, const SPackFixup &fixup)
{
    switch (fixup.type) {
    case kfixupObjectTable: {
        uint8_t *pbT = PbTarget(ppack, *psection, fixup, 8);
        const uint64_t cObject = pbT ? QwAt(pbT) : 0;
        const uint64_t cbLeft = pbT ? psection->cb - (fixup.target - psection->offset) : 0;
        // The table is read as 64-bit words: one off their alignment is damaged.
        if (!pbT || (uintptr_t(pbT) & 7) != 0 || cObject > (cbLeft - 8) / 8) {
            LogRefused(ppack, "object table", fixup.target);
            return;
        }
        ppack->m_pObjectTable = reinterpret_cast<uint64_t *>(pbT);
        ppack->m_cObjectRoom = (cbLeft - 8) / 8;
        return;
    }
    case kfixupIndexTable: {
        uint8_t *pbT = PbTarget(ppack, *psection, fixup, 8);
        int32_t an[2] = {-1, -1};
        if (pbT)
            std::memcpy(an, pbT, sizeof(an));
        const uint64_t cbLeft = pbT ? psection->cb - (fixup.target - psection->offset) : 0;
        if (!pbT || an[0] < 0 || an[1] < 0 || (2 + uint64_t(an[0]) + uint64_t(an[1])) * 4 > cbLeft) {
            LogRefused(ppack, "index table", fixup.target);
            return;
        }
        ppack->m_pnIndexTable = reinterpret_cast<int32_t *>(pbT);
        return;
    }
    case kfixupThirdTable:
        if (uint8_t *pbT = PbTarget(ppack, *psection, fixup, 8))
            ppack->m_pvThirdTable = pbT;
        return;
    default:
        return;
    }
}

void PackUnpublishTables(CPack *ppack, const SPackSection *psection)
{
    const SPackFixup *afixup = AFixup(*psection);
    for (int32_t i = 0; i < psection->cFixup; ++i) {
        switch (afixup[i].type) {
        case kfixupObjectTable:
            ppack->m_pObjectTable = nullptr;
            break;
        case kfixupIndexTable:
            ppack->m_pnIndexTable = nullptr;
            break;
        case kfixupThirdTable:
            ppack->m_pvThirdTable = nullptr;
            break;
        default:
            break;
        }
    }
}

void PackStepBind(CPack *ppack)
{
    SPackStepCtx &ctx = ppack->m_ctx;
    SPackSection *asection = ppack->ASection();
    const int32_t csection = ppack->CSection();
    for (; ctx.isection < csection; ++ctx.isection, ctx.ifixup = 0) {
        const SPackSection &section = asection[ctx.isection];
        if (section.kind != 0 && section.kind != 3)
            continue;
        const SPackFixup *afixup = AFixup(section);
        while (ctx.ifixup < section.cFixup) {
            ApplyBindFixup(ppack, section, afixup[ctx.ifixup++]);
            if (ksd::Platform::MonotonicTicks() >= g_packset.m_tickSliceDeadline)
                return;
        }
    }
    ppack->SetState(11);
}

// The object table is outside input and the hooks write into the objects: an entry that is
// misaligned, outside the pack, named twice or too close to the next object for what the
// hooks touch is cleared, so no hook sees it.
void SanitizeObjectTable(CPack *ppack)
{
    uint64_t *pqwTable = ppack->m_pObjectTable;
    if (!pqwTable)
        return;
    const uint64_t c = CObjectInTable(ppack);
    std::vector<std::pair<uint64_t, uint64_t>> aentry; // address, table slot
    aentry.reserve(size_t(c));
    for (uint64_t i = 0; i < c; ++i) {
        const uint64_t address = pqwTable[1 + i];
        if (address && !(address & 7))
            aentry.push_back({address, i});
        else
            pqwTable[1 + i] = 0;
    }
    std::sort(aentry.begin(), aentry.end());
    for (size_t i = 0; i < aentry.size(); ++i) {
        const SLoadable *pload = reinterpret_cast<const SLoadable *>(aentry[i].first);
        bool fKeep = ppack->FOwnsRange(pload, sizeof(SLoadable));
        const bool fDefinition =
            fKeep && pload->m_cid >= kcidDefinitionFirst && pload->m_cid <= kcidDefinitionLast;
        const uint64_t cbTouched = fDefinition ? sizeof(SLoData) : sizeof(SLoadable);
        fKeep = fKeep && ppack->FOwnsRange(pload, cbTouched);
        if (i > 0 && aentry[i - 1].first == aentry[i].first)
            fKeep = false;
        const uint64_t addressTable = reinterpret_cast<uint64_t>(pqwTable);
        if (aentry[i].first < addressTable + 8 * (c + 1) && addressTable < aentry[i].first + cbTouched)
            fKeep = false; // the hooks would write into the table itself
        if (i + 1 < aentry.size() && aentry[i + 1].first != aentry[i].first &&
            aentry[i + 1].first - aentry[i].first < cbTouched)
            fKeep = false;
        if (!fKeep)
            pqwTable[1 + aentry[i].second] = 0;
    }
}

void PackRunLoadHooks(CPack *ppack)
{
    SanitizeObjectTable(ppack);
    static constexpr int8_t s_akindNoOrdinal[] = {0, 5, 6, 7, 10, 11, 13, 15, 16, 17, 19, 20, 21, 30, 35};
    bool fOrdinal = true;
    for (int8_t kind : s_akindNoOrdinal)
        fOrdinal = fOrdinal && kind != ppack->m_kind;
    if (fOrdinal)
        ppack->m_iManifest = int16_t(FindHashInSortedTable(&g_packset, ppack->m_hashName));
    int32_t cgroup;
    SGroup *agroup = AGroup(ppack, &cgroup);
    for (int32_t i = 0; i < cgroup; ++i) {
        if (agroup[i].grf & kgrfGroupActive)
            continue;
        ForEachObject(ppack, agroup[i], [ppack](SLoadable *pload) {
            pload->m_ppackOwner = ppack;
            RunHook(pload, kslotPostLoad);
        });
    }
}

void PackActivate(CPack *ppack)
{
    int32_t cgroup;
    SGroup *agroup = AGroup(ppack, &cgroup);
    for (int32_t i = 0; i < cgroup; ++i) {
        if (agroup[i].grf & kgrfGroupActive)
            continue;
        agroup[i].grf |= kgrfGroupActive;
        ForEachObject(ppack, agroup[i], [](SLoadable *pload) { RunHook(pload, kslotActivate); });
    }
    // The links of definitions about to be listed come from the file: clear them first, so
    // an object named by two groups is listed once and a later unlink trusts only its own.
    const auto fDefinition = [](const SLoadable *pload) {
        return pload->m_cid >= kcidDefinitionFirst && pload->m_cid <= kcidDefinitionLast;
    };
    for (int32_t i = 0; i < cgroup; ++i) {
        if (agroup[i].grf & kgrfGroupRegistered)
            continue;
        ForEachObject(ppack, agroup[i], [&](SLoadable *pload) {
            if (fDefinition(pload))
                static_cast<SLoData *>(pload)->m_pdataNext = static_cast<SLoData *>(pload)->m_pdataPrev =
                    nullptr;
        });
    }
    for (int32_t i = 0; i < cgroup; ++i) {
        if (agroup[i].grf & kgrfGroupRegistered)
            continue;
        agroup[i].grf |= kgrfGroupRegistered;
        ForEachObject(ppack, agroup[i], [&](SLoadable *pload) {
            if (!fDefinition(pload))
                return;
            SLoData *pdata = static_cast<SLoData *>(pload);
            const SDefinitionList *plist = g_worldmgr.PDefinitionListOfType(pdata->m_cid);
            if (plist && !pdata->m_pdataPrev && plist->m_pdataFirst != pdata)
                SDefinitionNode::LinkIntoTypeList(pdata);
        });
    }
}

void ReactivateBitmaps()
{
    constexpr int32_t kkindBitmapPack = 7;
    constexpr int32_t kcidBitmap = 699;
    for (CPack *ppack : g_packset.m_apack) {
        if (!ppack || ppack->m_kind != kkindBitmapPack)
            continue;
        int32_t cgroup;
        SGroup *agroup = AGroup(ppack, &cgroup);
        for (int32_t i = 0; i < cgroup; ++i) {
            ForEachObject(ppack, agroup[i], [](SLoadable *pload) {
                if (pload->m_cid != kcidBitmap)
                    return;
                if (const PfnLoadHook pfn = PfnHookOfSlot(&g_aclassrec[kcidBitmap], kslotActivate))
                    pfn(pload);
            });
        }
        return;
    }
}

void PackDeactivate(CPack *ppack)
{
    int32_t cgroup;
    SGroup *agroup = AGroup(ppack, &cgroup);
    for (int32_t i = 0; i < cgroup; ++i) {
        if (!(agroup[i].grf & kgrfGroupRegistered))
            continue;
        agroup[i].grf &= uint8_t(~kgrfGroupRegistered);
        ForEachObject(ppack, agroup[i], [](SLoadable *pload) { RunHook(pload, kslotUnlink); });
    }
    for (int32_t i = 0; i < cgroup; ++i) {
        if (!(agroup[i].grf & kgrfGroupActive))
            continue;
        agroup[i].grf &= uint8_t(~kgrfGroupActive);
        ForEachObject(ppack, agroup[i], [](SLoadable *pload) { RunHook(pload, kslotDeactivate); });
    }
}

void PackFree(CPack *ppack)
{
    SPackSection *asection = ppack->ASection();
    const int32_t csection = ppack->CSection();
    for (int32_t i = 0; i < csection; ++i) {
        const SPackSection &section = asection[i];
        if (!section.address || section.kind == 1 || section.kind == 4)
            continue;
        PackUnpublishTables(ppack, &section);
        const SPackFixup *afixup = AFixup(section);
        for (int32_t j = 0; j < section.cFixup; ++j) {
            const SPackFixup &fixup = afixup[j];
            switch (fixup.type) {
            case kfixupExportTable:
                ppack->m_pvExportTable = nullptr;
                break;
            case kfixupNamedEntry:
                if (uint8_t *pbT = PbTarget(ppack, section, fixup, sizeof(SPackNamedEntry)))
                    g_packset.UnregisterEntry(reinterpret_cast<SPackNamedEntry *>(pbT));
                break;
            case kfixupRegistered:
                if (uint8_t *pbT = PbTarget(ppack, section, fixup, 8))
                    g_fixuprecordregistry.Unregister(pbT);
                break;
            default:
                break;
            }
        }
    }
    int32_t cgroup;
    SGroup *agroup = AGroup(ppack, &cgroup);
    for (int32_t i = 0; i < cgroup; ++i)
        agroup[i].grf = 0;
    for (int32_t i = 0; i < csection; ++i) {
        if (asection[i].address)
            g_packpagepools.ReleaseSection(ppack, &asection[i]);
    }
    ppack->m_pvSpawnSetRecord = nullptr;
    ppack->m_allocMisc.FreeBlocks();
}

namespace {

// The spawn-set definition a pack's spawn-set record names: its named entry, which begins
// with the entry's name hash and pack; null without a record, an entry or room for it.
const SSpawnSetDef *PPackSpawnSetDef(CPack *ppack)
{
    if (!ppack->m_pvSpawnSetRecord)
        return nullptr;
    const uint64_t hash = QwAt(static_cast<const uint8_t *>(ppack->m_pvSpawnSetRecord) + kibSpawnSetName);
    const SPackNamedEntry *pentry = PPackEntryFind(&g_packset, ppack, hash);
    if (!pentry || !ppack->FOwnsRange(pentry, sizeof(SSpawnSetDef)))
        return nullptr;
    return reinterpret_cast<const SSpawnSetDef *>(pentry);
}

SXform XformOf(const float *pmat)
{
    SXform xf;
    for (int i = 0; i < 4; ++i)
        xf.row[i] = SVec4{pmat[4 * i], pmat[4 * i + 1], pmat[4 * i + 2], pmat[4 * i + 3]};
    return xf;
}

} // namespace

void PackEnterSpawn(CPack *ppack)
{
    const SSpawnSetDef *pdef = PPackSpawnSetDef(ppack);
    if (!pdef || pdef->m_cRec <= 0) {
        ppack->SetState(20);
        return;
    }
    if (!FSpawnSetDefinitionInPack(pdef, ppack) || !FSpawnSetDefinitionValid(pdef)) {
        qv::LogChannel("QvStorage", "Pack %s: spawn set refused\n", ppack->m_strName.Psz());
        ppack->SetState(20);
        return;
    }
    CSpawnSet *pspawnset = new CSpawnSet(pdef, ppack, nullptr);
    if (!pspawnset) {
        ppack->SetState(20);
        return;
    }
    pspawnset->AddRef();
    pspawnset->InitIdRanges();
    ppack->m_pspawnset = pspawnset;
    ppack->m_ctx.iSpawnPhase = 0;
    ppack->m_ctx.iSpawnItem = 0;
}

void PackStepSpawn(CPack *ppack)
{
    SPackStepCtx &ctx = ppack->m_ctx;
    CSpawnSet *pspawnset = ppack->m_pspawnset;
    // The definition lives in the pack's sections; a set without one (its entry left) ends here.
    const SSpawnSetDef *pdef = pspawnset ? pspawnset->m_pdef : nullptr;
    if (!pdef || PPackSpawnSetDef(ppack) != pdef) {
        ppack->SetState(20);
        return;
    }
    const SXform xfPack = XformOf(ppack->m_matPlacement);
    const uint32_t grf = FIsIdentity(ppack->m_matPlacement) ? 0 : kfSpawnPlace;
    const SSpawnContext spawnctx; // the pack's objects come from the default heap
    bool fFirst = true;
    auto fSliceOver = [&fFirst]() {
        const bool fOver = !fFirst && ksd::Platform::MonotonicTicks() >= g_packset.m_tickSliceDeadline;
        fFirst = false;
        return fOver;
    };
    auto nextPhase = [&ctx]() {
        ++ctx.iSpawnPhase;
        ctx.iSpawnItem = 0;
    };
    if (ctx.iSpawnPhase == 0) {
        for (; ctx.iSpawnItem < pdef->m_cNode; ++ctx.iSpawnItem) {
            if (fSliceOver())
                return;
            pspawnset->CreateDefinition(ctx.iSpawnItem, nullptr, &spawnctx);
        }
        nextPhase();
    }
    if (ctx.iSpawnPhase == 1) {
        for (; ctx.iSpawnItem < pdef->m_cRec; ++ctx.iSpawnItem) {
            if (fSliceOver())
                return;
            pspawnset->SpawnMember(grf, nullptr, -1, &xfPack, ctx.iSpawnItem, &spawnctx);
        }
        pspawnset->LinkMembers(nullptr);
        nextPhase();
    }
    if (ctx.iSpawnPhase == 2) {
        for (; ctx.iSpawnItem < pspawnset->m_aplo.C(); ++ctx.iSpawnItem) {
            if (fSliceOver())
                return;
            pspawnset->RunMemberInitialiser(ctx.iSpawnItem);
        }
        pspawnset->ApplyInjections();
        pspawnset->FireApplyProps();
        pspawnset->CompleteMemberSpawns();
        nextPhase();
    }
    ppack->SetState(20);
}

void PackFinishSpawn(CPack *ppack)
{
    // Timers the spawned objects create already due fire here, after the whole group started.
    SDueTimerScope scope;
    scope.Push();
    if (CBasic **ppbasic = PpbasicSpawnDef(ppack->m_kind)) {
        CBasic *pbasicOld = *ppbasic;
        *ppbasic = nullptr;
        TakeObjectRef(ppbasic, PObjectDefinitionClass(ppack));
        DropObjectRef(&pbasicOld);
    }
    if (ppack->m_pspawnset && ppack->m_pspawnset->m_aplo.C() >= kcSpawnLarge)
        g_worldmgr.m_fLargeSpawn = 1;
    scope.FireAll();
}

void PackEnterSpawned(CPack *ppack)
{
    if (FFiresSpawnSignals(ppack))
        FirePackSignal(ppack, kSignalPackSpawned);
}

void PackEnterDespawn(CPack *ppack)
{
    if (FFiresSpawnSignals(ppack))
        FirePackSignal(ppack, kSignalPackUnspawning);
    if (CBasic **ppbasic = PpbasicSpawnDef(ppack->m_kind))
        DropObjectRef(ppbasic);
    // The set lives on while its objects hold its nodes; the despawn step destroys them.
    if (CSpawnSet *pspawnset = ppack->m_pspawnset) {
        ppack->m_pspawnset = nullptr;
        CSpawnSet::Release(pspawnset);
    }
}

void PackStepDespawn(CPack *ppack)
{
    while (ppack->m_plinkFirst) {
        SPackLink *plink = ppack->m_plinkFirst;
        if (plink->m_plo)
            CLo::Destroy(plink->m_plo);
        if (ppack->m_plinkFirst == plink)
            ppack->RemoveObject(plink);
    }
    ppack->ReleaseClipStacks();
    if (ppack->m_frameState == int32_t(PackFrameNow()) && !g_packset.m_fPageInLoop)
        return;
    if (g_packset.m_fPageInLoop)
        g_worldmgr.FlushDespawnQueue();
    SpliceCollect();
    ppack->SetState(17);
}
