#pragma once

// Hand-built visibility programs and a synthetic scene of model instances, shared by the
// culling tests and benchmark.
#include "ne/core/jobdep.h"
#include "ne/core/jobmgr.h"
#include "ne/math/occlusiongrid.h"
#include "ne/math/xform.h"
#include "ne/render/drawlist.h"
#include "ne/render/globset.h"
#include "ne/render/maincameraview.h"
#include "ne/render/modelinstancelist.h"
#include "ne/render/renderview.h"
#include "ne/render/viewculling.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace vistest {

// Appends nodes to a model's visibility data; offsets are absolute within the data.
struct SProgramWriter
{
    std::vector<uint8_t> ab;

    size_t Node(uint8_t type, size_t cb)
    {
        const size_t ib = ab.size();
        ab.resize(ib + cb, 0);
        ab[ib] = type;
        return ib;
    }
    template <class T> void Put(size_t ib, T t) { std::memcpy(&ab[ib], &t, sizeof(T)); }
    void PutBox(size_t ib, int8_t cx, int8_t cy, int8_t cz, uint8_t shiftC, uint8_t ex, uint8_t ey,
                uint8_t ez, uint8_t shiftE)
    {
        ab[ib + 4] = shiftC;
        ab[ib + 5] = uint8_t(cx);
        ab[ib + 6] = uint8_t(cy);
        ab[ib + 7] = uint8_t(cz);
        ab[ib + 8] = shiftE;
        ab[ib + 9] = ex;
        ab[ib + 10] = ey;
        ab[ib + 11] = ez;
    }
    size_t Box(int8_t c, uint8_t e) // a cube about (c, c, c) with half extent e
    {
        const size_t ib = Node(VISNODEK_Box, 12);
        PutBox(ib, c, c, c, 0, e, e, e, 0);
        return ib;
    }
    // Sets the subtree size of a type 0 box to everything written after it.
    void CloseBox(size_t ibBox) { Put<uint16_t>(ibBox + 2, uint16_t(ab.size() - ibBox - 12)); }
    size_t BoxRange(int8_t c, uint8_t e)
    {
        const size_t ib = Node(VISNODEK_BoxRange, 16);
        PutBox(ib, c, c, c, 0, e, e, e, 0);
        return ib;
    }
    void Leaf(uint16_t iMesh) { Put<uint16_t>(Node(VISNODEK_Leaf, 4) + 2, iMesh); }
    void LeafOverride(uint16_t iMesh, int16_t iOverride, uint8_t bLod)
    {
        const size_t ib = Node(VISNODEK_LeafOverride, 8);
        Put<uint16_t>(ib + 2, iMesh);
        Put<int16_t>(ib + 4, iOverride);
        ab[ib + 6] = bLod;
    }
    // Types 3, 4, 5 and 10 with their LOD byte, override, reference point and fade slot.
    size_t Lod(uint8_t type, uint8_t bLod, int16_t iOverride, uint16_t iSlot, uint16_t iGate = 0)
    {
        const size_t ib = Node(type, type == VISNODEK_LodRange ? 24 : 32);
        ab[ib + 1] = bLod;
        Put<int16_t>(ib + 2, iOverride);
        Put<uint16_t>(ib + 18, iSlot);
        if (type == VISNODEK_BitGatedSwitch || type == VISNODEK_RecordGatedSwitch)
            Put<uint16_t>(ib + 30, iGate);
        return ib;
    }
    // Points a node's range (the field pair at ibSize / ibStart) at [ibRange, ibRange + cb).
    void SetRange(size_t ibNode, int offSize, int offStart, size_t ibRange, size_t cb)
    {
        Put<uint16_t>(ibNode + offSize, uint16_t(cb));
        Put<int32_t>(ibNode + offStart, int32_t(int64_t(ibRange) - int64_t(ibNode + offStart)));
    }
    void SetBoxRange(size_t ibNode, size_t ibRange, size_t cb) { SetRange(ibNode, 2, 12, ibRange, cb); }
    void SetNear(size_t ibNode, size_t ibRange, size_t cb) { SetRange(ibNode, 16, 20, ibRange, cb); }
    void SetFar(size_t ibNode, size_t ibRange, size_t cb) { SetRange(ibNode, 28, 24, ibRange, cb); }
};

constexpr int kcFadeSlot = 4;
constexpr int kcOverride = 4;

// One instance with a model of its own (its transform and its programs).
struct SInstance
{
    CGlobSet inst;
    SXform xf;
    SGlobSetModel model;
    uint32_t aFadeSlot[kcFadeSlot];
    uint16_t aOverride[kcOverride];
};

// A view at the origin looking along +y, 90 degrees wide, 1 to 2000 deep.
inline void SetFrustum(CRenderView *pview)
{
    pview->m_aplanes4[0] = {{-1, 1, 0, 0}, {1, 1, 1, 1}, {0, 0, -1, 1}, {0, 0, 0, 0}};
    pview->m_aplanes4[1] = {{0, 0, 0, 0}, {1, -1, 0, 0}, {0, 0, 0, 0}, {1, -2000, -1, -1}};
    pview->m_cPlanes4 = 2;
}

inline void InitJobData(SViewJobData *pdata, CRenderView *pview, const SOcclusionGrid *pgrid, int viewKind)
{
    pdata->vCamera = {0, 0, 0, 1};
    pdata->pgrid = pgrid;
    pdata->cDep = 0;
    pdata->pview = pview;
    pdata->lodFloor = 10.0f;
    pdata->avLodWeights[0] = {1, 1, 1, 0};
    pdata->avLodWeights[1] = {0.5f, 0.5f, 2, 0};
    pdata->sizeMin = 0.01f;
    pdata->screenFactor = 1e-4f;
    pdata->bSkip = 1;
    pdata->bAdmit = 0;
    pdata->viewKind = viewKind;
    pdata->iNext.store(0);
}

// A scene of model instances with varied programs, transforms, flags, overrides and fades,
// registered in g_modelInstanceList, plus the camera tables the programs read. Main thread.
struct SScene
{
    std::vector<std::vector<uint8_t>> m_aprogram;
    std::unique_ptr<SInstance[]> m_ainst;
    int m_cInst = 0;
    std::vector<SVec4> m_aCell;
    SOcclusionGrid m_grid = {};
    uint8_t m_abOverrideLevel[kcOverride] = {0, 6, 12, 255};
    uint32_t m_aStateBit[1] = {0x5};
    SVisGateRecord m_agate[3] = {{1}, {0}, {1}};

    // A program per shape: a root box over nested boxes, LOD switches and gated parts.
    static std::vector<uint8_t> Program(std::mt19937 &rng)
    {
        auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
        SProgramWriter w;
        const size_t ibRoot = w.Box(0, uint8_t(4 + pick(40)));
        const size_t ibSwitch = w.Lod(VISNODEK_LodSwitch, uint8_t(3 + pick(12)), int16_t(pick(3) - 1), 0);
        const size_t ibBoxRange = w.BoxRange(int8_t(pick(9) - 4), uint8_t(1 + pick(5)));
        const size_t ibLodRange = w.Lod(VISNODEK_LodRange, uint8_t(2 + pick(10)), -1, 1);
        const size_t ibGateBit =
            w.Lod(VISNODEK_BitGatedSwitch, uint8_t(5 + pick(8)), -1, 2, uint16_t(pick(3)));
        const size_t ibGateRec =
            w.Lod(VISNODEK_RecordGatedSwitch, uint8_t(5 + pick(8)), -1, 3, uint16_t(pick(3)));
        const size_t ibInner = w.Box(int8_t(pick(5) - 2), uint8_t(1 + pick(3)));
        w.Leaf(uint16_t(100 + pick(4)));
        w.CloseBox(ibInner);
        w.Node(VISNODEK_Pad4, 4);
        w.Node(VISNODEK_Pad8, 8);
        w.LeafOverride(uint16_t(200 + pick(4)), int16_t(pick(kcOverride)), uint8_t(pick(14)));
        w.CloseBox(ibRoot);
        const size_t cbMain = w.ab.size();
        // The ranges follow the main stream.
        auto range = [&](uint16_t iMeshBase) {
            const size_t ib = w.ab.size();
            for (int i = 0, c = 1 + pick(3); i < c; ++i)
                w.Leaf(uint16_t(iMeshBase + i));
            return std::pair<size_t, size_t>{ib, w.ab.size() - ib};
        };
        const auto rNear = range(10), rFar = range(20), rBox = range(30), rLod = range(40);
        const auto rBitNear = range(50), rBitFar = range(60), rRecNear = range(70), rRecFar = range(80);
        w.SetNear(ibSwitch, rNear.first, rNear.second);
        w.SetFar(ibSwitch, rFar.first, rFar.second);
        w.SetBoxRange(ibBoxRange, rBox.first, rBox.second);
        w.SetNear(ibLodRange, rLod.first, rLod.second);
        w.SetNear(ibGateBit, rBitNear.first, rBitNear.second);
        w.SetFar(ibGateBit, rBitFar.first, rBitFar.second);
        w.SetNear(ibGateRec, rRecNear.first, rRecNear.second);
        w.SetFar(ibGateRec, rRecFar.first, rRecFar.second);
        // The main stream's size goes in front of the data for Build to read back.
        std::vector<uint8_t> ab(4 + w.ab.size());
        const uint32_t cb = uint32_t(cbMain);
        std::memcpy(ab.data(), &cb, 4);
        std::memcpy(ab.data() + 4, w.ab.data(), w.ab.size());
        return ab;
    }

    void Build(int cInst, uint32_t seed)
    {
        std::mt19937 rng(seed);
        auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
        constexpr int kcProgram = 61;
        for (int i = 0; i < kcProgram; ++i)
            m_aprogram.push_back(Program(rng));

        m_ainst.reset(new SInstance[size_t(cInst)]);
        m_cInst = cInst;
        for (int i = 0; i < cInst; ++i) {
            SInstance &s = m_ainst[i];
            SXform::FromAxisAngle(s.xf, g_vecZAxis, unit() * 6.28f);
            s.xf.row[3] = {unit() * 2400 - 1200, unit() * 1800 - 100, unit() * 60 - 30, 1};
            const std::vector<uint8_t> &prog = m_aprogram[rng() % kcProgram];
            uint32_t cbMain;
            std::memcpy(&cbMain, prog.data(), 4);
            s.model = {};
            s.model.axform = &s.xf;
            s.model.cXform = 1;
            s.model.pbVis = prog.data() + 4;
            s.model.cbVis = uint32_t(prog.size() - 4);
            for (SVisProgram &prog : s.model.aprog)
                prog = {0, cbMain};
            if (rng() % 3 == 0)
                s.model.aprog[0] = {0, 0}; // no program for the main view
            s.inst.m_bFlags =
                uint8_t((rng() % 16 ? kfGlobSetRenderable : 0) | (rng() % 10 ? 0 : kfGlobSetSkip) |
                        (rng() % 10 ? 0 : kfGlobSetAdmitOnly));
            s.inst.m_bFlags2 =
                uint8_t((rng() % 2 ? kfGlobSetComputeNear : 0) | (rng() % 3 ? 0 : kfGlobSetLodWeights2));
            s.inst.m_bFlags3 =
                uint8_t((rng() % 5 ? 0 : kfGlobSetNoCrossFade) | (rng() % 7 ? 0 : kfGlobSetLodWeightsFlat));
            s.inst.m_bFadeInitial = uint8_t(rng() % 4 ? 0 : rng() % 256);
            s.inst.m_fHidden = rng() % 50 == 0;
            s.inst.m_pmodel = &s.model;
            for (uint32_t &slot : s.aFadeSlot)
                slot = (rng() % 2 ? 0u : (g_maincameraview.frame - 1) & 0xffffff) | uint32_t(rng() % 127)
                                                                                        << 24;
            for (uint16_t &v : s.aOverride)
                v = uint16_t(rng() % 3 ? 0 : rng() % kcOverride);
            s.inst.m_aFadeSlot = s.aFadeSlot;
            s.inst.m_cFadeSlot = kcFadeSlot;
            s.inst.m_aLodOverride = s.aOverride;
            s.inst.m_cLodOverride = kcOverride;
            g_modelInstanceList.Add(&s.inst);
        }

        // A 16 x 12 grid of random occluder depths seen from the camera.
        constexpr int kcCol = 16, kcRow = 12;
        m_aCell.assign(size_t(kcRow * kcCol / 4), SVec4{0, 0, 0, 0});
        for (SVec4 &v : m_aCell)
            v = {unit() * 3000, unit() * 3000, unit() * 3000, unit() * 3000};
        m_grid.pCells = m_aCell.data();
        m_grid.nMaxX = kcCol - 1;
        m_grid.nMaxY = kcRow - 1;
        m_grid.nRowStride4 = kcCol / 4;
        m_grid.aProj[0] = {kcCol / 2.0f, 0, 0, 0};
        m_grid.aProj[1] = {kcCol / 2.0f, kcRow / 2.0f, 1, 1};
        m_grid.aProj[2] = {0, -kcRow / 2.0f, 0, 0};
        m_grid.aProj[3] = {0, 0, 0, 0};
        m_grid.vEye = {0, 0, 0, 1};

        g_maincameraview.vPos = {0, 0, 0, 1};
        g_maincameraview.fov = 1.5f;
        g_maincameraview.abOverrideLevel = m_abOverrideLevel;
        g_maincameraview.cOverrideLevel = kcOverride;
        g_maincameraview.aStateBit = m_aStateBit;
        g_maincameraview.cStateBit = 32;
        g_maincameraview.aGate = m_agate;
        g_maincameraview.cGate = 3;
    }

    std::vector<uint32_t> FadeSlots() const
    {
        std::vector<uint32_t> a;
        for (int i = 0; i < m_cInst; ++i)
            a.insert(a.end(), m_ainst[i].aFadeSlot, m_ainst[i].aFadeSlot + kcFadeSlot);
        return a;
    }
    void SetFadeSlots(const std::vector<uint32_t> &a)
    {
        for (int i = 0; i < m_cInst; ++i)
            std::copy(a.begin() + i * kcFadeSlot, a.begin() + (i + 1) * kcFadeSlot, m_ainst[i].aFadeSlot);
    }

    ~SScene()
    {
        for (int i = m_cInst - 1; i >= 0; --i)
            g_modelInstanceList.Remove(&m_ainst[i].inst);
        g_maincameraview = SMainCameraView();
    }
};

// The draw items of every packet, in the order the instances appear in the list; each
// instance's items keep the order its program produced them in.
inline std::vector<SVisiblePartItem> ItemsInInstanceOrder(const CRenderView &view)
{
    std::vector<SVisiblePartItem> a;
    for (const std::vector<SVisiblePartItem> &packet : view.m_apacket)
        a.insert(a.end(), packet.begin(), packet.end());
    std::stable_sort(a.begin(), a.end(), [](const SVisiblePartItem &x, const SVisiblePartItem &y) {
        return x.part.pinst->m_iList < y.part.pinst->m_iList;
    });
    return a;
}

// Runs cJob copies of the culling job for the view on the job workers and waits for them.
inline void RunOnWorkers(SViewJobData *pdata, int cJob)
{
    CJobManager *pjobmgr = PJobManager();
    if (!pjobmgr->CWorker())
        pjobmgr->StartWorkers(-1);
    CJobBatchFixed<CJobManager::s_cWorkersPerClassMax> batch;
    for (int i = 0; i < cJob && i < CJobManager::s_cWorkersPerClassMax; ++i)
        batch.m_batch.AppendJob(ViewCullingJob, pdata);
    pjobmgr->SubmitBatch(&batch.m_batch, false);
    pjobmgr->WaitForBatch(&batch.m_batch, 1);
}

} // namespace vistest
