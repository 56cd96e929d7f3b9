#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/math/bvtree.h"
#include "ne/math/lu.h"
#include "ne/math/motionprofile.h"
#include "ne/math/quat.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

// Motion-profile solves as the per-frame callers run them, tree queries
// against a plain scan of the same boxes, and the dense LU solve against
// Eigen's partial-pivoting LU.

namespace {

constexpr int s_cItem = 1024;

struct SMoves
{
    std::vector<float> ax0, ar0, ax1, ar1;
    std::vector<SVec4> aVec0, aVec1;
    std::vector<SQuat> aQuat0, aQuat1;

    SMoves()
    {
        std::mt19937 gen(140);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int i = 0; i < s_cItem; ++i) {
            ax0.push_back(20 * d(gen));
            ar0.push_back(3 * d(gen));
            ax1.push_back(20 * d(gen));
            ar1.push_back(d(gen));
            aVec0.push_back({20 * d(gen), 20 * d(gen), 20 * d(gen), 1});
            aVec1.push_back({20 * d(gen), 20 * d(gen), 20 * d(gen), 1});
            aQuat0.push_back(QuatNormalize(SQuat(d(gen), d(gen), d(gen), d(gen))));
            aQuat1.push_back(QuatNormalize(SQuat(d(gen), d(gen), d(gen), d(gen))));
        }
    }
};

const SMoves &Moves()
{
    static const SMoves s_moves;
    return s_moves;
}

// Full, arrive and speed modes, then full mode under a time limit that most
// moves exceed (two solves each).
CMotionProfile ProfileForMode(int64_t iMode)
{
    if (iMode == 0)
        return CMotionProfile(4, 2, 3, 0);
    if (iMode == 3)
        return CMotionProfile(4, 2, 3, 0.5f);
    if (iMode == 1)
        return CMotionProfile(4, 2, 0, 0);
    return CMotionProfile(4, 0, 0, 0);
}

void BM_MotionProfileSolve(benchmark::State &state)
{
    const SMoves &m = Moves();
    CMotionProfile profile = ProfileForMode(state.range(0));
    int i = 0;
    for (auto _ : state) {
        float x, v, duration;
        profile.Solve(m.ax0[i], m.ar0[i], m.ax1[i], m.ar1[i], 1.0f / 60, &x, &v, &duration);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(v);
        i = (i + 1) & (s_cItem - 1);
    }
}
BENCHMARK(BM_MotionProfileSolve)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_MotionProfileSolve3(benchmark::State &state)
{
    const SMoves &m = Moves();
    CMotionProfile profile(4, 2, 3, 0);
    int i = 0;
    for (auto _ : state) {
        SVec4 x, v;
        float duration;
        profile.Solve3(m.aVec0[i], g_vecZero, m.aVec1[i], g_vecZero, 1.0f / 60, &x, &v, &duration);
        benchmark::DoNotOptimize(x);
        i = (i + 1) & (s_cItem - 1);
    }
}
BENCHMARK(BM_MotionProfileSolve3);

void BM_MotionProfileSolveRotation(benchmark::State &state)
{
    const SMoves &m = Moves();
    CMotionProfile profile(6, 4, 8, 0);
    int i = 0;
    for (auto _ : state) {
        SQuat q;
        SVec4 w;
        float duration;
        profile.SolveRotation(m.aQuat0[i], g_vecZero, m.aQuat1[i], g_vecZero, 1.0f / 60, &q, &w, &duration);
        benchmark::DoNotOptimize(q);
        i = (i + 1) & (s_cItem - 1);
    }
}
BENCHMARK(BM_MotionProfileSolveRotation);

struct SBoxes
{
    std::vector<SVec4> aMin, aMax;
    std::vector<SVec4> aQueryMin, aQueryMax;
    SBoundingVolumeTree tree;

    explicit SBoxes(int cBox)
    {
        std::mt19937 gen(148);
        std::uniform_real_distribution<float> pos(-500.0f, 500.0f), size(0.5f, 20.0f);
        for (int i = 0; i < cBox; ++i) {
            const SVec4 p = {pos(gen), pos(gen), pos(gen), 0};
            aMin.push_back(p);
            aMax.push_back(p + SVec4{size(gen), size(gen), size(gen), 0});
            SBoundingVolumeTree::SEntry e = {};
            e.min = aMin.back();
            e.max = aMax.back();
            e.type = SBoundingVolumeTree::ENTRYK_Leaf;
            tree.Insert(e);
        }
        for (int i = 0; i < s_cItem; ++i) {
            const SVec4 p = {pos(gen), pos(gen), pos(gen), 0};
            aQueryMin.push_back(p);
            aQueryMax.push_back(p + VecSplat(30.0f));
        }
    }
};

SBoxes &Boxes(int cBox)
{
    static SBoxes s_boxes1k(1000), s_boxes10k(10000), s_boxes100k(100000);
    return cBox <= 1000 ? s_boxes1k : (cBox <= 10000 ? s_boxes10k : s_boxes100k);
}

void BM_BoundingVolumeTreeQuery(benchmark::State &state)
{
    SBoxes &boxes = Boxes(int(state.range(0)));
    PAllocStack()->PushMark();
    {
        CScratchAry<uint64_t> out(64);
        int i = 0;
        for (auto _ : state) {
            out.m_c = 0;
            boxes.tree.QueryBox(boxes.aQueryMin[i], boxes.aQueryMax[i], out);
            benchmark::DoNotOptimize(out.m_pv);
            i = (i + 1) & (s_cItem - 1);
        }
    }
    PAllocStack()->PopMark();
}
BENCHMARK(BM_BoundingVolumeTreeQuery)->Arg(1000)->Arg(10000)->Arg(100000);

// The same boxes scanned one by one.
void BM_BoxScanQuery(benchmark::State &state)
{
    const SBoxes &boxes = Boxes(int(state.range(0)));
    std::vector<const SVec4 *> out;
    out.reserve(64);
    int i = 0;
    for (auto _ : state) {
        out.clear();
        const SVec4 &qmin = boxes.aQueryMin[i], &qmax = boxes.aQueryMax[i];
        for (size_t k = 0; k < boxes.aMin.size(); ++k) {
            const SVec4 &bmin = boxes.aMin[k], &bmax = boxes.aMax[k];
            if (bmin.x < qmax.x && qmin.x < bmax.x && bmin.y < qmax.y && qmin.y < bmax.y && bmin.z < qmax.z &&
                qmin.z < bmax.z)
                out.push_back(&bmin);
        }
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) & (s_cItem - 1);
    }
}
BENCHMARK(BM_BoxScanQuery)->Arg(1000)->Arg(10000)->Arg(100000);

struct SSystem
{
    int n;
    std::vector<float> a, b;

    explicit SSystem(int n_) : n(n_)
    {
        std::mt19937 gen(144);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int i = 0; i < n * n; ++i)
            a.push_back(d(gen) + (i % (n + 1) == 0 ? 4.0f : 0.0f));
        for (int i = 0; i < n; ++i)
            b.push_back(d(gen));
    }
};

void BM_LuDecomposeSolve(benchmark::State &state)
{
    const SSystem sys(int(state.range(0)));
    std::vector<float> lu(sys.a.size()), x(sys.n);
    std::vector<int> perm(sys.n);
    for (auto _ : state) {
        LuDecompose(sys.n, sys.a.data(), 0.01f, lu.data(), perm.data());
        LuSolve(sys.n, lu.data(), perm.data(), sys.b.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_LuDecomposeSolve)->Arg(6)->Arg(16)->Arg(48);

void BM_EigenPartialPivLuSolve(benchmark::State &state)
{
    const SSystem sys(int(state.range(0)));
    using EMat = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const EMat a = Eigen::Map<const EMat>(sys.a.data(), sys.n, sys.n);
    const Eigen::VectorXf b = Eigen::Map<const Eigen::VectorXf>(sys.b.data(), sys.n);
    Eigen::PartialPivLU<EMat> lu(sys.n);
    for (auto _ : state) {
        lu.compute(a);
        Eigen::VectorXf x = lu.solve(b);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_EigenPartialPivLuSolve)->Arg(6)->Arg(16)->Arg(48);

} // namespace
