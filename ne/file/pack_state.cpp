#include "ne/file/pack_state.h"
#include "ne/coop/netsessionpacks.h"

#include "ne/environ/environpacks.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/pack.h"
#include "ne/file/packheader.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"
#include "ne/file/texman.h"

namespace {

// The public state of each internal state.
constexpr int8_t kastatePublic[23] = {0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 3, 5, 5, 5, 4, 6};

constexpr int8_t kkindPackSky = 3;
constexpr uint64_t kgrfWantSkyParts = 0x3000000; // want bits 24 and 25
constexpr int8_t kkindPackFileChecked = 31;
constexpr uint32_t kTableEnviron = 2;

void Unpin(CPack *ppack)
{
    if (!ppack->m_fPinned)
        return;
    ppack->m_fPinned = 0;
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

void ReleaseHeader(CPack *ppack)
{
    if (ppack->m_pheader) {
        ppack->m_pheader->Release();
        ppack->m_pheader = nullptr;
    }
}

// The working data of the state goes; a request still running is cancelled and waited
// for, so the worker never writes into memory given back.
void DestroyStepCtx(CPack *ppack)
{
    SPackStepCtx &ctx = ppack->m_ctx;
    if (ctx.pop) {
        if (g_famgr.OpStatus(ctx.pop, false) == FASTK_Pending)
            g_famgr.Cancel(ctx.pop, true);
        ReleaseUnderOwnerLock(ctx.pop);
    }
    if (ctx.pheader)
        ctx.pheader->Release();
    ctx = SPackStepCtx{};
}

void EnterState(CPack *ppack, int32_t state)
{
    switch (state) {
    case 0:
    case 1:
        PackCancelOpen(ppack);
        break;
    case 2:
        ReleaseHeader(ppack);
        ppack->m_err = 0;
        Unpin(ppack);
        break;
    case 5:
        PackEnterOpen(ppack);
        break;
    case 6:
        PackEnterHeader(ppack);
        break;
    case 7:
        PackEnterToc(ppack);
        break;
    case 8:
        PackEnterSections(ppack);
        break;
    case 9:
        FPackFileClosing(ppack);
        break;
    case 12:
        PackRunLoadHooks(ppack);
        break;
    case 13:
        PackActivate(ppack);
        ppack->SetState(17);
        break;
    case 14:
        if (ppack->m_kind == kkindPackSky)
            g_packpager.AcquireWantBits(kgrfWantSkyParts);
        break;
    case 15:
        PackDeactivate(ppack);
        ppack->SetState(16);
        break;
    case 16:
        PackFree(ppack);
        ppack->SetState(2);
        break;
    case 19:
        PackEnterSpawn(ppack);
        break;
    case 20:
        PackFinishSpawn(ppack);
        ppack->SetState(22);
        break;
    case 21:
        PackEnterDespawn(ppack);
        break;
    case 22:
        PackEnterSpawned(ppack);
        break;
    default:
        break;
    }
}

void StepState(CPack *ppack)
{
    const int32_t stateR = PackRequestedState(ppack);
    CPackTicket *pticket = ppack->m_pticketActive;
    switch (ppack->m_state) {
    case 0:
        if (FPackFileClosing(ppack))
            return;
        if (ppack->m_fPinned) {
            ppack->m_tFileStamp = 0;
            if (ppack->m_pheader) {
                ppack->m_pheader->Reset();
                ReleaseHeader(ppack);
            }
            if (pticket && pticket->m_result == CPackTicket::kResultPending)
                pticket->Complete(&g_packset, ppack->m_err);
            Unpin(ppack);
        }
        if (PackRequestedState(ppack) > 0)
            ppack->SetState(2);
        return;
    case 1:
        if (!FPackFileClosing(ppack))
            ppack->SetState(2);
        return;
    case 2:
        if (stateR == kstatePackLoaded || stateR == kstatePackSpawned)
            ppack->SetState(3);
        return;
    case 3:
        if (stateR == 0) {
            ppack->SetState(2);
            return;
        }
        if ((pticket && g_packset.FRelatedKindBusy(pticket)) || g_packset.FAnyPackInFileIo())
            return;
        ppack->SetState(4);
        return;
    case 4:
        if (ppack->m_kind == kkindPackFileChecked)
            PackStepFileCheck(ppack);
        else
            ppack->SetState(5);
        return;
    case 5:
        PackStepOpen(ppack);
        return;
    case 6:
        PackStepHeader(ppack);
        return;
    case 7:
        PackStepToc(ppack);
        return;
    case 8:
        PackStepSections(ppack);
        return;
    case 9:
        if (stateR == 0) {
            ppack->SetState(1);
            return;
        }
        if (!FPackFileClosing(ppack))
            ppack->SetState(10);
        return;
    case 10:
        PackStepBind(ppack);
        return;
    case 11:
        if (pticket && g_packset.FRelatedKindBusy(pticket))
            return;
        if (g_texman.FManifestReadPending()) {
            g_packset.m_fTexturePump = 1;
            return;
        }
        ppack->SetState(12);
        return;
    case 12:
        if (!g_texman.FOwnerTexturesReady(ppack->m_ptexowner)) {
            g_packset.m_fTexturePump = 1;
            return;
        }
        ppack->SetState(13);
        return;
    case 14:
        if (ppack->m_kind == kkindPackSky && g_nEnvironBusy != 0)
            return;
        ppack->SetState(15);
        return;
    case 17:
        if (stateR == 0) {
            ppack->SetState(14);
        } else if (stateR == kstatePackSpawned) {
            const int kind = ppack->m_kind;
            if (ppack->m_fLimit == 0 && kind >= 0 && kind < 36 &&
                g_packset.m_acSpawned[kind] >= g_packpagepools.m_acPackKindLimit[kind])
                return;
            ppack->SetState(18);
        }
        return;
    case 18:
        if (pticket && g_packset.FRelatedKindBusy(pticket))
            return;
        if ((ppack->m_wBinding >> 16) == kTableEnviron &&
            !FEnvironPackReady(int32_t(ppack->m_wBinding & 0xffff)))
            return;
        if (!g_texman.FOwnerTexturesReady(ppack->m_ptexowner)) {
            g_packset.m_fTexturePump = 1;
            return;
        }
        ppack->SetState(19);
        return;
    case 19:
        PackStepSpawn(ppack);
        return;
    case 21:
        PackStepDespawn(ppack);
        return;
    case 22:
        if (stateR >= 0 && stateR != kstatePackSpawned)
            ppack->SetState(21);
        return;
    default:
        return;
    }
}

} // namespace

int32_t PackRequestedState(const CPack *ppack)
{
    return ppack->m_pticketActive ? ppack->m_pticketActive->m_stateRequested : -1;
}

void PackTicketDeadline(CPack *ppack, int64_t *pusDeadline, int32_t *ppriority)
{
    *pusDeadline = kusFaClockOrigin;
    *ppriority = kFaPriorityDefault;
    if (ppack->m_pticketActive)
        ppack->m_pticketActive->QueryDeadline(g_packset.m_usNow, pusDeadline, ppriority);
}

void PackFail(CPack *ppack, int32_t err)
{
    ppack->m_err = err;
    ppack->SetState(0);
}

void CPack::SetState(int32_t state)
{
    if (state == m_state || state < 0 || state > 22)
        return;
    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, this);
    const int32_t stateOld = m_state;
    if (stateOld == 2) {
        if (!m_fPinned) {
            m_fPinned = 1;
            ++refcount;
        }
        m_err = 0;
    } else if (stateOld == 0) {
        m_err = 0;
    } else if (stateOld == 14 && m_kind == kkindPackSky) {
        g_packpager.ReleaseWantBits(kgrfWantSkyParts);
    }
    DestroyStepCtx(this);
    m_state = state;
    m_frameState = int32_t(PackFrameNow());
    const int8_t statePublic = kastatePublic[state];
    if (statePublic != m_statePublic) {
        const int8_t statePublicOld = m_statePublic;
        m_statePublic = statePublic;
        if (statePublic == 0)
            g_texman.FreeOwnerTable(&m_ptexowner);
        g_packset.NotifyStateChange(this, statePublicOld, statePublic);
    }
    EnterState(this, state);
    DropObjectRef(&pbasicHeld);
}

void CPack::Step()
{
    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, this);
    g_packset.SetCurrentPack(this);
    const int32_t stateStart = m_state;
    for (;;) {
        const int32_t state = m_state;
        StepState(this);
        if (m_state == state)
            break;
    }
    ReportPackState(this);
    g_packset.SetCurrentPack(nullptr);
    if (m_state != stateStart)
        g_packset.m_fProgress = 1;
    DropObjectRef(&pbasicHeld);
}
