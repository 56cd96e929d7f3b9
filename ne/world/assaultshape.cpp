#include "ne/world/assaultshape.h"

#include "ne/aijob/slotheaps.h"
#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/math/vec.h"
#include "ne/object/so.h"
#include "ne/world/shape.h"

#include <cfloat>
#include <cmath>

const SAssaultTuning g_assaulttuningDefault = {1000.0f, 1000.0f, 1000.0f, 1000.0f, 500.0f, 1000.0f};

CAssaultShapeManager g_assaultshapemgr;

namespace {

// The object sphere of a client that already has a shape: large enough to hold any world.
constexpr float kdObjectAssigned = 10000000.0f;

template <class T> void SetWeak(T **pp, T *p)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(pp), reinterpret_cast<CBasic *>(p));
}

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

double SecondsOfTick(int32_t tick)
{
    return double(tick) * (1.0 / double(TICKS_PER_SECOND));
}

float DistSq(const SVec4 &a, const SVec4 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

SVec4 PosOfObject(const CLo *plo)
{
    const CXo *pxo = plo && FClassIdIsA(plo->ClassId(), kcidXo) ? static_cast<const CXo *>(plo) : nullptr;
    return pxo ? pxo->GetPosWorld() : SVec4{0, 0, 0, 0};
}

} // namespace

// Clients.

void *CAssaultShapeClient::operator new(size_t cb) noexcept
{
    return cb > g_slotheapAssaultShapeClient.m_cbStride ? nullptr : g_slotheapAssaultShapeClient.PvAlloc();
}

void CAssaultShapeClient::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapAssaultShapeClient.Free(pv);
}

CAssaultShapeClient::CAssaultShapeClient(CLo *plo, CLo *ploRef, const SAssaultTuning &tuning)
{
    SetWeak(&m_plo, plo);
    if (ploRef)
        m_pt.Init(ploRef, SVec4{0, 0, 0, 0});
    g_assaultshapemgr.AddClient(this, tuning);
}

CAssaultShapeClient::~CAssaultShapeClient()
{
    Detach();
}

void CAssaultShapeClient::Detach()
{
    g_assaultshapemgr.RemoveClient(this);
    m_pt.Init(nullptr, SVec4{0, 0, 0, 0});
    m_pt.m_fValid = 0;
    SetShape(nullptr);
    SetWeak(&m_plo, static_cast<CLo *>(nullptr));
    referrers.DetachReferrers(this);
}

CAssaultShape *CAssaultShapeClient::PShape(uint8_t *pbDir) const
{
    if (pbDir)
        *pbDir = m_bDir;
    return m_pshape;
}

void CAssaultShapeClient::SetPointPos(const SVec4 &pos)
{
    m_pt.Init(nullptr, pos);
}

void CAssaultShapeClient::SetPointObject(CLo *plo)
{
    m_pt.Init(plo, SVec4{0, 0, 0, 0});
    if (!plo)
        m_pt.m_fValid = 0;
}

void CAssaultShapeClient::SetShape(CAssaultShape *pshape)
{
    SetWeak(&m_pshape, pshape);
}

// Manager.

CAssaultShapeManager::CAssaultShapeManager() : CHandleSlot(0) {}

CAssaultShapeManager::~CAssaultShapeManager()
{
    SetState(STATE_Shutdown);
    ReleaseSlot();
}

void CAssaultShapeManager::AddClient(CAssaultShapeClient *pclient, const SAssaultTuning &tuning)
{
    m_aryclientPending.Append(pclient);
    m_arytuningPending.Append(tuning);
    m_tickNextRun = TickFromSeconds(SecondsOfTick(TickNow()));
    Wake();
}

void CAssaultShapeManager::RemoveClient(CAssaultShapeClient *pclient)
{
    for (int i = 0; i < m_aryclient.C(); ++i) {
        if (m_aryclient[i] == pclient) {
            ReferrersOf(pclient).Remove(&m_aryclient[i]);
            m_aryclient[i] = nullptr;
        }
    }
    for (int i = 0; i < m_aryclientPending.C(); ++i) {
        if (m_aryclientPending[i] != pclient)
            continue;
        // The last item moves into the hole, in both arrays.
        const int iLast = m_aryclientPending.C() - 1;
        m_aryclientPending.RemoveRangeUnordered(i, 1);
        m_arytuningPending[i] = m_arytuningPending[iLast];
        m_arytuningPending.m_c = iLast;
        return;
    }
}

void CAssaultShapeManager::AddShape(CAssaultShape *pshape)
{
    m_aryshapePending.Append(pshape);
    Wake();
}

void CAssaultShapeManager::RemoveShape(CAssaultShape *pshape)
{
    // The job reads the shapes' curves: a shape must not die under it.
    WaitForJob();
    for (int i = 0; i < m_aryshape.C(); ++i) {
        if (m_aryshape[i] == pshape) {
            ReferrersOf(pshape).Remove(&m_aryshape[i]);
            m_aryshape[i] = nullptr;
            return;
        }
    }
    for (int i = 0; i < m_aryshapePending.C(); ++i) {
        if (m_aryshapePending[i] == pshape) {
            m_aryshapePending.RemoveRangeUnordered(i, 1);
            return;
        }
    }
}

bool CAssaultShapeManager::FHasWork() const
{
    const bool fClients = m_aryclient.C() > 0 || m_aryclientPending.C() > 0;
    const bool fShapes = m_aryshape.C() > 0 || m_aryshapePending.C() > 0;
    return fClients && fShapes;
}

void CAssaultShapeManager::Wake()
{
    if ((m_state == STATE_Idle || m_state == STATE_Shutdown) && FHasWork()) {
        Register();
        m_state = STATE_Waiting;
    }
}

void CAssaultShapeManager::ClearBatch()
{
    if (m_fBatchSubmitted)
        PJobManager()->WaitForBatch(&m_batch.m_batch, 1);
    m_fBatchSubmitted = 0;
    m_batch.m_batch.Init();
}

void CAssaultShapeManager::WaitForJob()
{
    if (FJobActive() && m_fBatchSubmitted)
        PJobManager()->WaitForBatch(&m_batch.m_batch, 0);
}

void CAssaultShapeManager::OnWorldUnload()
{
    WaitForJob();
    m_tickNextRun = TickFromSeconds(SecondsOfTick(TickNow()) + double(s_dtUnloadWait));
    Run();
    SetState(STATE_Idle);
}

void CAssaultShapeManager::ScheduleNext(float dt)
{
    m_tickNextRun = TickFromSeconds(SecondsOfTick(TickNow()) + double(dt));
}

void CAssaultShapeManager::SetState(int32_t state)
{
    const int32_t stateOld = m_state;
    if ((stateOld == STATE_JobStarted || stateOld == STATE_JobRunning) && state != STATE_JobStarted &&
        state != STATE_JobRunning)
        ClearBatch();
    const bool fActiveOld = stateOld != STATE_Idle && stateOld != STATE_Shutdown;
    const bool fActiveNew = state != STATE_Idle && state != STATE_Shutdown;
    if (fActiveOld && !fActiveNew)
        ReleaseSlot();
    else if (!fActiveOld && fActiveNew)
        Register();
    m_state = state;
    switch (state) {
    case STATE_JobStarted:
        BeginEvaluation();
        m_batch.m_batch.Init();
        m_batch.m_batch.AppendJob(&CAssaultShapeManager::EvaluateSliceJob, this);
        m_fBatchSubmitted = PJobManager()->SubmitBatch(&m_batch.m_batch, false) ? 1 : 0;
        if (!m_fBatchSubmitted)
            EvaluateSlice();
        break;
    case STATE_ResultsApplied:
        ApplyResults();
        if (m_iCursor >= m_aryrecClient.C())
            ScheduleNext(s_dtSleep);
        break;
    case STATE_Shutdown:
        m_aryshape.Clear();
        m_aryclient.Clear();
        m_aryshapePending.Clear();
        m_aryclientPending.Clear();
        m_arytuningPending.Free();
        m_aryrecShape.Free();
        m_aryrecClient.Free();
        m_iCursor = m_iEnd = 0;
        m_fShapeIndicesValid = m_fCursorValid = 0;
        break;
    default:
        break;
    }
}

void CAssaultShapeManager::Run()
{
    for (;;) {
        const int32_t stateOld = m_state;
        switch (m_state) {
        case STATE_Idle:
            if (FHasWork()) {
                Register();
                m_state = STATE_Waiting;
            }
            break;
        case STATE_Waiting:
            if (TickNow() >= m_tickNextRun) {
                SyncClients();
                SyncShapes();
                SetState(m_aryrecClient.C() > 0 && m_aryrecShape.C() > 0 ? STATE_JobStarted : STATE_Idle);
            }
            break;
        case STATE_JobStarted:
            m_state = STATE_JobRunning;
            break;
        case STATE_JobRunning:
            if (!m_fBatchSubmitted || PJobManager()->FTryFinishBatch(&m_batch.m_batch)) {
                m_fBatchSubmitted = 0;
                m_batch.m_batch.Init();
                SetState(STATE_ResultsApplied);
            }
            break;
        case STATE_ResultsApplied:
            m_state = STATE_Waiting;
            break;
        default:
            break;
        }
        if (m_state == stateOld)
            return;
    }
}

void CAssaultShapeManager::SyncClients()
{
    for (int i = m_aryclient.C() - 1; i >= 0; --i) {
        CAssaultShapeClient *pclient = m_aryclient[i];
        if (pclient && pclient->m_plo)
            continue;
        const int iLast = m_aryclient.C() - 1;
        m_aryrecClient[i] = m_aryrecClient[iLast];
        m_aryrecClient.m_c = iLast;
        m_aryclient.RemoveRangeUnordered(i, 1);
        m_fCursorValid = 0;
    }
    for (int i = 0; i < m_aryclientPending.C(); ++i) {
        if (!m_aryclientPending[i])
            continue;
        m_aryclient.Append(m_aryclientPending[i]);
        SClientRec *prec = m_aryrecClient.PAppend();
        *prec = SClientRec{m_arytuningPending[i], {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 1, -1, 0};
    }
    m_aryclientPending.Clear();
    m_arytuningPending.m_c = 0;
}

void CAssaultShapeManager::SyncShapes()
{
    for (int i = m_aryshape.C() - 1; i >= 0; --i) {
        if (m_aryshape[i])
            continue;
        const int iLast = m_aryshape.C() - 1;
        m_aryrecShape[i] = m_aryrecShape[iLast];
        m_aryrecShape.m_c = iLast;
        m_aryshape.RemoveRangeUnordered(i, 1);
        m_fShapeIndicesValid = 0;
    }
    for (CAssaultShape *pshape : m_aryshapePending) {
        if (!pshape)
            continue;
        m_aryshape.Append(pshape);
        SShapeRec *prec = m_aryrecShape.PAppend();
        prec->m_pshapeJob = nullptr;
        pshape->GetBounds(&prec->m_box);
        prec->m_cAssigned = 0;
    }
    m_aryshapePending.Clear();
}

void CAssaultShapeManager::BeginEvaluation()
{
    m_iEnd = m_aryrecClient.C();
    if (!m_fCursorValid || m_iCursor < 0 || m_iCursor >= m_iEnd) {
        m_iCursor = 0;
        m_fCursorValid = 1;
    }
    if (!m_fShapeIndicesValid) {
        for (int i = 0; i < m_aryrecClient.C(); ++i) {
            SClientRec &rec = m_aryrecClient[i];
            CAssaultShape *pshape = m_aryclient[i]->m_pshape;
            if (rec.m_iShape >= 0 && rec.m_iShape < m_aryshape.C() && m_aryshape[rec.m_iShape] == pshape &&
                pshape)
                continue;
            rec.m_iShape = -1;
            for (int s = 0; pshape && s < m_aryshape.C(); ++s) {
                if (m_aryshape[s] == pshape)
                    rec.m_iShape = s;
            }
            if (rec.m_iShape == -1)
                rec.m_fDirty = 1;
        }
        m_fShapeIndicesValid = 1;
    }
    for (int i = 0; i < m_aryrecClient.C(); ++i) {
        SClientRec &rec = m_aryrecClient[i];
        CAssaultShapeClient *pclient = m_aryclient[i];
        if (pclient->m_pt.m_fValid) {
            rec.m_posObject = PosOfObject(pclient->m_plo);
            rec.m_posPoint = pclient->m_pt.GetPosWorld();
            const float dPoint = rec.m_tuning.m_dPointRecheck;
            const float dObject = rec.m_tuning.m_dObjectRecheck;
            if (DistSq(rec.m_posPoint, pclient->m_posPointLast) > dPoint * dPoint ||
                (rec.m_iShape == -1 && DistSq(rec.m_posObject, pclient->m_posObjectLast) > dObject * dObject))
                rec.m_fDirty = 1;
        } else {
            if (rec.m_iShape >= 0)
                --m_aryrecShape[rec.m_iShape].m_cAssigned;
            rec.m_iShape = -1;
            rec.m_iBest = -1;
            rec.m_fDirty = 0;
            pclient->SetShape(nullptr);
        }
    }
    for (int s = 0; s < m_aryrecShape.C(); ++s)
        m_aryrecShape[s].m_pshapeJob = m_aryshape[s];
}

void CAssaultShapeManager::EvaluateSliceJob(void *pvManager)
{
    static_cast<CAssaultShapeManager *>(pvManager)->EvaluateSlice();
}

void CAssaultShapeManager::EvaluateSlice()
{
    int cQuery = 0;
    int i = m_iCursor;
    while (i < m_iEnd) {
        EvaluateClient(i, &cQuery);
        ++i;
        if (cQuery >= s_cQuerySlice)
            break;
    }
    m_iEnd = i;
}

void CAssaultShapeManager::EvaluateClient(int i, int *pcQuery)
{
    SClientRec &rec = m_aryrecClient[i];
    // A client without a set point is released at the start of the run and waits.
    if (rec.m_iShape == -1 && !rec.m_fDirty)
        return;
    const SSphere spherePoint(rec.m_posPoint.x, rec.m_posPoint.y, rec.m_posPoint.z, rec.m_tuning.m_dPointMax);
    float scoreBest = FLT_MAX;
    int iBest = -1;
    uint8_t bDirBest = rec.m_bDir;
    const int c = rec.m_iShape;
    if (c >= 0) {
        const SSphere sphereAll(rec.m_posObject.x, rec.m_posObject.y, rec.m_posObject.z, kdObjectAssigned);
        ScoreShape(c, i, sphereAll, spherePoint, pcQuery, &scoreBest, &iBest, &bDirBest);
        if (!rec.m_fDirty && iBest == c && bDirBest == rec.m_bDir) {
            rec.m_iBest = c;
            rec.m_bBestDir = bDirBest;
            return;
        }
        rec.m_fDirty = 1;
    }
    const SSphere sphereObject(rec.m_posObject.x, rec.m_posObject.y, rec.m_posObject.z,
                               rec.m_tuning.m_dObjectMax);
    for (int s = 0; s < m_aryrecShape.C(); ++s) {
        if (s != c)
            ScoreShape(s, i, sphereObject, spherePoint, pcQuery, &scoreBest, &iBest, &bDirBest);
    }
    rec.m_iBest = iBest;
    rec.m_bBestDir = bDirBest;
    // Later clients of this job see the move at once.
    if (iBest != c) {
        if (c >= 0)
            --m_aryrecShape[c].m_cAssigned;
        if (iBest >= 0)
            ++m_aryrecShape[iBest].m_cAssigned;
    }
}

bool CAssaultShapeManager::ScoreShape(int s, int i, const SSphere &sphereObject, const SSphere &spherePoint,
                                      int *pcQuery, float *pscoreBest, int *piBest, uint8_t *pbDirBest)
{
    const SShapeRec &recShape = m_aryrecShape[s];
    const SClientRec &rec = m_aryrecClient[i];
    if (!recShape.m_pshapeJob || !SAabb::FIntersectsSphere(recShape.m_box, sphereObject) ||
        !SAabb::FIntersectsSphere(recShape.m_box, spherePoint))
        return false;
    // The curve keeps lookup caches: the job queries its own copy, so a script reading the shape
    // on the main thread meanwhile never races it.
    CCurve curve = recShape.m_pshapeJob->m_curve;
    SVec4 posOnCurve;
    float sPoint = 0.0f;
    curve.ClosestPointCoarse(rec.m_posPoint, nullptr, &posOnCurve, nullptr, nullptr, &sPoint);
    ++*pcQuery;
    const float dPoint = std::sqrt(DistSq(posOnCurve, rec.m_posPoint));
    if (!(dPoint < rec.m_tuning.m_dPointMax))
        return false;
    float sObject = 0.0f;
    curve.ClosestPointCoarse(rec.m_posObject, nullptr, &posOnCurve, nullptr, nullptr, &sObject);
    ++*pcQuery;
    const float dObject = std::sqrt(DistSq(posOnCurve, rec.m_posObject));
    if (!(dObject < rec.m_tuning.m_dObjectMax))
        return false;
    float gap = sPoint - sObject;
    if (curve.loop) {
        const float sLast = curve.count > 0 ? curve.dists[curve.count - 1] : 0.0f;
        if (gap > sLast * 0.5f)
            gap -= sLast;
        else if (gap < -sLast * 0.5f)
            gap += sLast;
    }
    if (!(std::fabs(gap) >= rec.m_tuning.m_duMinGap))
        return false;
    const float score = dObject + std::fabs(gap) + float(recShape.m_cAssigned) * rec.m_tuning.m_wCrowding;
    if (score < *pscoreBest) {
        *pscoreBest = score;
        *piBest = s;
        *pbDirBest = gap < 0.0f ? 1 : 0;
    }
    return true;
}

void CAssaultShapeManager::ApplyResults()
{
    for (int i = m_iCursor; i < m_iEnd && i < m_aryrecClient.C(); ++i) {
        SClientRec &rec = m_aryrecClient[i];
        if (!rec.m_fDirty)
            continue;
        rec.m_fDirty = 0;
        if (rec.m_iBest == rec.m_iShape && rec.m_bBestDir == rec.m_bDir)
            continue;
        CAssaultShapeClient *pclient = m_aryclient[i];
        rec.m_iShape = rec.m_iBest;
        rec.m_bDir = rec.m_bBestDir;
        if (!pclient)
            continue;
        pclient->m_bDir = rec.m_bDir;
        pclient->SetShape(rec.m_iShape >= 0 ? m_aryshape[rec.m_iShape] : nullptr);
        pclient->m_posPointLast = rec.m_posPoint;
        pclient->m_posObjectLast = rec.m_posObject;
    }
    m_iCursor = m_iEnd;
    for (SShapeRec &recShape : m_aryrecShape) {
        recShape.m_cAssigned = 0;
        recShape.m_pshapeJob = nullptr;
    }
    for (const SClientRec &rec : m_aryrecClient) {
        if (rec.m_iShape >= 0)
            ++m_aryrecShape[rec.m_iShape].m_cAssigned;
    }
}
