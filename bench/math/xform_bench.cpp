#include "ne/math/quat.h"
#include "ne/math/simd_ref.h"
#include "ne/math/xform.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

// Transform products, inverses, point transforms and slerp: the engine's
// SIMD forms against plain scalar code and against Eigen, over a batch of
// inputs so that nothing folds away.

namespace {

constexpr int s_cItem = 1024;

using EMat = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

struct SData
{
    std::vector<SXform> aXform;
    std::vector<EMat> aEMat;
    std::vector<SVec4> aPoint;
    std::vector<Eigen::RowVector4f> aEPoint;
    std::vector<SQuat> aQuat;
    std::vector<Eigen::Quaternionf> aEQuat;

    SData()
    {
        std::mt19937 gen(120);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int i = 0; i < s_cItem; ++i) {
            SQuat q = QuatNormalize(SQuat(d(gen), d(gen), d(gen), d(gen)));
            SXform m;
            SXform::FromQuat(m, q);
            for (int r = 0; r < 3; ++r)
                m.row[r] = m.row[r] * (1.5f + d(gen));
            m.row[3] = {10 * d(gen), 10 * d(gen), 10 * d(gen), 1};
            aXform.push_back(m);
            EMat e;
            for (int r = 0; r < 4; ++r)
                e.row(r) << m.row[r].x, m.row[r].y, m.row[r].z, m.row[r].w;
            aEMat.push_back(e);
            const SVec4 p = {10 * d(gen), 10 * d(gen), 10 * d(gen), 1};
            aPoint.push_back(p);
            aEPoint.emplace_back(p.x, p.y, p.z, p.w);
            aQuat.push_back(q);
            aEQuat.emplace_back(q.w, q.x, q.y, q.z);
        }
    }
};

const SData &Data()
{
    static const SData s_data;
    return s_data;
}

// Textbook slerp in plain scalar code, for comparison.
SQuat PlainSlerp(const SQuat &a, const SQuat &bIn, float t)
{
    float d = a.x * bIn.x + a.y * bIn.y + a.z * bIn.z + a.w * bIn.w;
    const float sign = d < 0.0f ? -1.0f : 1.0f;
    d *= sign;
    float w0 = 1.0f - t, w1 = t * sign;
    if (d < 0.999f) {
        const float th = std::acos(d), s = std::sin(th);
        w0 = std::sin((1.0f - t) * th) / s;
        w1 = sign * std::sin(t * th) / s;
    }
    return {a.x * w0 + bIn.x * w1, a.y * w0 + bIn.y * w1, a.z * w0 + bIn.z * w1, a.w * w0 + bIn.w * w1};
}

void BM_MultiplySimd(benchmark::State &state)
{
    const SData &d = Data();
    SXform out;
    for (auto _ : state) {
        for (int i = 0; i + 1 < s_cItem; ++i) {
            SXform::Multiply(out, d.aXform[i], d.aXform[i + 1]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * (s_cItem - 1));
}

void BM_MultiplyScalar(benchmark::State &state)
{
    const SData &d = Data();
    SXform out;
    for (auto _ : state) {
        for (int i = 0; i + 1 < s_cItem; ++i) {
            mathref::Multiply(out, d.aXform[i], d.aXform[i + 1]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * (s_cItem - 1));
}

void BM_MultiplyEigen(benchmark::State &state)
{
    const SData &d = Data();
    EMat out;
    for (auto _ : state) {
        for (int i = 0; i + 1 < s_cItem; ++i) {
            out.noalias() = d.aEMat[i] * d.aEMat[i + 1];
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * (s_cItem - 1));
}

void BM_InverseSimd(benchmark::State &state)
{
    const SData &d = Data();
    SXform out;
    for (auto _ : state) {
        for (int i = 0; i < s_cItem; ++i) {
            SXform::Inverse(out, d.aXform[i]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * s_cItem);
}

void BM_InverseScalar(benchmark::State &state)
{
    const SData &d = Data();
    SXform out;
    for (auto _ : state) {
        for (int i = 0; i < s_cItem; ++i) {
            mathref::Inverse(out, d.aXform[i]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * s_cItem);
}

void BM_InverseEigen(benchmark::State &state)
{
    const SData &d = Data();
    EMat out;
    for (auto _ : state) {
        for (int i = 0; i < s_cItem; ++i) {
            out = d.aEMat[i].inverse();
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * s_cItem);
}

void BM_TransformPointSimd(benchmark::State &state)
{
    const SData &d = Data();
    for (auto _ : state) {
        for (int i = 0; i < s_cItem; ++i) {
            SVec4 r = SXform::TransformPoint(d.aPoint[i], d.aXform[i]);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * s_cItem);
}

void BM_TransformPointScalar(benchmark::State &state)
{
    const SData &d = Data();
    for (auto _ : state) {
        for (int i = 0; i < s_cItem; ++i) {
            SVec4 r = mathref::TransformPoint(d.aPoint[i], d.aXform[i]);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * s_cItem);
}

void BM_TransformPointEigen(benchmark::State &state)
{
    const SData &d = Data();
    for (auto _ : state) {
        for (int i = 0; i < s_cItem; ++i) {
            Eigen::RowVector4f r = d.aEPoint[i] * d.aEMat[i];
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * s_cItem);
}

void BM_SlerpEngine(benchmark::State &state)
{
    const SData &d = Data();
    SQuat out;
    const SVec4 t = {0.3f, 0, 0, 0};
    for (auto _ : state) {
        for (int i = 0; i + 1 < s_cItem; ++i) {
            QuatSlerp(out, d.aQuat[i], d.aQuat[i + 1], t);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * (s_cItem - 1));
}

void BM_SlerpScalar(benchmark::State &state)
{
    const SData &d = Data();
    for (auto _ : state) {
        for (int i = 0; i + 1 < s_cItem; ++i) {
            SQuat out = PlainSlerp(d.aQuat[i], d.aQuat[i + 1], 0.3f);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * (s_cItem - 1));
}

void BM_SlerpEigen(benchmark::State &state)
{
    const SData &d = Data();
    for (auto _ : state) {
        for (int i = 0; i + 1 < s_cItem; ++i) {
            Eigen::Quaternionf out = d.aEQuat[i].slerp(0.3f, d.aEQuat[i + 1]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * (s_cItem - 1));
}

} // namespace

BENCHMARK(BM_MultiplySimd);
BENCHMARK(BM_MultiplyScalar);
BENCHMARK(BM_MultiplyEigen);
BENCHMARK(BM_InverseSimd);
BENCHMARK(BM_InverseScalar);
BENCHMARK(BM_InverseEigen);
BENCHMARK(BM_TransformPointSimd);
BENCHMARK(BM_TransformPointScalar);
BENCHMARK(BM_TransformPointEigen);
BENCHMARK(BM_SlerpEngine);
BENCHMARK(BM_SlerpScalar);
BENCHMARK(BM_SlerpEigen);
