#include "ne/core/frameclock.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/assaultshape.h"
#include "ne/world/shape.h"

#include <benchmark/benchmark.h>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kcClient = 96;
constexpr int kcShape = 200;
constexpr int32_t kcidAssaultShapeData = 883;

// 200 straight paths of 4 keys scattered over 40 km by 40 km, and 96 characters each among a few
// of them with its point 1 km further along x.
struct SAssaultScene
{
    SAssaultScene()
    {
        uint32_t seed = 12345;
        auto rand01 = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        aakey.resize(kcShape);
        for (int s = 0; s < kcShape; ++s) {
            const float x0 = rand01() * 40000.0f, y0 = rand01() * 40000.0f;
            auto &akey = aakey[size_t(s)];
            akey.resize(4);
            for (int k = 0; k < 4; ++k) {
                akey[size_t(k)].pos = {x0 + 1000.0f * float(k), y0 + 100.0f * float(k & 1), 0, 1};
                akey[size_t(k)].time = float(k);
            }
            auto *pdata = static_cast<SShapeData *>(PvCreateClassInstance(kcidAssaultShapeData, nullptr));
            pdata->m_bMode = CURVEK_Linear;
            pdata->m_ckey = 4;
            pdata->m_akey = akey.data();
            apshape.push_back(std::make_unique<CAssaultShape>());
            apshape.back()->SetDefinition(pdata);
            apshape.back()->RebuildCurve();
            g_assaultshapemgr.AddShape(apshape.back().get());
        }
        for (int i = 0; i < kcClient; ++i) {
            const SCurveKey &key = aakey[size_t(i * 2)][0];
            apxo.push_back(std::make_unique<CXo>());
            apxo.back()->m_pos = {key.pos.x + 200.0f, key.pos.y + 50.0f, 0, 0};
            apclient.push_back(new CAssaultShapeClient(apxo.back().get(), nullptr, g_assaulttuningDefault));
        }
        MovePoints(0.0f);
    }
    ~SAssaultScene()
    {
        for (CAssaultShapeClient *pclient : apclient) {
            pclient->Detach();
            delete pclient;
        }
        for (auto &pshape : apshape)
            g_assaultshapemgr.RemoveShape(pshape.get());
        g_assaultshapemgr.SetState(CAssaultShapeManager::STATE_Shutdown);
        g_assaultshapemgr.SetState(CAssaultShapeManager::STATE_Idle);
    }

    // Every point moves past the re-check distance, so the next sweep evaluates every client.
    void MovePoints(float dx)
    {
        for (int i = 0; i < kcClient; ++i) {
            const SVec4 pos = apxo[size_t(i)]->m_pos;
            apclient[size_t(i)]->SetPointPos({pos.x + 1000.0f + dx, pos.y, 0, 1});
        }
    }

    // One whole sweep: runs until the manager goes to sleep for 1.2 s.
    void Sweep()
    {
        int32_t &tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        tick = g_assaultshapemgr.NextRunTick();
        for (;;) {
            g_assaultshapemgr.Run();
            g_assaultshapemgr.WaitForJob();
            g_assaultshapemgr.Run();
            if (g_assaultshapemgr.NextRunTick() > tick)
                return;
        }
    }

    std::vector<std::vector<SCurveKey>> aakey;
    std::vector<std::unique_ptr<CAssaultShape>> apshape;
    std::vector<std::unique_ptr<CXo>> apxo;
    std::vector<CAssaultShapeClient *> apclient;
};

void BM_AssaultSweep(benchmark::State &state)
{
    SAssaultScene scene;
    float dx = 0.0f;
    for (auto _ : state) {
        dx = dx == 0.0f ? 1100.0f : 0.0f;
        scene.MovePoints(dx);
        scene.Sweep();
    }
    state.SetItemsProcessed(state.iterations() * kcClient);
}
BENCHMARK(BM_AssaultSweep);

// The same choice made by scoring every client against every shape, two curve queries a pair.
void BM_AssaultBruteForce(benchmark::State &state)
{
    SAssaultScene scene;
    const SAssaultTuning &t = g_assaulttuningDefault;
    for (auto _ : state) {
        int cAssigned[kcShape] = {};
        for (int i = 0; i < kcClient; ++i) {
            const SVec4 posObject = scene.apxo[size_t(i)]->GetPosWorld();
            const SVec4 posPoint = scene.apclient[size_t(i)]->m_pt.GetPosWorld();
            float scoreBest = FLT_MAX;
            int sBest = -1;
            for (int s = 0; s < kcShape; ++s) {
                CCurve curve = scene.apshape[size_t(s)]->m_curve;
                SVec4 pos;
                float sPoint = 0, sObject = 0;
                curve.ClosestPointCoarse(posPoint, nullptr, &pos, nullptr, nullptr, &sPoint);
                const float dPoint = Length(pos - posPoint);
                curve.ClosestPointCoarse(posObject, nullptr, &pos, nullptr, nullptr, &sObject);
                const float dObject = Length(pos - posObject);
                const float gap = std::fabs(sPoint - sObject);
                if (dPoint >= t.m_dPointMax || dObject >= t.m_dObjectMax || gap < t.m_duMinGap)
                    continue;
                const float score = dObject + gap + float(cAssigned[s]) * t.m_wCrowding;
                if (score < scoreBest) {
                    scoreBest = score;
                    sBest = s;
                }
            }
            if (sBest >= 0)
                ++cAssigned[sBest];
            benchmark::DoNotOptimize(sBest);
        }
    }
    state.SetItemsProcessed(state.iterations() * kcClient);
}
BENCHMARK(BM_AssaultBruteForce);

} // namespace
