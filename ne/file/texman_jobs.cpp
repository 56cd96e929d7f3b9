#include "ne/file/texman_jobs.h"

#include "ne/camera/view.h"
#include "ne/cine/polycutplayer.h"
#include "ne/core/heap.h"
#include "ne/core/jobmgr.h"
#include "ne/file/streamassetquery.h"
#include "ne/file/texman.h"
#include "ne/file/texman_read.h"
#include "ne/file/texturestreamprefetch.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/streamview.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kdtCutAhead = 10.0f;       // a camera cut this near on its clock is looked through
constexpr float kflDetailScaleMin = 0.05f; // the floor of the detail factor
constexpr float kcbMeshDistanceFull = 1280000.0f;
constexpr int32_t kcapUnbounded = 0x7fff;
constexpr int16_t klevelFixed = 1024;
// (distance offset, near distance) by min(pressure level, 3).
constexpr float kaaflPressure[4][2] = {{400, 3}, {300, 50}, {200, 100}, {100, 200}};

float Sqrt(float v)
{
    // Through a reciprocal square root, as the vector path computes it.
    v = std::max(v, 1e-30f);
    return v * (1.0f / std::sqrt(v));
}

struct SPressure
{
    float off;
    float nearDist;
    float grow;
};

SPressure PressureOf(uint16_t level)
{
    const int i = std::min<int>(level, 3);
    return {kaaflPressure[i][0], kaaflPressure[i][1], level > 3 ? std::pow(1.3f, float(level - 3)) : 1.0f};
}

// Distance from a point to a box, 0 inside.
float DistToBox(const float aflP[3], const float aflMin[3], const float aflMax[3])
{
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = std::max({aflMin[k] - aflP[k], 0.0f, aflP[k] - aflMax[k]});
        d2 += d * d;
    }
    return Sqrt(d2);
}

float Dist(const float aflA[3], const float aflB[3])
{
    const float dx = aflA[0] - aflB[0], dy = aflA[1] - aflB[1], dz = aflA[2] - aflB[2];
    return Sqrt(dx * dx + dy * dy + dz * dz);
}

// A world point in the model's space: the transform's rows are its axes, row 3 its origin.
void ToModel(const float aflXform[16], const float aflP[3], float aflOut[3])
{
    const float *r0 = aflXform, *r1 = aflXform + 4, *r2 = aflXform + 8;
    const float d[3] = {aflP[0] - aflXform[12], aflP[1] - aflXform[13], aflP[2] - aflXform[14]};
    // Solve m * R = d for m by the inverse of the 3 x 3 part (rows as basis vectors).
    const float c00 = r1[1] * r2[2] - r1[2] * r2[1], c01 = r1[2] * r2[0] - r1[0] * r2[2],
                c02 = r1[0] * r2[1] - r1[1] * r2[0];
    const float det = r0[0] * c00 + r0[1] * c01 + r0[2] * c02;
    if (std::fabs(det) < 1e-20f) {
        std::memcpy(aflOut, d, sizeof(d));
        return;
    }
    const float inv = 1.0f / det;
    const float c10 = r0[2] * r2[1] - r0[1] * r2[2], c11 = r0[0] * r2[2] - r0[2] * r2[0],
                c12 = r0[1] * r2[0] - r0[0] * r2[1];
    const float c20 = r0[1] * r1[2] - r0[2] * r1[1], c21 = r0[2] * r1[0] - r0[0] * r1[2],
                c22 = r0[0] * r1[1] - r0[1] * r1[0];
    aflOut[0] = (d[0] * c00 + d[1] * c01 + d[2] * c02) * inv;
    aflOut[1] = (d[0] * c10 + d[1] * c11 + d[2] * c12) * inv;
    aflOut[2] = (d[0] * c20 + d[1] * c21 + d[2] * c22) * inv;
}

void RunSnapshotJob(void *pv)
{
    auto *parg = static_cast<std::pair<CTexman *, int> *>(pv);
    parg->first->JobSnapshot(parg->second);
    parg->first->m_pjobs->m_depSnapshot.Release();
}

void RunMeasureJob(void *pv)
{
    auto *parg = static_cast<std::pair<CTexman *, int> *>(pv);
    parg->first->JobMeasure(parg->second);
    parg->first->m_pjobs->m_depMeasure.Release();
}

void RunTexturesJob(void *pv)
{
    auto *ptexman = static_cast<CTexman *>(pv);
    ptexman->JobTextures();
    ptexman->m_pjobs->m_depMerge.Release();
}

void RunMeshesJob(void *pv)
{
    auto *ptexman = static_cast<CTexman *>(pv);
    ptexman->JobMeshes();
    ptexman->m_pjobs->m_depMerge.Release();
}

void RunQueriesJob(void *pv)
{
    static_cast<CTexman *>(pv)->JobQueries();
}

} // namespace

int32_t TexmanLevel(float x)
{
    float x8 = x * x;
    x8 *= x8;
    x8 *= x8;
    int32_t bits = 0;
    int32_t bitsHalf = 0;
    const float half = 0.5f;
    std::memcpy(&bits, &x8, 4);
    std::memcpy(&bitsHalf, &half, 4);
    return (bits - bitsHalf - 1) >> 23;
}

uint8_t TexmanMeshLevel(float d)
{
    const float v = 254.0f * Sqrt(std::max(0.0f, d / kcbMeshDistanceFull));
    return uint8_t(std::min(254.0f, std::trunc(v)));
}

uint8_t CTexman::QualityDrop(uint8_t cls) const
{
    return TexmanQualityCaps(m_quality, cls).cDropForced;
}

void CTexman::AddInstance(uint8_t kind, int32_t *piPos, const SInstance &inst, void *prec)
{
    // Instances are read by the snapshot alone, which is over when SubmitJobs returns: no
    // waiting for the jobs here.
    if (*piPos >= 0)
        return;
    *piPos = int32_t(m_ainst.size());
    m_ainst.push_back(inst);
    m_ainstref.push_back({kind, piPos, prec});
}

void CTexman::RemoveInstance(int32_t *piPos)
{
    const int32_t i = *piPos;
    if (i < 0 || size_t(i) >= m_ainst.size() || m_ainstref[size_t(i)].piPos != piPos)
        return;
    const size_t iLast = m_ainst.size() - 1;
    if (size_t(i) != iLast) {
        m_ainst[size_t(i)] = m_ainst[iLast];
        m_ainstref[size_t(i)] = m_ainstref[iLast];
        *m_ainstref[size_t(i)].piPos = i;
    }
    m_ainst.pop_back();
    m_ainstref.pop_back();
    *piPos = -1;
}

float CTexman::DetailScaleOf(float fov) const
{
    return 1.0f / std::max(CView::FovLodFactor(fov) * g_graphicssettings.m_lodScale, kflDetailScaleMin);
}

void CTexman::UpdateViews()
{
    m_cyRenderHalf = g_graphicssettings.m_cyRender / 2;
    if (const CView *pview = g_worldmgr.PCurrentView()) {
        const SVec4 pos = pview->GetPos();
        m_aflPosMain[0] = pos.x;
        m_aflPosMain[1] = pos.y;
        m_aflPosMain[2] = pos.z;
        m_fovMain = pview->m_fov;
    } else {
        m_aflPosMain[0] = m_aflPosMain[1] = m_aflPosMain[2] = 0.0f;
        m_fovMain = 1.0f;
    }
    m_scaleMain = DetailScaleOf(m_fovMain);
    m_fWarpBusy = g_worldmgr.FIsWarpBusy();
    m_fSecondView = false;
    m_fSecondViewPermit = true;

    float aflPos[3] = {};
    float fov = 1.0f;
    const CPolycut *ppolycut = g_polycutplayer.m_ppolycutCurrent;
    const CPolycut *ppolycutPlaying = g_pPolycutPlaying;
    if (!ppolycutPlaying && !CTextureStreamPrefetch::FAnyPositiveMode())
        ppolycutPlaying = g_polycutplayer.m_ppolycutOther;
    if (ppolycut && g_polycutplayer.FLookAhead(ppolycut, kdtCutAhead, aflPos, &fov)) {
        m_fSecondView = true;
        m_fSecondViewPermit = ppolycut->m_fSecondViewPermit;
    } else if (ppolycutPlaying && ppolycutPlaying->m_state >= 1 && ppolycutPlaying->m_state <= 4) {
        std::memcpy(aflPos, ppolycutPlaying->m_aflPosCameraFirst, sizeof(aflPos));
        fov = ppolycutPlaying->m_fovCameraFirst;
        m_fSecondView = true;
        m_fSecondViewPermit = ppolycutPlaying->m_fSecondViewPermit;
    } else if (const CTextureStreamPrefetch *ppoint = CTextureStreamPrefetch::PNewest()) {
        aflPos[0] = ppoint->m_pos.x;
        aflPos[1] = ppoint->m_pos.y;
        aflPos[2] = ppoint->m_pos.z;
        fov = ppoint->m_fov;
        m_fSecondView = true;
    }
    if (m_fSecondView) {
        std::memcpy(m_aflPosSecond, aflPos, sizeof(aflPos));
        m_fovSecond = fov;
        m_scaleSecond = DetailScaleOf(fov);
    } else {
        // Without a second-view source the second view is the main one.
        std::memcpy(m_aflPosSecond, m_aflPosMain, sizeof(m_aflPosMain));
        m_fovSecond = m_fovMain;
        m_scaleSecond = m_scaleMain;
    }
}

void CTexman::JobMeasure(int r)
{
    std::vector<STexStat> &atex = m_aaTexStat[r];
    std::vector<SMeshStat> &amesh = m_aaMeshStat[r];
    std::fill(atex.begin(), atex.end(), STexStat());
    std::fill(amesh.begin(), amesh.end(), SMeshStat());
    const float k1 = 1.0f / std::tan(m_fovMain * 0.5f);
    const float k2 = 1.0f / std::tan(m_fovSecond * 0.5f);
    const float H = float(m_cyRenderHalf);
    const SPressure pt = PressureOf(m_pressure);
    const SPressure pm = PressureOf(m_pressureMesh);
    const float s1 = m_scaleMain, s2 = m_scaleSecond;
    const bool fSecond = m_fSecondView;

    auto texLane = [&](uint16_t idSet, float area, float density, float S, int32_t cap, uint8_t cls) {
        if (idSet >= atex.size())
            return;
        STexStat &stat = atex[idSet];
        stat.priority += S * S * area;
        const int32_t level = std::min(cap, TexmanLevel(H * density * S));
        stat.level = int16_t(std::max<int32_t>(stat.level, std::max(level, -32767)));
        stat.cls = std::max(stat.cls, cls);
    };
    auto meshLane = [&](uint16_t imesh, uint8_t level, float priority) {
        if (imesh == 0 || imesh >= amesh.size())
            return;
        amesh[imesh].levelWanted = std::min(amesh[imesh].levelWanted, level);
        amesh[imesh].priority += priority;
    };

    if (r == 0) {
        // The objects on the object list count for their material sets from the main view, at
        // least at the class of what is seen.
        for (const SViewEntry &entry : m_aviewentry) {
            if (entry.idSet == 0)
                continue;
            const float S = k1 / (std::max(Sqrt(entry.d2), pt.nearDist) * pt.grow);
            texLane(entry.idSet, entry.area, entry.density, S, kcapUnbounded, 3);
        }
    }

    const int32_t cInst = int32_t(m_ainstSnap.size());
    for (int32_t i = m_iInstCursor.fetch_add(1); i < cInst; i = m_iInstCursor.fetch_add(1)) {
        const SInstance &inst = m_ainstSnap[size_t(i)];
        const STexmanStreamDesc *pdesc = inst.pdesc;
        if (!pdesc || (m_fWarpBusy && pdesc->kind != 2))
            continue;
        const uint8_t c = inst.cls;
        int32_t cap = kcapUnbounded;
        if (!(inst.grf & 8) && c >= 3 && c <= 5)
            cap = (11 - QualityDrop(c)) * 8;
        const int mode = (inst.grf & 1) ? 2 : pdesc->kind;
        const float u = std::max(inst.scale * pt.grow, 1.0f);
        const float nearT = inst.scale * pt.nearDist;
        const float w = c > 11 ? 1e15f : TexmanClassWeight(c);
        const float aflPos[3] = {inst.aflXform[12], inst.aflXform[13], inst.aflXform[14]};
        float aflMain[3], aflSecond[3];
        if (mode == 0) {
            ToModel(inst.aflXform, m_aflPosMain, aflMain);
            ToModel(inst.aflXform, m_aflPosSecond, aflSecond);
        }
        for (int32_t g = 0; g < pdesc->cGroup; ++g) {
            const STexmanPartGroup &group = pdesc->agroup[g];
            const bool fMeshes = group.aimesh[0] | group.aimesh[1] | group.aimesh[2] | group.aimesh[3];
            for (int lane = 0; lane < 4; ++lane) {
                const uint16_t idSet = group.aidSet[lane];
                const uint16_t imesh = group.aimesh[lane];
                if (mode == 2) {
                    if (idSet != 0 && idSet < atex.size()) {
                        STexStat &stat = atex[idSet];
                        stat.level =
                            int16_t(std::max<int32_t>(stat.level, std::min<int32_t>(cap, klevelFixed)));
                        stat.priority += w;
                        stat.cls = std::max(stat.cls, c);
                    }
                    if (fMeshes)
                        meshLane(imesh, 0, w);
                    // Full mesh detail adds its weight on top, whatever the mode gave.
                    if (fMeshes && (inst.grf & 2))
                        meshLane(imesh, 0, w);
                    continue;
                }
                float S = 0.0f, dm = 0.0f, F = 0.0f;
                if (mode == 0) {
                    const STexmanGroupBounds &b = pdesc->abounds[g];
                    const float aflMin[3] = {b.aflMinX[lane], b.aflMinY[lane], b.aflMinZ[lane]};
                    const float aflMax[3] = {b.aflMaxX[lane], b.aflMaxY[lane], b.aflMaxZ[lane]};
                    const float d1 = DistToBox(aflMain, aflMin, aflMax);
                    S = k1 / std::max(group.aflDistMin[lane], std::max(d1 - pt.off, nearT) * u);
                    const float dm1 = std::max(d1 - pm.off, pm.nearDist) * pm.grow * s1;
                    dm = dm1;
                    F = k1 * s1 / dm1;
                    if (fSecond) {
                        const float d2 = DistToBox(aflSecond, aflMin, aflMax);
                        S = std::max(S,
                                     k2 / std::max(group.aflDistMin[lane], std::max(d2 - pt.off, nearT) * u));
                        const float dm2 = std::max(d2 - pm.off, pm.nearDist) * pm.grow * s2;
                        dm = std::min(dm1, dm2);
                        F = std::max(F, k2 * s2 / dm2);
                    }
                } else {
                    const float d1 = Dist(m_aflPosMain, aflPos);
                    const float d2 = Dist(m_aflPosSecond, aflPos);
                    S = std::max(k1 / (std::max(d1 - pt.off, nearT) * u),
                                 k2 / (std::max(d2 - pt.off, nearT) * u));
                    const float dm1 = std::max(d1 - pm.off, pm.nearDist) * pm.grow * s1;
                    const float dm2 = std::max(d2 - pm.off, pm.nearDist) * pm.grow * s1;
                    dm = std::min(dm1, dm2);
                    F = std::max(k1 * s1 / dm1, k2 * s2 / dm2);
                }
                if (idSet != 0)
                    texLane(idSet, group.aflArea[lane], group.aflDensity[lane], S, cap, c);
                if (fMeshes && (mode == 0 || (inst.grf & 4)))
                    meshLane(imesh, TexmanMeshLevel(dm), F * F * group.aflArea[lane]);
                // Full mesh detail adds its weight on top, whatever the mode gave.
                if (fMeshes && (inst.grf & 2))
                    meshLane(imesh, 0, w);
            }
        }
    }
}

void CTexman::JobSnapshot(int iJob)
{
    if (iJob == 0) {
        if (!m_fWarpBusy) {
            m_aviewentry.clear();
            const SVec4 posMain = {m_aflPosMain[0], m_aflPosMain[1], m_aflPosMain[2], 1.0f};
            for (CSo *pso : m_apsoView) {
                const SStreamViewEntry entry = StreamViewEntryOf(*pso, posMain);
                m_aviewentry.push_back({entry.area, entry.density, entry.d2, entry.idSet});
            }
        }
        for (size_t i = 1; i < m_astate.size(); ++i) {
            m_astate[i].desiredSize = 0;
            m_astate[i].priority = 0.0f;
            m_astate[i].cls = 0;
        }
        size_t iPinned = size_t(m_cInstSnap);
        for (const SOwnerTable *powner : m_apowner) {
            for (const SOwnerItem &item : powner->aitem) {
                STextureState &state = m_astate[item.itex];
                state.desiredSize = state.sizeClass;
                state.priority = TexmanClassWeight(item.cls);
                state.cls = std::max(state.cls, item.cls);
            }
            for (const auto &[pv, cls] : powner->apinned) {
                if (iPinned >= m_ainstSnap.size())
                    break;
                SInstance inst = *static_cast<const SInstance *>(pv);
                std::fill(std::begin(inst.aflXform), std::end(inst.aflXform), 0.0f);
                inst.aflXform[0] = inst.aflXform[5] = inst.aflXform[10] = inst.aflXform[15] = 1.0f;
                inst.grf = uint8_t((inst.grf | 1) & ~(2 | 8));
                inst.cls = cls;
                m_ainstSnap[iPinned++] = inst;
            }
        }
    } else if (iJob == 1) {
        for (size_t i = 1; i < m_ameshstate.size(); ++i) {
            m_ameshstate[i].levelWanted = s_levelUnseen;
            m_ameshstate[i].priority = 0.0f;
        }
    }
    const int32_t cInst = m_cInstSnap;
    const int32_t cChunk = std::max(1, (cInst + 1) / 2);
    for (int32_t iFirst = m_iSnapCursor.fetch_add(cChunk); iFirst < cInst;
         iFirst = m_iSnapCursor.fetch_add(cChunk)) {
        const int32_t iLim = std::min(cInst, iFirst + cChunk);
        for (int32_t i = iFirst; i < iLim; ++i) {
            if (m_ainst[size_t(i)].fRebuild)
                RebuildInstanceParts(i);
            m_ainstSnap[size_t(i)] = m_ainst[size_t(i)];
        }
    }
}

void CTexman::SubmitJobs()
{
    FinishJobs();
    m_fBusy = m_preads->CActive() > 0 || !m_aitexFirstLoad.empty() || (!m_aLoad.empty() && !m_fStop) ||
              (!m_aMeshLoad.empty() && !m_fStopMesh);
    size_t cPinned = 0;
    for (const SOwnerTable *powner : m_apowner)
        cPinned += powner->apinned.size();
    m_cInstSnap = int32_t(m_ainst.size());
    m_ainstSnap.resize(m_ainst.size() + cPinned);
    for (int r = 0; r < s_cMeasureJob; ++r) {
        m_aaTexStat[r].resize(m_amatset.size());
        m_aaMeshStat[r].resize(m_amesh.size());
    }
    m_apquerySnap = m_apquery;
    m_agrfQuerySnap.assign(m_apquerySnap.size(), 0);
    for (size_t i = 0; i < m_apquerySnap.size(); ++i)
        m_agrfQuerySnap[i] =
            uint8_t(m_apquerySnap[i]->m_fTexturesSatisfied | m_apquerySnap[i]->m_fMeshesSatisfied << 1);
    m_iSnapCursor = 0;
    m_iInstCursor = 0;

    if (m_fJobsInline) {
        for (int i = 0; i < STexmanJobs::s_cSnapshot; ++i)
            JobSnapshot(i);
        for (int r = 0; r < s_cMeasureJob; ++r)
            JobMeasure(r);
        JobTextures();
        JobMeshes();
        JobQueries();
        ApplyQueryResults();
        return;
    }

    if (!m_pjobs)
        m_pjobs = std::make_unique<STexmanJobs>();
    STexmanJobs &jobs = *m_pjobs;
    for (int i = 0; i < STexmanJobs::s_cSnapshot; ++i) {
        jobs.m_aargSnapshot[i] = {this, i};
        jobs.m_snapshot.m_batch.AppendJob(RunSnapshotJob, &jobs.m_aargSnapshot[i]);
    }
    for (int r = 0; r < STexmanJobs::s_cMeasure; ++r) {
        jobs.m_aargMeasure[r] = {this, r};
        jobs.m_measure.m_batch.AppendJob(RunMeasureJob, &jobs.m_aargMeasure[r]);
    }
    jobs.m_merge.m_batch.AppendJob(RunTexturesJob, this);
    jobs.m_merge.m_batch.AppendJob(RunMeshesJob, this);
    jobs.m_queries.m_batch.AppendJob(RunQueriesJob, this);
    // Each batch waits behind the one before; the dependencies count their jobs.
    jobs.m_depSnapshot.AddCount(STexmanJobs::s_cSnapshot);
    jobs.m_depSnapshot.SubmitWhenReady(&jobs.m_measure.m_batch);
    jobs.m_depMeasure.AddCount(STexmanJobs::s_cMeasure);
    jobs.m_depMeasure.SubmitWhenReady(&jobs.m_merge.m_batch);
    jobs.m_depMerge.AddCount(2);
    jobs.m_depMerge.SubmitWhenReady(&jobs.m_queries.m_batch);
    jobs.m_fSubmitted = true;
    CJobManager *pjobmgr = PJobManager();
    pjobmgr->SubmitBatch(&jobs.m_snapshot.m_batch, false);
    // The snapshot is done before the main thread goes on to change what it copied.
    pjobmgr->WaitForBatch(&jobs.m_snapshot.m_batch, 1);
}

void CTexman::FinishJobs()
{
    if (!m_pjobs || !m_pjobs->m_fSubmitted)
        return;
    STexmanJobs &jobs = *m_pjobs;
    CJobManager *pjobmgr = PJobManager();
    // Waiting threads help with any job of the class, so the held-back batches run even
    // without workers.
    for (CJobBatch *pbatch :
         {&jobs.m_queries.m_batch, &jobs.m_merge.m_batch, &jobs.m_measure.m_batch, &jobs.m_snapshot.m_batch})
        pjobmgr->WaitForBatch(pbatch, 0);
    for (CJobDependency *pdep : {&jobs.m_depSnapshot, &jobs.m_depMeasure, &jobs.m_depMerge})
        pdep->Reset();
    for (CJobBatch *pbatch :
         {&jobs.m_queries.m_batch, &jobs.m_merge.m_batch, &jobs.m_measure.m_batch, &jobs.m_snapshot.m_batch})
        pbatch->Init();
    jobs.m_fSubmitted = false;
    ApplyQueryResults();
}
