#include "ne/math/physhit.h"
#include "tools/physgen/physgen.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Segment casts per second against convex hulls: the BSP walk in shape space, the whole mesh
// test under a world matrix, plain clipping by every face's half-space, and Bullet's ray test
// of the same hull, over the same segments.

namespace {

constexpr int kcHull = 8;
constexpr int kcSegment = 1024;

struct SHulls
{
    std::vector<SPhysGenShape> aryShape;
    std::vector<std::unique_ptr<btConvexHullShape>> aryBullet;
    std::vector<SVec4> aryStart, aryEnd;
    SXform m = g_xformIdentity;

    explicit SHulls(int cPoint)
    {
        std::mt19937 rng{unsigned(cPoint)};
        std::uniform_real_distribution<float> distPoint(-10.0f, 10.0f);
        std::uniform_real_distribution<float> distSegment(-15.0f, 15.0f);
        for (int i = 0; i < kcHull; ++i) {
            std::vector<SVec4> aryPoint;
            for (int k = 0; k < cPoint; ++k)
                aryPoint.push_back({distPoint(rng), distPoint(rng), distPoint(rng), 1.0f});
            aryShape.emplace_back();
            PhysGenConvexMesh(cPoint, aryPoint.data(), aryShape.back());
            auto pbullet = std::make_unique<btConvexHullShape>();
            for (const SPhysVertex &v : aryShape.back().aryVert)
                pbullet->addPoint(btVector3(v.x, v.y, v.z), false);
            pbullet->recalcLocalAabb();
            pbullet->setMargin(0.0f);
            aryBullet.push_back(std::move(pbullet));
        }
        for (int k = 0; k < kcSegment; ++k) {
            aryStart.push_back({distSegment(rng), distSegment(rng), distSegment(rng), 1.0f});
            aryEnd.push_back({distSegment(rng), distSegment(rng), distSegment(rng), 1.0f});
        }
        m.row[3] = {0, 0, 0, 1};
    }
};

const SHulls &Hulls(int cPoint)
{
    static SHulls s_hulls20(20), s_hulls60(60);
    return cPoint <= 20 ? s_hulls20 : s_hulls60;
}

void BM_BspClipSegment(benchmark::State &state)
{
    const SHulls &hulls = Hulls(int(state.range(0)));
    int cHit = 0;
    for (auto _ : state) {
        for (const SPhysGenShape &shape : hulls.aryShape) {
            const SPhysBspTree tree = shape.data.BspTree();
            for (int k = 0; k < kcSegment; ++k) {
                SPhysHit hit;
                cHit += tree.ClipSegment(hulls.aryStart[size_t(k)], hulls.aryEnd[size_t(k)], 1, &hit);
            }
        }
    }
    benchmark::DoNotOptimize(cHit);
    state.SetItemsProcessed(state.iterations() * kcHull * kcSegment);
}

void BM_MeshCastSegmentWorld(benchmark::State &state)
{
    const SHulls &hulls = Hulls(int(state.range(0)));
    int cHit = 0;
    for (auto _ : state) {
        for (const SPhysGenShape &shape : hulls.aryShape) {
            for (int k = 0; k < kcSegment; ++k) {
                SPhysHit hit;
                cHit += shape.data.CastSegment(hulls.m, hulls.aryStart[size_t(k)], hulls.aryEnd[size_t(k)], 1,
                                               &hit);
            }
        }
    }
    benchmark::DoNotOptimize(cHit);
    state.SetItemsProcessed(state.iterations() * kcHull * kcSegment);
}

void BM_HalfSpaceClipSegment(benchmark::State &state)
{
    const SHulls &hulls = Hulls(int(state.range(0)));
    int cHit = 0;
    for (auto _ : state) {
        for (const SPhysGenShape &shape : hulls.aryShape) {
            const SPhysShapeData &data = shape.data;
            for (int k = 0; k < kcSegment; ++k) {
                const SVec4 &s = hulls.aryStart[size_t(k)];
                const SVec4 &e = hulls.aryEnd[size_t(k)];
                float u0 = 0.0f, u1 = 1.0f;
                bool fMiss = false;
                for (int i = 0; i < data.cFace && !fMiss; ++i) {
                    const SVec4 &plane = data.aplaneFace[i];
                    const float ds = Dot3(plane, s) - plane.w;
                    const float de = Dot3(plane, e) - plane.w;
                    if (ds > 0.0f && de > 0.0f)
                        fMiss = true;
                    else if (ds > 0.0f)
                        u0 = std::fmax(u0, ds / (ds - de));
                    else if (de > 0.0f)
                        u1 = std::fmin(u1, ds / (ds - de));
                }
                cHit += !fMiss && u0 < u1;
            }
        }
    }
    benchmark::DoNotOptimize(cHit);
    state.SetItemsProcessed(state.iterations() * kcHull * kcSegment);
}

void BM_BulletRayTest(benchmark::State &state)
{
    const SHulls &hulls = Hulls(int(state.range(0)));
    std::vector<btCollisionObject> aryObject(hulls.aryBullet.size());
    for (size_t i = 0; i < aryObject.size(); ++i)
        aryObject[i].setCollisionShape(hulls.aryBullet[i].get());
    btTransform xfIdentity;
    xfIdentity.setIdentity();
    int cHit = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < aryObject.size(); ++i) {
            for (int k = 0; k < kcSegment; ++k) {
                const SVec4 &s = hulls.aryStart[size_t(k)];
                const SVec4 &e = hulls.aryEnd[size_t(k)];
                const btVector3 from(s.x, s.y, s.z), to(e.x, e.y, e.z);
                btTransform xfFrom = xfIdentity, xfTo = xfIdentity;
                xfFrom.setOrigin(from);
                xfTo.setOrigin(to);
                btCollisionWorld::ClosestRayResultCallback result(from, to);
                btCollisionWorld::rayTestSingle(xfFrom, xfTo, &aryObject[i], hulls.aryBullet[i].get(),
                                                xfIdentity, result);
                cHit += result.hasHit();
            }
        }
    }
    benchmark::DoNotOptimize(cHit);
    state.SetItemsProcessed(state.iterations() * kcHull * kcSegment);
}

} // namespace

BENCHMARK(BM_BspClipSegment)->Arg(20)->Arg(60);
BENCHMARK(BM_MeshCastSegmentWorld)->Arg(20)->Arg(60);
BENCHMARK(BM_HalfSpaceClipSegment)->Arg(20)->Arg(60);
BENCHMARK(BM_BulletRayTest)->Arg(20)->Arg(60);
