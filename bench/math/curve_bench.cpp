#include "ne/core/ary.h"
#include "ne/math/curve.h"

#include <benchmark/benchmark.h>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

// Key-framed curve evaluation and closest-point queries on a winding
// Hermite curve: sequential and scattered evaluation, the distance
// conversions, and the coarse-then-refined closest point against brute
// force sampling of the same curve.

namespace {

constexpr int s_cKey = 32;
constexpr int s_cQuery = 256;
constexpr int s_cBruteSample = 2048;

struct SCurveData
{
    CAry<SCurveKey> aryKey;
    CAry<float> aryDist;
    SXform basis = g_xformIdentity;
    CCurve curve;
    std::vector<float> aTime;
    std::vector<SVec4> aQuery;

    SCurveData()
    {
        std::mt19937 gen(2106);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int i = 0; i < s_cKey; ++i) {
            SCurveKey k{};
            k.pos = {10.0f * float(i), 8.0f * std::sin(0.7f * float(i)), 2.0f * d(gen), 1.0f};
            k.tanIn = k.tanOut = {10.0f, 5.6f * std::cos(0.7f * float(i)), d(gen), 0.0f};
            k.time = float(i);
            aryKey.Append(k);
        }
        SCurveHeader header;
        SCurveHeader::Init(header);
        header.kind = CURVEK_Hermite;
        header.count = s_cKey;
        header.keys = aryKey.m_pv;
        curve.InitUnset();
        curve.SetKeys(header, aryDist, basis);
        std::uniform_real_distribution<float> t(0.0f, float(s_cKey - 1));
        for (int i = 0; i < s_cQuery; ++i) {
            aTime.push_back(t(gen));
            SVec4 p;
            curve.Evaluate(aTime.back(), &p, nullptr, nullptr);
            aQuery.push_back(p + SVec4{d(gen), d(gen), d(gen), 0.0f});
        }
    }
};

SCurveData &Data()
{
    static SCurveData s_data;
    return s_data;
}

void BM_CurveEvaluateSequential(benchmark::State &state)
{
    CCurve &c = Data().curve;
    const float tEnd = float(s_cKey - 1);
    float t = 0.0f;
    for (auto _ : state) {
        SVec4 pos, dir;
        c.Evaluate(t, &pos, &dir, nullptr);
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(dir);
        t += 0.01f;
        if (t > tEnd)
            t = 0.0f;
    }
}
BENCHMARK(BM_CurveEvaluateSequential);

// Runs fn over the scattered times and query points in turn.
template <class Fn> void OverScattered(benchmark::State &state, Fn fn)
{
    SCurveData &data = Data();
    size_t i = 0;
    for (auto _ : state) {
        fn(data.curve, data.aTime[i], data.aQuery[i]);
        i = (i + 1) % data.aTime.size();
    }
}

void BM_CurveEvaluateScattered(benchmark::State &state)
{
    OverScattered(state, [](CCurve &c, float t, const SVec4 &) {
        SVec4 pos, dir;
        c.Evaluate(t, &pos, &dir, nullptr);
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(dir);
    });
}
BENCHMARK(BM_CurveEvaluateScattered);

void BM_CurveDistanceAtTimeScattered(benchmark::State &state)
{
    OverScattered(state,
                  [](CCurve &c, float t, const SVec4 &) { benchmark::DoNotOptimize(c.DistanceAtTime(t)); });
}
BENCHMARK(BM_CurveDistanceAtTimeScattered);

void BM_CurveTimeAtDistanceSequential(benchmark::State &state)
{
    CCurve &c = Data().curve;
    const float L = c.dists[c.count - 1];
    float d = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.TimeAtDistance(d));
        d += 0.1f;
        if (d > L)
            d = 0.0f;
    }
}
BENCHMARK(BM_CurveTimeAtDistanceSequential);

void BM_CurveClosestPointCoarse(benchmark::State &state)
{
    OverScattered(state, [](CCurve &c, float, const SVec4 &q) {
        SVec4 pos;
        float time;
        c.ClosestPointCoarse(q, nullptr, &pos, nullptr, &time, nullptr);
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(time);
    });
}
BENCHMARK(BM_CurveClosestPointCoarse);

// Refinement alone, from the time the query point was made at.
void BM_CurveClosestPointFromNearbyTime(benchmark::State &state)
{
    OverScattered(state, [](CCurve &c, float t, const SVec4 &q) {
        SVec4 pos;
        float time;
        c.ClosestPointFrom(q, t, nullptr, &pos, nullptr, &time, nullptr);
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(time);
    });
}
BENCHMARK(BM_CurveClosestPointFromNearbyTime);

// Baseline: the nearest of evenly spaced samples.
void BM_CurveClosestPointBruteForce(benchmark::State &state)
{
    OverScattered(state, [](CCurve &c, float, const SVec4 &q) {
        const float tEnd = float(s_cKey - 1);
        float best = FLT_MAX, timeBest = 0.0f;
        for (int k = 0; k <= s_cBruteSample; ++k) {
            const float t = tEnd * float(k) / float(s_cBruteSample);
            SVec4 p;
            c.Evaluate(t, &p, nullptr, nullptr);
            const float dSq = LengthSq(p - q);
            if (dSq < best) {
                best = dSq;
                timeBest = t;
            }
        }
        benchmark::DoNotOptimize(timeBest);
    });
}
BENCHMARK(BM_CurveClosestPointBruteForce);

} // namespace
