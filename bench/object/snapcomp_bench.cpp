#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/object/lo.h"
#include "ne/object/xosolvesnapcomp.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kcComp = 1024;
constexpr int kcWordPerComp = 8; // a component takes at most 171 bits

// Components with varied transforms, all due for peer 0.
struct SComponents
{
    SComponents()
    {
        apcomp.reserve(kcComp);
        for (int i = 0; i < kcComp; ++i) {
            auto pcomp = std::make_unique<CXoSolveSnapshotComp>(&snapobj);
            pcomp->m_bContent = kfXoSnapTransform | kfXoSnapParent;
            pcomp->m_pos = SVec4{float(i) * 13.5f, float(i) * -7.25f, float(i % 300), 0};
            pcomp->m_rot = QuatFromAxisAngle(g_vecZAxis, float(i) * 0.01f);
            pcomp->m_scale = (i % 4) ? SVec4{1, 1, 1, 1} : SVec4{1.5f, 1.5f, 1.5f, 1};
            pcomp->m_idParent = i;
            pcomp->m_iParentBone = i % 40 - 1;
            apcomp.push_back(std::move(pcomp));
        }
        block.Set(kcomptypeTransform);
        aw.resize(size_t(kcComp * kcWordPerComp + 1));
    }

    CSnapObject snapobj;
    std::vector<std::unique_ptr<CXoSolveSnapshotComp>> apcomp;
    SDirtyBlock block;
    std::vector<uint32_t> aw;
};

void BM_TransformCompWrite(benchmark::State &state)
{
    SComponents comps;
    int64_t cbit = 0;
    for (auto _ : state) {
        CBitWriter writer(comps.aw.data(), int(comps.aw.size()) - 1);
        for (auto &pcomp : comps.apcomp)
            pcomp->Write(writer, comps.block);
        cbit = writer.m_cbitTotal;
        benchmark::DoNotOptimize(comps.aw.data());
    }
    state.SetItemsProcessed(state.iterations() * kcComp);
    state.SetBytesProcessed(state.iterations() * cbit / 8);
}
BENCHMARK(BM_TransformCompWrite);

void BM_TransformCompRead(benchmark::State &state)
{
    SComponents comps;
    CBitWriter writer(comps.aw.data(), int(comps.aw.size()) - 1);
    for (auto &pcomp : comps.apcomp)
        pcomp->Write(writer, comps.block);
    const int64_t cbit = writer.m_cbitTotal;
    writer.AlignToWord();
    for (auto _ : state) {
        CBitReader reader(comps.aw.data(), int(comps.aw.size()) - 1);
        for (auto &pcomp : comps.apcomp)
            pcomp->Read(reader, comps.block);
        benchmark::DoNotOptimize(comps.apcomp.front()->m_pos);
    }
    state.SetItemsProcessed(state.iterations() * kcComp);
    state.SetBytesProcessed(state.iterations() * cbit / 8);
}
BENCHMARK(BM_TransformCompRead);

// The bit stream alone: the same number of bits in 32-bit fields, the ceiling the component's
// encoding is measured against.
void BM_RawBitsWrite(benchmark::State &state)
{
    SComponents comps;
    for (auto _ : state) {
        CBitWriter writer(comps.aw.data(), int(comps.aw.size()) - 1);
        for (int i = 0; i < kcComp; ++i) {
            for (int j = 0; j < 5; ++j)
                writer.WriteBits(uint32_t(i * 5 + j), 32);
        }
        benchmark::DoNotOptimize(comps.aw.data());
    }
    state.SetItemsProcessed(state.iterations() * kcComp);
    state.SetBytesProcessed(state.iterations() * kcComp * 20);
}
BENCHMARK(BM_RawBitsWrite);

void BM_RawBitsRead(benchmark::State &state)
{
    SComponents comps;
    for (auto _ : state) {
        CBitReader reader(comps.aw.data(), int(comps.aw.size()) - 1);
        uint32_t sum = 0;
        for (int i = 0; i < kcComp * 5; ++i)
            sum += reader.ReadBits(32);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kcComp);
    state.SetBytesProcessed(state.iterations() * kcComp * 20);
}
BENCHMARK(BM_RawBitsRead);

} // namespace
