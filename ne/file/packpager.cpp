#include "ne/file/packpager.h"

#include "ne/file/pack.h"
#include "ne/file/packkind.h"
#include "ne/file/packreq.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"
#include "ne/world/gamemode.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// The pager's page records.
constexpr int kcbPage = 24;
constexpr uint64_t kcbPageAlign = 8;
constexpr int kcPageInitial = 2560;
constexpr int kcPageGrow = 128;

constexpr uint64_t kHashNone = ~0ull;
constexpr int32_t kstateKeep = kstatePackLoaded;
constexpr int kkindPackGoldMission = 32;
constexpr int kkindPackSagewindMission = 34;

bool FKindBit(uint64_t grf, int kind)
{
    return (grf >> kind) & 1;
}

void NodeUnlink(CPackPager *ppager, CPackReqEntry *pnode)
{
    (pnode->pPrev ? pnode->pPrev->pNext : ppager->m_pnodeHead) = pnode->pNext;
    (pnode->pNext ? pnode->pNext->pPrev : ppager->m_pnodeTail) = pnode->pPrev;
    pnode->pNext = pnode->pPrev = nullptr;
}

// Puts the node just after pnodeAfter (at the head when null).
void NodeInsertAfter(CPackPager *ppager, CPackReqEntry *pnodeAfter, CPackReqEntry *pnode)
{
    pnode->pPrev = pnodeAfter;
    pnode->pNext = pnodeAfter ? pnodeAfter->pNext : ppager->m_pnodeHead;
    (pnode->pNext ? pnode->pNext->pPrev : ppager->m_pnodeTail) = pnode;
    (pnodeAfter ? pnodeAfter->pNext : ppager->m_pnodeHead) = pnode;
}

void OnTicketDone(CPackTicket *pticket, void *pvNode);

} // namespace

CPackPager g_packpager;

CPackPager::CPackPager()
    : m_slotheapPage(MEMK_PackPager, kcPageInitial, kcPageGrow, CSlotHeap::s_cBlockUnbounded,
                     "CPackPager::m_slotheapPage", 0, kcbPageAlign, kcbPage)
{
}

CPackPager::~CPackPager()
{
    while (m_preqHead)
        RemoveReq(m_preqHead);
}

void CPackPager::SetDirtyIfListed(const CPackReq *preq)
{
    if (preq->m_fListed)
        m_fDirty = 1;
}

void CPackPager::InsertReq(CPackReq *preq)
{
    if (preq->m_fListed)
        return;
    CPackReq *preqAt = m_preqHead;
    for (; preqAt; preqAt = preqAt->m_preqNext) {
        if (preqAt->m_class < preq->m_class)
            break;
        if (preqAt->m_class == preq->m_class &&
            (preq->m_priority < preqAt->m_priority ||
             (preq->m_priority == preqAt->m_priority && preq->m_serial < preqAt->m_serial)))
            break;
    }
    preq->m_preqNext = preqAt;
    preq->m_preqPrev = preqAt ? preqAt->m_preqPrev : m_preqTail;
    (preq->m_preqPrev ? preq->m_preqPrev->m_preqNext : m_preqHead) = preq;
    (preqAt ? preqAt->m_preqPrev : m_preqTail) = preq;
    preq->m_fListed = 1;
    m_fDirty = 1;
}

void CPackPager::RemoveReq(CPackReq *preq)
{
    if (!preq->m_fListed)
        return;
    (preq->m_preqPrev ? preq->m_preqPrev->m_preqNext : m_preqHead) = preq->m_preqNext;
    (preq->m_preqNext ? preq->m_preqNext->m_preqPrev : m_preqTail) = preq->m_preqPrev;
    preq->m_preqNext = preq->m_preqPrev = nullptr;
    preq->m_fListed = 0;
    m_fDirty = 1;
}

int32_t CPackPager::AddReqEntry(CPackReq *preq, uint64_t hashPack, int kind)
{
    constexpr int32_t knSpareInitial = 0xffff;
    if (hashPack == kHashNone || kind < 0 || kind >= kcPackKind || preq->m_fLocked)
        return -1;
    preq->m_aryentry.Append(
        SPackReqEntry{hashPack, uint8_t(kind), uint8_t(kstatePackSpawned), 0, knSpareInitial});
    SetDirtyIfListed(preq);
    return preq->m_aryentry.C() - 1;
}

int32_t CPackPager::AddReqEntryUnique(CPackReq *preq, uint64_t hashPack, int kind)
{
    const int32_t i = preq->FindEntry(hashPack);
    return i >= 0 ? i : AddReqEntry(preq, hashPack, kind);
}

void CPackPager::ClearReqEntries(CPackReq *preq)
{
    preq->m_aryentry.Free();
    SetDirtyIfListed(preq);
}

void CPackPager::ResetReqEntries(CPackReq *preq)
{
    while (preq->m_aryentry.C() > 0)
        preq->m_aryentry.RemoveAt(preq->m_aryentry.C() - 1); // the storage stays
    SetDirtyIfListed(preq);
}

void CPackPager::SetReqState(CPackReq *preq, uint8_t mode)
{
    if (preq->m_mode == mode)
        return;
    preq->m_mode = mode;
    SetDirtyIfListed(preq);
}

void CPackPager::SetEntryMode(CPackReq *preq, int32_t i, int32_t state)
{
    if (i < 0 || i >= preq->m_aryentry.C() || (state != kstatePackLoaded && state != kstatePackSpawned))
        return;
    if (preq->m_aryentry[i].stateExpected == state)
        return;
    preq->m_aryentry[i].stateExpected = uint8_t(state);
    SetDirtyIfListed(preq);
}

void CPackPager::AcquireSubBits(uint64_t grfKind)
{
    for (int k = 0; k < 64; ++k) {
        if (FKindBit(grfKind, k) && ++m_acKeepOnly[k] == 1) {
            m_grfKeepOnly |= uint64_t(1) << k;
            m_fForce = 1;
        }
    }
}

void CPackPager::ReleaseSubBits(uint64_t grfKind)
{
    for (int k = 0; k < 64; ++k) {
        // A release without its acquire leaves the count at 0.
        if (FKindBit(grfKind, k) && m_acKeepOnly[k] > 0 && --m_acKeepOnly[k] == 0) {
            m_grfKeepOnly &= ~(uint64_t(1) << k);
            m_fForce = 1;
        }
    }
}

void CPackPager::AcquireWantBits(uint64_t grfKind)
{
    for (int k = 0; k < 64; ++k) {
        if (FKindBit(grfKind, k) && ++m_acBlock[k] == 1) {
            m_grfBlock |= uint64_t(1) << k;
            m_fForce = 1;
            AcquireSubBits(uint64_t(1) << k);
        }
    }
}

void CPackPager::ReleaseWantBits(uint64_t grfKind)
{
    for (int k = 0; k < 64; ++k) {
        if (FKindBit(grfKind, k) && m_acBlock[k] > 0 && --m_acBlock[k] == 0) {
            m_grfBlock &= ~(uint64_t(1) << k);
            m_fForce = 1;
            ReleaseSubBits(uint64_t(1) << k);
        }
    }
}

void CPackPager::FlushDeferred()
{
    if (m_aryhashFailed.FEmpty())
        return;
    m_aryhashFailed.Free();
    m_fDirty = 1;
}

void CPackPager::AddFailed(uint64_t hashPack)
{
    for (uint64_t hash : m_aryhashFailed) {
        if (hash == hashPack)
            return;
    }
    m_aryhashFailed.Append(hashPack);
}

void CPackPager::SteerEntry(CPackReqEntry *pnode, int32_t state)
{
    if (pnode->pticket) {
        if (pnode->pticket->m_stateRequested != state)
            pnode->pticket->FRetarget(state);
        return;
    }
    if (!pnode->ppack || pnode->ppack->m_statePublic == state)
        return;
    pnode->pticket = PPackTicketNewFor(&g_packset, pnode->ppack, state, &PackPagerDeadline, nullptr);
    if (pnode->pticket)
        pnode->pticket->SetCallback(&OnTicketDone, pnode);
}

void CPackPager::NodeFree(CPackReqEntry *pnode)
{
    NodeUnlink(this, pnode);
    m_mpnode.erase(pnode->entry.hashPack);
    if (pnode->pticket)
        pnode->pticket->m_pfnDone = nullptr;
    ReleasePackTicket(&pnode->pticket);
    DropObjectRef(reinterpret_cast<CBasic **>(&pnode->ppack));
    g_slotheapPackReqEntry.Free(pnode);
}

void CPackPager::ReleaseHeld()
{
    while (m_pnodeHead)
        NodeFree(m_pnodeHead);
}

void CPackPager::Process()
{
    if (m_fForce)
        m_fForce = 0;
    else if (!m_fDirty)
        return;
    m_fDirty = 0;

    const int16_t *acLimit = g_packpagepools.m_acPackKindLimit;
    int32_t acWanted[kcPackKind] = {};
    std::vector<SPackReqEntry> aentryWanted;
    std::unordered_set<uint64_t> sethashWanted;
    auto fFailed = [this](uint64_t hash) {
        for (uint64_t hashFailed : m_aryhashFailed) {
            if (hashFailed == hash)
                return true;
        }
        return false;
    };

    // Collect, request by request; an all-or-nothing request that cannot have every pack
    // gets none of them.
    for (CPackReq *preq = m_preqHead; preq; preq = preq->m_preqNext) {
        const size_t centryBefore = aentryWanted.size();
        int32_t acWantedBefore[kcPackKind];
        std::copy(acWanted, acWanted + kcPackKind, acWantedBefore);
        bool fRolledBack = false;
        for (const SPackReqEntry &entry : preq->m_aryentry) {
            const int k = entry.kind;
            if (k >= kcPackKind || sethashWanted.count(entry.hashPack))
                continue;
            bool fRefused = acWanted[k] >= acLimit[k] || FKindBit(m_grfBlock, k) || fFailed(entry.hashPack);
            if (!fRefused && FKindBit(m_grfKeepOnly, k)) {
                const CPack *ppack = g_packset.PPackFind(entry.hashPack);
                fRefused = !ppack || ppack->m_statePublic == kstatePackUnloaded;
            }
            if (fRefused) {
                if (preq->m_mode == 0) {
                    aentryWanted.resize(centryBefore);
                    std::copy(acWantedBefore, acWantedBefore + kcPackKind, acWanted);
                    fRolledBack = true;
                    break;
                }
                continue;
            }
            // A pack twice in one request counts once.
            bool fDuplicate = false;
            for (size_t i = centryBefore; i < aentryWanted.size(); ++i)
                fDuplicate = fDuplicate || aentryWanted[i].hashPack == entry.hashPack;
            if (fDuplicate)
                continue;
            ++acWanted[k];
            aentryWanted.push_back(entry);
        }
        if (!fRolledBack) {
            for (size_t i = centryBefore; i < aentryWanted.size(); ++i)
                sethashWanted.insert(aentryWanted[i].hashPack);
        }
    }

    // Room per kind, and how many unwanted held packs must unload to make it.
    int32_t acRoom[kcPackKind], acEvict[kcPackKind];
    int32_t acHeld[kcPackKind] = {}, acHeldWanted[kcPackKind] = {};
    for (CPackReqEntry *pnode = m_pnodeHead; pnode; pnode = pnode->pNext) {
        const int k = pnode->entry.kind;
        ++acHeld[k];
        if (sethashWanted.count(pnode->entry.hashPack))
            ++acHeldWanted[k];
    }
    for (int k = 0; k < kcPackKind; ++k) {
        acRoom[k] = acLimit[k] - acHeld[k];
        const int32_t cNew = acWanted[k] - acHeldWanted[k];
        acEvict[k] = cNew - acRoom[k] > 0 ? cNew - acRoom[k] : 0;
    }

    // Unwanted held packs, the longest unwanted first: unload to make room, else keep.
    const int kindCoopOnly = FIsSagewindMode() ? kkindPackGoldMission : kkindPackSagewindMission;
    for (CPackReqEntry *pnode = m_pnodeTail; pnode;) {
        CPackReqEntry *pnodePrev = pnode->pPrev;
        const int k = pnode->entry.kind;
        if (!sethashWanted.count(pnode->entry.hashPack)) {
            int32_t state = kstateKeep;
            if (acEvict[k] > 0) {
                --acEvict[k];
                state = kstatePackUnloaded;
            } else if (FKindBit(m_grfBlock | m_grfUnload, k) || k == kindCoopOnly) {
                state = kstatePackUnloaded;
            }
            SteerEntry(pnode, state);
        }
        pnode = pnodePrev;
    }

    // Wanted packs, in order: held ones move up front, new ones are taken while there is room.
    CPackReqEntry *pnodeLast = nullptr;
    for (const SPackReqEntry &entry : aentryWanted) {
        const int k = entry.kind;
        CPackReqEntry *pnode = nullptr;
        auto it = m_mpnode.find(entry.hashPack);
        if (it != m_mpnode.end()) {
            pnode = it->second;
            if (pnode != pnodeLast) {
                NodeUnlink(this, pnode);
                NodeInsertAfter(this, pnodeLast, pnode);
            }
        } else {
            if (acRoom[k] <= 0)
                continue;
            pnode = static_cast<CPackReqEntry *>(g_slotheapPackReqEntry.PvAlloc());
            if (!pnode)
                continue;
            --acRoom[k];
            *pnode = CPackReqEntry{nullptr, nullptr, entry, nullptr, nullptr};
            pnode->ppack = PPackFindOrCreateHash(&g_packset, entry.hashPack, k);
            m_mpnode.emplace(entry.hashPack, pnode);
            NodeInsertAfter(this, pnodeLast, pnode);
        }
        pnodeLast = pnode;
        int32_t state = kstatePackSpawned;
        if (FKindBit(m_grfKeepOnly, k)) {
            state = kstateKeep;
            for (uint64_t hash : m_aryhashSpawn)
                state = hash == entry.hashPack ? kstatePackSpawned : state;
        }
        SteerEntry(pnode, state);
    }
}

namespace {

void OnTicketDone(CPackTicket *pticket, void *pvNode)
{
    CPackReqEntry *pnode = static_cast<CPackReqEntry *>(pvNode);
    CPackPager *ppager = &g_packpager;
    if (pnode->pticket == pticket)
        ReleasePackTicket(&pnode->pticket);
    if (pticket->m_result > CPackTicket::kResultAbandoned) {
        ppager->AddFailed(pnode->entry.hashPack);
        ppager->m_fDirty = 1;
    }
    if (pnode->ppack && pnode->ppack->m_statePublic != kstatePackUnloaded)
        return;
    ppager->m_fDirty = 1;
    ppager->m_mpnode.erase(pnode->entry.hashPack);
    NodeUnlink(ppager, pnode);
    DropObjectRef(reinterpret_cast<CBasic **>(&pnode->ppack));
    g_slotheapPackReqEntry.Free(pnode);
}

} // namespace

void PackPagerDeadline(CPackTicket *pticket, int64_t usNow, void *, int64_t *pusDeadline, int32_t *ppriority)
{
    const SPackKindProps *pprops = pticket->m_ppack ? PPackKindProps(pticket->m_ppack->m_kind) : nullptr;
    *pusDeadline = usNow + (pprops ? pprops->dusDeadline : 0);
    *ppriority = pprops ? pprops->priority : 5;
}
