// The save flow: the request queue, the commit, and the frame update that runs the save job
// and applies what it brings back.

#include "extern/qvapp/Src/qvsave.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/frameclock.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/profile/savefile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"

namespace {

constexpr int32_t kSignalSaveEnded = 255;
constexpr int32_t kdtickRetry = 14400; // ten seconds of game time
constexpr int kResetNewGame = 1;
constexpr int32_t kTaskGraphRunning = 2;

void FireSaveEnded(bool fSuccess)
{
    CSignalArgs args;
    args.args[args.count++].AssignBool(fSuccess ? 1 : 0);
    FireSignal(&g_signalhub, kSignalSaveEnded, &args);
    args.Release();
}

int32_t TickGame()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

bool FSaveKind(int32_t reqk)
{
    return reqk == SAVEREQK_Save || reqk == SAVEREQK_SaveToSlot;
}

} // namespace

CGameState::~CGameState()
{
    m_savejob.Join();
    for (CSaveRequest *preq : m_aprequest)
        delete preq;
    m_aprequest.m_c = 0;
}

qv::IQvSave *CGameState::PSaveService()
{
    if (m_savejob.m_psave)
        return m_savejob.m_psave;
    return qv::FServicesCreated() ? qv::GetSave() : nullptr;
}

namespace {

bool FCanSave(CGameState *pgs)
{
    qv::IQvSave *psave = pgs->PSaveService();
    return psave && psave->FIsActive() && pgs->m_fLive;
}

CSaveRequest *PAppendRequest(CGameState *pgs, int32_t reqk, int32_t slot)
{
    CSaveRequest *preq = new CSaveRequest;
    preq->m_reqk = reqk;
    preq->m_slot = slot;
    pgs->m_aprequest.Append(preq);
    return preq;
}

} // namespace

CSaveRequest *CGameState::PRequest(int32_t reqk, bool *pfFound)
{
    for (CSaveRequest *preq : m_aprequest) {
        if (preq->m_reqk == reqk && preq->m_state == SAVEREQSTATE_Queued) {
            *pfFound = true;
            return preq;
        }
    }
    *pfFound = false;
    return PAppendRequest(this, reqk, -1);
}

void CGameState::RequestSave(uint32_t grf, uint32_t grfSection)
{
    if (!FCanSave(this))
        return;
    bool fFound = false;
    CSaveRequest *preq = PRequest(SAVEREQK_Save, &fFound);
    preq->m_grf |= uint8_t(grf);
    preq->m_grfSection |= uint8_t(grfSection | PROFILESECTIONK_Progress);
    if (m_grfChanged != 0 && grfSection == PROFILESECTIONK_All)
        preq->m_fFull = 1;
}

void CGameState::RequestSaveToSlot(int32_t slot)
{
    if (FCanSave(this))
        PAppendRequest(this, SAVEREQK_SaveToSlot, slot)->m_grfSection = PROFILESECTIONK_All;
}

void CGameState::RequestSwitchSlot(int32_t slot)
{
    if (slot != -1)
        PAppendRequest(this, SAVEREQK_SwitchSlot, slot);
}

void CGameState::RequestLoadSlot(int32_t slot)
{
    if (slot != -1)
        PAppendRequest(this, SAVEREQK_LoadSlot, slot);
}

void CGameState::RequestDeleteSlot(int32_t slot)
{
    if (slot != -1)
        PAppendRequest(this, SAVEREQK_DeleteSlot, slot);
}

void CGameState::ResetRequests()
{
    while (m_aprequest.C() > 0)
        CompleteRequest(m_aprequest[0], SAVEREQSTATE_Failed);
    qv::IQvSave *psave = PSaveService();
    if (psave && psave->FIsActive())
        PAppendRequest(this, SAVEREQK_LoadAuto, -1);
    else
        Reset(kResetNewGame);
}

void CGameState::CompleteRequest(CSaveRequest *preq, int32_t state)
{
    preq->m_state = state;
    for (int i = 0; i < m_aprequest.C(); ++i) {
        if (m_aprequest[i] == preq) {
            for (int k = i + 1; k < m_aprequest.C(); ++k)
                m_aprequest[k - 1] = m_aprequest[k];
            --m_aprequest.m_c;
            break;
        }
    }
    delete preq;
}

CSaveRequest *CGameState::PCurrentRequest()
{
    if (m_aprequest.C() > 0 && m_aprequest[0]->m_state == SAVEREQSTATE_Running)
        return m_aprequest[0];
    return nullptr;
}

void CGameState::Commit(uint32_t grf, uint32_t grfSection)
{
    if (m_keySlot.id != 0)
        m_dataLive.PSlotFor(m_keySlot.bKind, m_keySlot.id);
    uint32_t grfCopy = PROFILESECTIONK_Progress;
    for (uint32_t grfOne : {uint32_t(PROFILESECTIONK_Gear), uint32_t(PROFILESECTIONK_Options),
                            uint32_t(PROFILESECTIONK_Sagewind)}) {
        if ((grfSection & grfOne) && ((grf & SAVEREQF_Force) || (m_grfChanged & grfOne)))
            grfCopy |= grfOne;
    }
    m_dataCommitted.AssignSections(m_dataLive, grfCopy);
    m_nChangeCommitted = m_nChange;
    m_atickStamp[kitickCommit] = TickGame();
}

namespace {

// The job operation of a request; -1 for the kinds this flow does not run.
int32_t SaveOpOfRequest(CGameState *pgs, const CSaveRequest &req)
{
    switch (req.m_reqk) {
    case SAVEREQK_Save:
        return SAVEOP_WriteAuto;
    case SAVEREQK_LoadAuto:
        return SAVEOP_ReadAuto;
    case SAVEREQK_SaveToSlot:
        return SAVEOP_WriteSlot;
    case SAVEREQK_SwitchSlot:
        return FCanSave(pgs) ? SAVEOP_WriteAutoReadSlot : SAVEOP_ReadSlot;
    case SAVEREQK_LoadSlot:
        return SAVEOP_ReadSlot;
    case SAVEREQK_DeleteSlot:
        return SAVEOP_Delete;
    default:
        return -1;
    }
}

} // namespace

void CGameState::UpdateSaveLoad()
{
    // Play time per difficulty counts simulated time only, and only while a mission graph runs.
    const int32_t gdk = Difficulty();
    if (g_taskgraphmgr.m_nLive >= kTaskGraphRunning && m_dataLive.m_fTrackPlayTime && gdk >= 0 && gdk < kcGdk)
        m_dataLive.m_aflPlayTimeByGdk[gdk] += g_frameclock.m_aclk[CLOCKK_Game].m_dt;

    // The job's result.
    const int32_t statejob = m_savejob.m_state.load(std::memory_order_acquire);
    if (statejob == SAVEJOB_Idle) {
        m_fSaveBusy = 0;
    } else if (statejob == SAVEJOB_Running) {
        m_fSaveBusy = 1;
    } else {
        m_savejob.Join();
        const int32_t op = m_savejob.m_op;
        m_savejob.m_op = -1;
        m_savejob.m_state.store(SAVEJOB_Idle, std::memory_order_relaxed);
        m_fSaveBusy = 0;
        FinishSaveJob(statejob, op);
    }

    m_dataLive.m_flPlayTime += g_frameclock.m_aclk[CLOCKK_Frame].m_dt;

    if (m_atickStamp[kitickRetry] != kTickNeverStamp && TickGame() >= m_atickStamp[kitickRetry] &&
        FCanSave(this)) {
        // The retry now lives in the request; its failure arms the next one. Left armed, it
        // would queue a second save while the first still runs.
        m_atickStamp[kitickRetry] = kTickNeverStamp;
        bool fFound = false;
        CSaveRequest *preq = PRequest(SAVEREQK_Save, &fFound);
        preq->m_grf |= m_grfRetry;
        preq->m_grfSection |= uint8_t(m_grfSectionRetry | PROFILESECTIONK_Progress);
        if (m_grfChanged != 0 && m_grfSectionRetry == PROFILESECTIONK_All)
            preq->m_fFull = 1;
    }

    if (!m_fSaveBusy)
        DispatchSaveRequest();
    // Ready once nothing the start-up asked of the save system is left.
    if (!m_bReady && m_aprequest.C() == 0 && !m_fSaveBusy)
        m_bReady = 1;
}

void CGameState::DispatchSaveRequest()
{
    while (m_aprequest.C() > 0 && m_aprequest[0]->m_state != SAVEREQSTATE_Running) {
        CSaveRequest *preq = m_aprequest[0];
        if (FSaveKind(preq->m_reqk)) {
            const bool fWanted = (preq->m_grf & SAVEREQF_Force) || preq->m_reqk == SAVEREQK_SaveToSlot ||
                                 (preq->m_grfSection & m_grfChanged);
            if (!fWanted) {
                // The changed bits stay, so a later request carries those sections.
                CompleteRequest(preq, SAVEREQSTATE_Done);
                continue;
            }
            if (!FCanSave(this)) {
                CompleteRequest(preq, SAVEREQSTATE_Failed);
                continue;
            }
        }
        const int32_t op = SaveOpOfRequest(this, *preq);
        if (op < 0) {
            CompleteRequest(preq, SAVEREQSTATE_Failed);
            continue;
        }
        if (preq->m_reqk == SAVEREQK_Save)
            Commit(preq->m_grf, preq->m_grfSection);
        else if (preq->m_reqk == SAVEREQK_SaveToSlot || preq->m_reqk == SAVEREQK_SwitchSlot)
            Commit(0, PROFILESECTIONK_All);
        preq->m_state = SAVEREQSTATE_Running;
        m_fSaveBusy = 1;
        CSaveJob &job = m_savejob;
        job.m_psave = PSaveService();
        job.m_op = op;
        const bool fSlotOp = op == SAVEOP_ReadSlot || op == SAVEOP_WriteAutoReadSlot ||
                             op == SAVEOP_WriteNewGame || op == SAVEOP_WriteSlot || op == SAVEOP_Delete;
        job.m_slot = fSlotOp ? preq->m_slot : -1;
        job.m_fUrgent = (preq->m_grf & SAVEREQF_Urgent) ? 1 : 0;
        job.m_cBackup = op == SAVEOP_WriteAuto ? 10 : 0;
        if (op >= SAVEOP_WriteAutoReadSlot && op <= SAVEOP_WriteSlot &&
            !job.WriteSaveBuffer(m_dataCommitted)) {
            // A body too large for the buffer is not written, and that is a failed save: it is
            // reported and retried, and its sections stay changed. A switch still loads its slot.
            if (op != SAVEOP_WriteAutoReadSlot) {
                job.m_state.store(SAVEJOB_Failed, std::memory_order_release);
                return;
            }
            job.m_op = SAVEOP_ReadSlot;
        }
        job.Start();
        return;
    }
}

void CGameState::FinishSaveJob(int32_t statejob, int32_t op)
{
    CSaveRequest *preq = PCurrentRequest();
    const int32_t reqk = preq ? preq->m_reqk : -1;
    const bool fLoadOp = op == SAVEOP_ReadAuto || op == SAVEOP_ReadSlot || op == SAVEOP_WriteAutoReadSlot ||
                         op == SAVEOP_LoadNewest || op == SAVEOP_RestartAtObject;
    if (statejob == SAVEJOB_Finished) {
        if (op == SAVEOP_WriteAuto || op == SAVEOP_WriteSlot) {
            if (!preq)
                return;
            const uint8_t grfSection = preq->m_grfSection;
            CompleteRequest(preq, SAVEREQSTATE_Done);
            if ((grfSection & m_grfChanged) && m_nChange == m_nChangeCommitted) {
                m_atickStamp[kitickRetry] = kTickNeverStamp;
                m_grfChanged &= uint8_t(~grfSection);
            }
            if (reqk == SAVEREQK_SaveToSlot)
                FireSaveEnded(true);
        } else if (fLoadOp && preq) {
            // A load whose request was dropped meanwhile is not applied: what it was for is gone.
            m_atickStamp[kitickRetry] = kTickNeverStamp;
            const int32_t result = ApplyLoadedSave(reqk);
            CompleteRequest(preq, result == SAVEREAD_Ok ? SAVEREQSTATE_Done : SAVEREQSTATE_Failed);
        } else if (op == SAVEOP_Delete && preq) {
            CompleteRequest(preq, SAVEREQSTATE_Done);
            FireSaveEnded(true);
        }
        return;
    }
    if (statejob == SAVEJOB_NothingFound) {
        if (!preq)
            return;
        CompleteRequest(preq, reqk == SAVEREQK_LoadAuto ? SAVEREQSTATE_Done : SAVEREQSTATE_Failed);
        if (reqk == SAVEREQK_LoadAuto ||
            (!m_fLive && (reqk == SAVEREQK_SwitchSlot || reqk == SAVEREQK_LoadSlot)))
            Reset(kResetNewGame);
        return;
    }
    // The job failed.
    if (op == SAVEOP_WriteNewGame || op == SAVEOP_WriteAuto || op == SAVEOP_WriteSlot) {
        if (!preq)
            return;
        m_atickStamp[kitickRetry] = TickGame() + kdtickRetry;
        m_grfRetry = preq->m_grf;
        m_grfSectionRetry = preq->m_grfSection;
        CompleteRequest(preq, SAVEREQSTATE_Failed);
        FireSaveEnded(false);
    } else if (fLoadOp) {
        if (preq)
            CompleteRequest(preq, SAVEREQSTATE_Failed);
        if (!m_fLive)
            Reset(kResetNewGame);
        else if (reqk == SAVEREQK_SwitchSlot)
            FireSaveEnded(false);
    } else if (op == SAVEOP_Delete && preq) {
        CompleteRequest(preq, SAVEREQSTATE_Failed);
        FireSaveEnded(false);
    }
}
