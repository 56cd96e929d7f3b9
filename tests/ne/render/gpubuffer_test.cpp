#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/bufferblockalloc.h"
#include "ne/gfx/bufferviews.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"
#include "ne/gfx/gpuupload.h"
#include "ne/render/commandcontext.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/texformat.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Each test starts with nothing deferred: two frame starts release whatever an earlier test left.
struct GpuBufferTest : testing::Test
{
    GpuBufferTest() { Flush(); }
    ~GpuBufferTest() override { Flush(); }
    static void Flush()
    {
        g_device.BeginFrame();
        g_device.BeginFrame();
        g_device.BeginFrame();
    }
    static size_t CDeferred()
    {
        return g_device.m_apresDeferred[0].size() + g_device.m_apresDeferred[1].size();
    }

    // A fresh stand-in device held by the backend (its block allocators and heaps go first).
    static d3d12::CDevice *PDeviceHeld()
    {
        g_device.ReleaseDevice();
        d3d12::Reset();
        void *pv = nullptr;
        if (d3d12::D3D12CreateDevice(nullptr, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pv) !=
            d3d12::kOk)
            return nullptr;
        auto *pdevice = static_cast<d3d12::CDevice *>(pv);
        pdevice->AddRef();
        g_device.m_pDevice = pdevice;
        return pdevice;
    }
    // The backend lets go of the device, which must then hold nothing.
    static void ReleaseHeld(d3d12::CDevice *pdevice)
    {
        Flush();
        g_device.ReleaseDevice();
        EXPECT_EQ(pdevice->LiveResourceCount(), 0);
        pdevice->Release();
        d3d12::Reset();
    }
};

} // namespace

TEST_F(GpuBufferTest, UsageFlagsFollowTheRequest)
{
    struct SCase
    {
        uint32_t req;
        uint32_t grf; // view and usage flags expected
    };
    const SCase acase[] = {
        {0, kgrfGpuBufPersistentViews},
        {kreqGpuBufFrameViews, 0},
        {kreqGpuBufPooled, kgrfGpuBufPooled},
        {kreqGpuBufReadback, kgrfGpuBufPersistentViews | kgrfGpuBufUavCapable},
        {kreqGpuBufCounter0, kgrfGpuBufPersistentViews | kgrfGpuBufUavCapable},
        {kreqGpuBufCounter1, kgrfGpuBufPersistentViews | kgrfGpuBufUavCapable},
        {kreqGpuBufUav, kgrfGpuBufPersistentViews | kgrfGpuBufUavCapable},
        {kreqGpuBufStructuredUav, kgrfGpuBufPersistentViews | kgrfGpuBufUavCapable | kgrfGpuBufStructuredUav},
        {kreqGpuBufUpload, kgrfGpuBufPersistentViews},
    };
    for (const SCase &c : acase) {
        CGpuBuffer buf;
        buf.Init(c.req);
        EXPECT_EQ(buf.m_grf & ~kgrfGpuBufOwner, c.grf) << std::hex << c.req;
        EXPECT_TRUE(buf.m_grf & kgrfGpuBufOwner);
        EXPECT_EQ(buf.m_kind, kGpuBufKindNone);
        EXPECT_EQ(buf.m_iSrv, -1);
    }
}

TEST_F(GpuBufferTest, CreateDerivesTheBackendFlagsAndCompanion)
{
    struct SCase
    {
        uint32_t req;
        uint32_t grfLocal;    // backend flags of the GPU-local buffer
        int32_t grfCompanion; // -1 none, -2 the buffer itself
    };
    const SCase acase[] = {
        {0, 0, -1},
        {kreqGpuBufCpuVisible, kgrfGpuResUpload, -2},
        {kreqGpuBufReadback, kgrfGpuResUav, int32_t(kgrfGpuResReadback)},
        {kreqGpuBufUpload, 0, int32_t(kgrfGpuResUpload)},
        {kreqGpuBufBackend20, kgrfGpuResSkinMatrices, -1},
        {kreqGpuBufSmallPool, kgrfGpuResProxySet, -1},
        {kreqGpuBufCounter0, kgrfGpuResUav | kgrfGpuResCounter, -1},
        {kreqGpuBufCounter1, kgrfGpuResUav | kgrfGpuResCounter | kgrfGpuResCounterPool1, -1},
        {kreqGpuBufCloth | kreqGpuBufCounter0, kgrfGpuResUav | kgrfGpuResCloth, -1},
    };
    for (const SCase &c : acase) {
        CGpuBuffer buf;
        buf.Init(0);
        buf.Create(16, 8, c.req);
        ASSERT_NE(buf.PResource(), nullptr) << std::hex << c.req;
        EXPECT_EQ(buf.PResource()->m_grfCreate, c.grfLocal) << std::hex << c.req;
        if (c.grfCompanion == -1)
            EXPECT_EQ(buf.PCompanion(), nullptr);
        else if (c.grfCompanion == -2)
            EXPECT_EQ(buf.PCompanion(), buf.PResource());
        else
            EXPECT_EQ(buf.PCompanion()->m_grfCreate, uint32_t(c.grfCompanion));
        EXPECT_EQ(buf.ElementCount(), 8u);
        EXPECT_EQ(buf.Stride(), 16u);
        buf.Release();
    }
}

TEST_F(GpuBufferTest, ReadbackHandleCopiesCountTimesStride)
{
    CGpuBuffer buf;
    buf.Init(0);
    buf.Create(12, 10, kreqGpuBufReadback);
    EXPECT_NE(buf.PMapped(), nullptr);
    EXPECT_EQ(buf.PCompanion()->m_state, d3d12::kStateCopyDest);
    CCommandContext ctx;
    buf.CopyToReadback(&ctx);
    buf.CopyRangeToReadbackCompute(&ctx, 24, 8, 36);
    ASSERT_EQ(ctx.m_acmd.size(), 2u);
    EXPECT_EQ(ctx.m_acmd[0].kind, GPUCMDK_CopyToReadback);
    EXPECT_EQ(ctx.m_acmd[0].au[0], 120u);
    EXPECT_EQ(ctx.m_acmd[1].au[0], 36u);
    EXPECT_EQ(ctx.m_acmd[1].au[1], 24u);
    EXPECT_EQ(ctx.m_acmd[1].au[2], 8u);
    EXPECT_EQ(ctx.m_acmd[0].apv[2], buf.PCompanion());
    buf.Release();
}

TEST_F(GpuBufferTest, ReleaseDefersOwnedBuffersOnceAndNeverWrappedOrPooledOnes)
{
    CGpuBuffer buf;
    buf.Init(0);
    buf.Create(4, 4, kreqGpuBufCpuVisible);
    buf.Release();
    EXPECT_EQ(CDeferred(), 1u); // the buffer is its own companion: handed over once
    EXPECT_FALSE(buf.FHasResource());
    EXPECT_TRUE(buf.m_grf & kgrfGpuBufOwner);

    buf.Create(4, 4, kreqGpuBufReadback);
    buf.Release();
    EXPECT_EQ(CDeferred(), 3u);

    CGpuResource *pres = PGpuResourceNew(&g_device, 4, 4, 0, 0);
    CGpuBuffer bufWrap;
    bufWrap.Init(0);
    bufWrap.WrapResource(pres);
    EXPECT_EQ(bufWrap.ElementCount(), 4u);
    bufWrap.Release();
    EXPECT_EQ(CDeferred(), 3u);

    CGpuBuffer bufPool;
    bufPool.Init(kreqGpuBufPooled);
    bufPool.Create(4, 4, kreqGpuBufPooled);
    bufPool.Release();
    EXPECT_EQ(CDeferred(), 3u);

    // An alias and a moved-from handle own nothing either.
    CGpuBuffer bufSrc, bufAlias, bufDst;
    bufSrc.Init(0);
    bufSrc.Create(4, 4, 0);
    bufAlias.InitAlias(bufSrc, 8);
    EXPECT_EQ(bufAlias.m_grf & kgrfGpuBufOffsetMask, 8u);
    bufAlias.Release();
    CGpuResource *presSrc = bufSrc.PResource();
    bufSrc.MoveTo(&bufDst);
    EXPECT_EQ(bufDst.PResource(), presSrc);
    EXPECT_FALSE(bufDst.m_grf & kgrfGpuBufOwner);
    EXPECT_FALSE(bufSrc.FHasResource());
    bufDst.Release();
    EXPECT_EQ(CDeferred(), 3u);
    g_device.ReleaseBuffer(pres);
    delete pres;
    g_device.ReleaseBuffer(presSrc);
    delete presSrc;
}

TEST_F(GpuBufferTest, ZeroCountLeavesAnEmptyHandle)
{
    CGpuBuffer buf;
    buf.Init(0);
    buf.Create(16, 0, kreqGpuBufReadback);
    EXPECT_FALSE(buf.FHasResource());
    EXPECT_FALSE(buf.m_grf & kgrfGpuBufOwner);
    buf.CreateRaw(3, 0); // less than one element
    EXPECT_FALSE(buf.FHasResource());
    buf.CreateWithData(nullptr, 4, 0, kreqGpuBufStaged);
    EXPECT_FALSE(buf.FHasResource());
    buf.Release();
    EXPECT_EQ(CDeferred(), 0u);
    EXPECT_EQ(buf.GetSrvIndex(), g_device.GetNullSrvIndex());
    EXPECT_EQ(buf.GetUavIndex(), g_device.GetNullUavIndex());
}

TEST_F(GpuBufferTest, PersistentIndicesAreKeptAndFrameIndicesAreNot)
{
    CGpuBuffer buf;
    buf.Init(0);
    buf.Create(4, 4, kreqGpuBufUav);
    const int32_t iSrv = buf.GetSrvIndex();
    EXPECT_EQ(buf.GetSrvIndex(), iSrv);
    EXPECT_NE(buf.GetUavIndex(), iSrv);
    EXPECT_LT(iSrv, int32_t(CDescriptorHeap::s_cPersistent));
    buf.Release();
    EXPECT_EQ(buf.m_iSrv, -1);

    CGpuBuffer bufFrame;
    bufFrame.Init(0);
    bufFrame.Create(4, 4, kreqGpuBufFrameViews);
    const int32_t i0 = bufFrame.GetSrvIndex();
    const int32_t i1 = bufFrame.GetSrvIndex();
    EXPECT_NE(i0, i1);
    EXPECT_GE(i0, int32_t(CDescriptorHeap::s_cPersistent));
    bufFrame.Release();
}

TEST(DescriptorHeap, FreedIndicesComeBackOnlyAfterTheirFrameParity)
{
    CDescriptorHeap heap(CDescriptorHeap::s_cPersistent + 4);
    const int32_t i0 = heap.AllocPersistent();
    heap.FreeDeferred(i0);
    EXPECT_NE(heap.AllocPersistent(), i0);
    heap.BeginFrame();
    EXPECT_NE(heap.AllocPersistent(), i0);
    heap.BeginFrame();
    EXPECT_EQ(heap.AllocPersistent(), i0);
    // Two per-frame indices a half, then none.
    EXPECT_GE(heap.AllocFrame(), 0);
    EXPECT_GE(heap.AllocFrame(), 0);
    EXPECT_EQ(heap.AllocFrame(), -1);
}

TEST_F(GpuBufferTest, DataReachesTheGpuLocalBuffer)
{
    const uint32_t au[6] = {1, 2, 3, 4, 5, 6};
    CGpuBuffer buf;
    buf.Init(0);
    buf.CreateWithData(au, 8, 3, kreqGpuBufStaged);
    EXPECT_EQ(buf.PCompanion(), nullptr); // the staging memory was forgotten
    EXPECT_EQ(buf.PResource()->m_grfCreate, kgrfGpuResVertex);
    EXPECT_EQ(std::memcmp(buf.PResource()->PbContents(), au, sizeof(au)), 0);
    buf.Release();

    buf.CreateWithData(au, 4, 6, 0); // directly written upload buffer
    EXPECT_EQ(buf.PCompanion(), buf.PResource());
    EXPECT_EQ(std::memcmp(buf.PMapped(), au, sizeof(au)), 0);
    buf.Release();

    buf.CreateFormattedWithData(nullptr, MakeTexFormat(kTexLayoutR32, kTexClassUint), 4, 6,
                                kreqGpuBufStaged | kreqGpuBufPool8);
    EXPECT_EQ(buf.PResource()->m_grfCreate, kgrfGpuResSkinWeights);
    ASSERT_NE(buf.PMapped(), nullptr);
    std::memcpy(buf.PMapped(), au, sizeof(au));
    EXPECT_NE(std::memcmp(buf.PResource()->PbContents(), au, sizeof(au)), 0);
    buf.CommitStaging();
    EXPECT_EQ(buf.PCompanion(), nullptr);
    EXPECT_EQ(std::memcmp(buf.PResource()->PbContents(), au, sizeof(au)), 0);
    EXPECT_EQ(buf.PResource()->m_dxgiFormat, 42u);
    buf.Release();

    buf.CreateRawWithData(au, sizeof(au), 0);
    EXPECT_EQ(buf.m_kind, kGpuBufKindRaw);
    EXPECT_EQ(buf.ElementCount(), 6u);
    EXPECT_EQ(buf.PResource()->m_dxgiFormat, kdxgiR32Typeless);
    buf.Release();
}

TEST_F(GpuBufferTest, PooledBuffersComeBackTwoFramesLater)
{
    CGpuBuffer buf;
    buf.Init(kreqGpuBufPooled);
    buf.Create(16, 32, kreqGpuBufPooled);
    CGpuResource *pres = buf.PResource();
    buf.Release();
    g_device.BeginFrame();
    buf.Create(16, 32, kreqGpuBufPooled); // one frame later: still in use
    EXPECT_NE(buf.PResource(), pres);
    buf.Release();
    g_device.BeginFrame();
    buf.Create(16, 32, kreqGpuBufPooled);
    EXPECT_EQ(buf.PResource(), pres);
    buf.Release();
    buf.Create(16, 33, kreqGpuBufPooled);
    EXPECT_NE(buf.PResource(), pres);
    buf.Release();
}

TEST_F(GpuBufferTest, CounterSlotsLieOn4096ByteStepsAndReturnOnRelease)
{
    CGpuBuffer a, b;
    a.Init(0);
    b.Init(0);
    a.Create(4, 4, kreqGpuBufCounter0);
    b.Create(4, 4, kreqGpuBufCounter0);
    EXPECT_EQ(a.CounterOffset(), 4096u);
    EXPECT_EQ(b.CounterOffset(), 8192u);
    a.Release();
    Flush();
    a.Create(4, 4, kreqGpuBufCounter0);
    EXPECT_EQ(a.CounterOffset(), 4096u);
    a.Release();
    b.Release();
}

TEST_F(GpuBufferTest, BuffersLiveOnTheDeviceWhenThereIsOne)
{
    d3d12::CDevice *pdevice = PDeviceHeld();
    ASSERT_NE(pdevice, nullptr);
    const int cLive = pdevice->LiveResourceCount();
    CGpuBuffer buf;
    buf.Init(0);
    // Big enough for a committed buffer of its own.
    std::vector<float> afl(131072);
    for (size_t i = 0; i < afl.size(); ++i)
        afl[i] = float(i);
    buf.CreateTypedWithData(afl.data(), MakeTexFormat(kTexLayoutR32, kTexClassFloat), uint32_t(afl.size()),
                            0);
    EXPECT_EQ(pdevice->LiveResourceCount(), cLive + 1);
    EXPECT_EQ(buf.PResource()->m_gpuAddress, buf.PResource()->m_pResource->GpuVirtualAddress());
    EXPECT_TRUE(buf.PResource()->m_pResource->FMapped());
    EXPECT_EQ(std::memcmp(buf.PMapped(), afl.data(), afl.size() * sizeof(float)), 0);
    buf.Release();
    Flush();
    EXPECT_EQ(pdevice->LiveResourceCount(), cLive);

    // A refused creation leaves a handle whose buffer has no memory.
    d3d12::FailNextCall("CreateCommittedResource", d3d12::kErrOutOfMemory);
    buf.Create(4, 4, 0);
    EXPECT_FALSE(buf.PResource()->FHasMemory());
    buf.Release();
    Flush();
    ReleaseHeld(pdevice);
}

TEST_F(GpuBufferTest, SmallBuffersShareBlocksOfTheirPool)
{
    d3d12::CDevice *pdevice = PDeviceHeld();
    ASSERT_NE(pdevice, nullptr);
    g_device.CreateBlockAllocators();
    ASSERT_EQ(g_device.m_apallocator.size(), 19u);
    int cLive = pdevice->LiveResourceCount();
    EXPECT_EQ(cLive, 19) << "one block per allocator";

    struct SCase
    {
        uint32_t grf;
        uint32_t cbStride;
        uint32_t cElement;
        int32_t iallocator; // -1: a committed buffer of its own
    };
    const SCase acase[] = {
        {kgrfGpuResUpload, 64, 10, 8},
        {kgrfGpuResUpload, 144, 10, 9},
        {kgrfGpuResUpload, 12, 10, 0},
        {kgrfGpuResUpload, 4, 131072, -1}, // 512 KiB is no longer small
        {kgrfGpuResVertex, 20, 100, 2},
        {kgrfGpuResIndex, 2, 300, 2},
        {kgrfGpuResVertex, 28, 100, 3},
        {kgrfGpuResVertex, 48, 100, 4},
        {kgrfGpuResVertex, 32, 100, 5},
        {kgrfGpuResVertex | kgrfGpuResUav, 32, 100, -1},
        {kgrfGpuResGpuRead, 16, 100, 13},
        {kgrfGpuResGpuRead | kgrfGpuResUav, 16, 100, 11},
        {kgrfGpuResProxySet, 24, 100, 16},
        {kgrfGpuResCloth, 12, 100, 18},
        {kgrfGpuResReadback, 64, 10, -1},
        {kgrfGpuResUav | kgrfGpuResCounter, 16, 10, -1},
        {0, 16, 10, -1},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(testing::Message() << std::hex << c.grf << std::dec << " stride " << c.cbStride);
        CGpuResource *pres = PGpuResourceNew(&g_device, c.cbStride, c.cElement, c.grf, kdxgiUnknown);
        CGpuResource *pres2 = PGpuResourceNew(&g_device, c.cbStride, c.cElement, c.grf, kdxgiUnknown);
        EXPECT_EQ(pres->m_fSubAlloc != 0, c.iallocator >= 0);
        if (c.iallocator >= 0) {
            EXPECT_EQ(pres->m_iAllocator, c.iallocator);
            EXPECT_EQ(pdevice->LiveResourceCount(), cLive);
            // Two ranges of one block, each starting on an element.
            EXPECT_EQ(pres->m_pResource, pres2->m_pResource);
            EXPECT_EQ(pres->m_ibOffset % c.cbStride, 0u);
            EXPECT_EQ(pres2->m_ibOffset % c.cbStride, 0u);
            EXPECT_GE(pres2->m_ibOffset, pres->m_ibOffset + c.cbStride * c.cElement);
            EXPECT_EQ(g_device.GpuAddressOf(pres2),
                      pres2->m_pResource->GpuVirtualAddress() + pres2->m_ibOffset);
            // Bytes written through one never reach the other.
            std::vector<uint8_t> ab(pres->CbSize(), 0xab);
            std::vector<uint8_t> ab2(pres2->CbSize(), 0x5c);
            ASSERT_TRUE(pres->Write(ab.data(), ab.size()));
            ASSERT_TRUE(pres2->Write(ab2.data(), ab2.size()));
            EXPECT_EQ(std::memcmp(pres->PbContents(), ab.data(), ab.size()), 0);
            EXPECT_EQ(std::memcmp(pres2->PbContents(), ab2.data(), ab2.size()), 0);
        } else {
            EXPECT_NE(pres->m_pResource, pres2->m_pResource);
        }
        for (CGpuResource *p : {pres, pres2}) {
            g_device.ReleaseBuffer(p);
            delete p;
        }
        // The counter pools' two buffers stay with the device.
        if (c.grf & kgrfGpuResCounter)
            cLive += 2;
        EXPECT_EQ(pdevice->LiveResourceCount(), cLive);
    }
    // Freed ranges are placed again from the start of the block.
    CGpuResource *pres = PGpuResourceNew(&g_device, 64, 10, kgrfGpuResUpload, kdxgiUnknown);
    EXPECT_EQ(pres->m_ibOffset, 0u);
    g_device.ReleaseBuffer(pres);
    delete pres;
    // A raw view of a sub-allocated buffer starts at its place in the block.
    CGpuResource *presA = PGpuResourceNew(&g_device, 40, 3, kgrfGpuResVertex, kdxgiUnknown);
    CGpuResource *presB = PGpuResourceNew(&g_device, 40, 3, kgrfGpuResVertex, kdxgiUnknown);
    d3d12::SBufferViewDesc desc;
    BuildShaderResourceViewDesc(&g_device, &desc, presB);
    EXPECT_EQ(desc.firstElement, presB->m_ibOffset / 40);
    EXPECT_EQ(desc.cElement, 3u);
    for (CGpuResource *p : {presA, presB}) {
        g_device.ReleaseBuffer(p);
        delete p;
    }
    ReleaseHeld(pdevice);
}

TEST_F(GpuBufferTest, RangesPackAddressStrideAndCount)
{
    SGpuRange range;
    range.SetStrided(0x123456789abcull, 12, 0x1000001);
    EXPECT_EQ(range.Address(), 0x123456789abcull);
    EXPECT_EQ(range.CountOrSize(), 1u); // 24 bits
    EXPECT_EQ(range.Key64(), 0x000c123456789abcull);
    EXPECT_EQ(range.m_idBuffer, -1);

    const uint16_t aidx[3] = {0, 1, 2};
    EXPECT_FALSE(range.CreateIndexBuffer(aidx, 3, 3));
    ASSERT_TRUE(range.CreateIndexBuffer(aidx, 2, 3));
    const CGpuResource *pres = g_device.PBufferById(range.m_idBuffer);
    ASSERT_NE(pres, nullptr);
    EXPECT_EQ(pres->m_dxgiFormat, 57u);
    EXPECT_EQ(std::memcmp(pres->PbContents(), aidx, sizeof(aidx)), 0);
    g_device.ReleaseBufferById(range.m_idBuffer);
    EXPECT_EQ(g_device.PBufferById(range.m_idBuffer), nullptr);

    // A 4-byte element read at stride 12 gets one element more; only the given bytes are copied.
    const uint32_t au[6] = {};
    range.CreateVertexBuffer(au, MakeTexFormat(kTexLayoutR32, kTexClassFloat), 12, 2);
    pres = g_device.PBufferById(range.m_idBuffer);
    ASSERT_NE(pres, nullptr);
    EXPECT_EQ(pres->m_cElement, 3u);
    EXPECT_EQ(range.CountOrSize(), 2u);
    g_device.ReleaseBufferById(range.m_idBuffer);
}

TEST_F(GpuBufferTest, UploadsAreCutToTheRoomAfterTheOffset)
{
    CGpuBuffer buf;
    buf.Init(0);
    buf.Create(4, 4, 0);
    const uint8_t ab[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    ASSERT_TRUE(UploadToNewBuffer(ab, sizeof(ab), &buf, 12));
    const uint8_t *pb = buf.PResource()->PbContents();
    EXPECT_EQ(pb[11], 0);
    EXPECT_EQ(std::memcmp(pb + 12, ab, 4), 0);
    EXPECT_FALSE(UploadToNewBuffer(ab, sizeof(ab), &buf, 16)); // no room
    EXPECT_FALSE(UploadToNewBuffer(nullptr, 4, &buf, 0));
    CGpuBuffer bufEmpty;
    bufEmpty.Init(0);
    EXPECT_FALSE(UploadToNewBuffer(ab, 4, &bufEmpty, 0));
    buf.Release();
}

TEST_F(GpuBufferTest, BindlessIndicesHaveTheirViewsWrittenInTheHeap)
{
    d3d12::CDevice *pdevice = PDeviceHeld();
    ASSERT_NE(pdevice, nullptr);
    ASSERT_TRUE(g_device.m_heapView.Create(pdevice));
    WriteNullViews(&g_device);
    const d3d12::CDescriptorHeap *pheap = g_device.m_heapView.PHeap();
    EXPECT_EQ(pheap->Count(), 999000u);
    EXPECT_TRUE(pheap->FShaderVisible());

    const d3d12::SDescriptor &descNullSrv = pheap->At(uint32_t(g_device.GetNullSrvIndex()));
    EXPECT_EQ(descNullSrv.kind, d3d12::SDescriptor::BufferSrv);
    EXPECT_EQ(descNullSrv.presource, nullptr);
    EXPECT_EQ(descNullSrv.stride, 8u);
    EXPECT_EQ(pheap->At(uint32_t(g_device.GetNullTextureSrvIndex())).kind, d3d12::SDescriptor::Srv);
    EXPECT_EQ(pheap->At(uint32_t(g_device.GetNullUavIndex())).kind, d3d12::SDescriptor::BufferUav);

    enum buildk
    {
        BUILDK_Structured,
        BUILDK_Typed,
        BUILDK_Raw,
        BUILDK_StructuredUav,
        BUILDK_Counter,
        BUILDK_FrameViews,
    };
    struct SCase
    {
        buildk build;
        bool fUav;
        uint32_t format;
        uint32_t cElement;
        uint32_t stride;
        bool fRaw;
    };
    const SCase acase[] = {
        {BUILDK_Structured, false, 0, 10, 16, false}, {BUILDK_Typed, false, 41, 8, 0, false},
        {BUILDK_Raw, false, 39, 16, 0, true},         {BUILDK_Raw, true, 39, 16, 0, true},
        {BUILDK_StructuredUav, true, 0, 8, 4, false}, {BUILDK_Counter, true, 0, 4, 16, false},
        {BUILDK_FrameViews, false, 0, 3, 32, false},
    };
    const uint32_t texformatR32F = MakeTexFormat(kTexLayoutR32, kTexClassFloat);
    for (const SCase &c : acase) {
        SCOPED_TRACE(int(c.build));
        CGpuBuffer buf;
        buf.Init(0);
        switch (c.build) {
        case BUILDK_Structured:
            buf.Create(16, 10, 0);
            break;
        case BUILDK_Typed:
            buf.CreateTyped(texformatR32F, 8, 0);
            break;
        case BUILDK_Raw:
            buf.CreateRaw(64, kreqGpuBufUav);
            break;
        case BUILDK_StructuredUav:
            buf.CreateTyped(texformatR32F, 8, kreqGpuBufStructuredUav);
            break;
        case BUILDK_Counter:
            buf.Create(16, 4, kreqGpuBufCounter0);
            break;
        case BUILDK_FrameViews:
            buf.Create(32, 3, kreqGpuBufFrameViews);
            break;
        }
        const int32_t index = c.fUav ? buf.GetUavIndex() : buf.GetSrvIndex();
        ASSERT_GE(index, 0);
        EXPECT_EQ(index >= int32_t(CDescriptorHeap::s_cPersistent), c.build == BUILDK_FrameViews);
        const d3d12::SDescriptor &desc = pheap->At(uint32_t(index));
        EXPECT_EQ(desc.kind, c.fUav ? d3d12::SDescriptor::BufferUav : d3d12::SDescriptor::BufferSrv);
        EXPECT_EQ(desc.presource, buf.PResource()->m_pResource);
        EXPECT_EQ(desc.format, c.format);
        EXPECT_EQ(desc.cElement, c.cElement);
        EXPECT_EQ(desc.stride, c.stride);
        EXPECT_EQ(desc.fRaw != 0, c.fRaw);
        if (c.build == BUILDK_Counter) {
            ASSERT_NE(g_device.m_apresCounter[0], nullptr);
            EXPECT_EQ(desc.pcounter, g_device.m_apresCounter[0]->m_pResource);
            EXPECT_EQ(desc.counterOffset, buf.CounterOffset() - 4096);
        } else {
            EXPECT_EQ(desc.pcounter, nullptr);
        }
        buf.Release();
    }
    EXPECT_EQ(pdevice->MisuseCount(), 0u);
    ReleaseHeld(pdevice);
}
