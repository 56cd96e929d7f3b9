#include "extern/standin/d3d12/d3d12.h"
#include "ne/core/hashname.h"
#include "ne/gfx/bufferblockalloc.h"
#include "ne/gfx/d3derror.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kcbConstantAlign = 256;
constexpr uint32_t kcCounterSlot = 16;
constexpr uint32_t kcbCounterSpacing = 4096;
constexpr uint32_t kmaskCounterSlot = 0xffffff;
constexpr uint32_t kcCounterBufferElements = 16384;

uint32_t TransientKey(uint32_t cbStride, uint32_t cElement, uint32_t grf)
{
    const uint32_t au[3] = {cbStride, cElement, grf};
    return HashBytes997(sizeof(au), au, 0);
}

} // namespace

CGpuResource *PGpuResourceNew(CGpuDevice *pdevice, uint32_t cbStride, uint32_t cElement, uint32_t grf,
                              uint32_t dxgiFormat)
{
    auto *pres = new CGpuResource;
    pres->m_cbStride = cbStride;
    pres->m_cElement = cElement;
    pres->m_dxgiFormat = dxgiFormat;
    pdevice->CreateBufferResource(pres, grf);
    return pres;
}

void CGpuDevice::CreateBufferResource(CGpuResource *pres, uint32_t grf)
{
    uint64_t cb = uint64_t(pres->m_cElement) * pres->m_cbStride;
    if (grf & kgrfGpuResConstant)
        cb = (cb + kcbConstantAlign - 1) / kcbConstantAlign * kcbConstantAlign;
    pres->m_counter = 0;
    pres->m_grfCreate = grf;
    if (cb == 0)
        return;
    if (const int32_t iallocator = IBlockAllocatorFor(grf, pres->m_cbStride, cb); iallocator >= 0) {
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        if (m_apallocator.empty())
            CreateBlockAllocators();
        if (m_apallocator[size_t(iallocator)]->FAllocInto(this, pres))
            return;
    }
    if (grf & kgrfGpuResCounter) {
        // Buffers may be made on job threads: the pools share the buffer lock.
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        if (!m_fCounterPools) {
            for (std::vector<uint32_t> &aslot : m_aslotCounter)
                for (uint32_t i = kcCounterSlot; i >= 1; --i)
                    aslot.push_back(i * kcbCounterSpacing);
            m_fCounterPools = true;
        }
        // The counters live in one unordered-access buffer per pool, made with the device.
        for (CGpuResource *&presCounter : m_apresCounter) {
            if (!presCounter)
                presCounter = PGpuResourceNew(this, 4, kcCounterBufferElements, kgrfGpuResUav, kdxgiUnknown);
        }
        const uint32_t pool = (grf & kgrfGpuResCounterPool1) ? 1 : 0;
        if (!m_aslotCounter[pool].empty()) {
            pres->m_counter = m_aslotCounter[pool].back() | (pool << 24);
            m_aslotCounter[pool].pop_back();
        }
    }
    const bool fMapped = (grf & (kgrfGpuResUpload | kgrfGpuResReadback)) != 0;
    pres->m_state = (grf & kgrfGpuResReadback) ? d3d12::kStateCopyDest : d3d12::kStatePresent;
    if (!m_pDevice) {
        // No device (tools, headless tests): the buffer lives in host memory.
        pres->m_pbHost = static_cast<uint8_t *>(std::calloc(size_t(cb), 1));
        pres->m_gpuAddress = uint64_t(uintptr_t(pres->m_pbHost));
        pres->m_pVCpuWrite = fMapped ? pres->m_pbHost : nullptr;
        return;
    }
    d3d12::SResourceDesc desc;
    desc.heap = (grf & kgrfGpuResReadback) ? d3d12::HeapType::Readback
                : (grf & kgrfGpuResUpload) ? d3d12::HeapType::Upload
                                           : d3d12::HeapType::Default;
    desc.cb = cb;
    desc.initialState = pres->m_state;
    d3d12::CResource *presource = nullptr;
    if (const d3d12::HRESULT hr = m_pDevice->CreateCommittedResource(desc, &presource); hr != d3d12::kOk) {
        ReportD3DFailure(
            "m_pResourceAllocator->CreateResource( &allocDesc, &resourceDesc.m_desc, "
            "resourceDesc.m_resourceState, resourceDesc.m_pClearValue, &resource.m_pDxAllocation, "
            "IID_PPV_ARGS(&resource.m_pResource) )",
            hr);
        return;
    }
    pres->m_pResource = presource;
    pres->m_gpuAddress = presource->GpuVirtualAddress();
    if (fMapped) {
        void *pv = nullptr;
        if (const d3d12::HRESULT hr = presource->Map(&pv); hr != d3d12::kOk)
            ReportD3DFailure("pBuf->m_resource.m_pResource->Map(0, nullptr, &pBuf->m_pVCpuWrite)", hr);
        else
            pres->m_pVCpuWrite = pv;
    }
}

CBufferBlockAllocator *CGpuDevice::PNewBlockAllocator(uint32_t cbBlock, uint32_t cbStride, uint32_t grfUsage)
{
    auto *pallocator = new CBufferBlockAllocator;
    pallocator->m_kind = (grfUsage & 4)    ? kBlockHeapUpload
                         : (grfUsage & 16) ? kBlockHeapReadback
                                           : kBlockHeapDefault;
    pallocator->m_cbBlock = cbBlock;
    pallocator->m_cbStride = cbStride > 4 ? cbStride : 4;
    pallocator->m_cbAlign = cbStride ? cbStride & (~cbStride + 1) : 1;
    pallocator->m_index = int32_t(m_apallocator.size());
    pallocator->m_fShaderRead = (grfUsage & 3) ? 1 : 0;
    pallocator->m_fUav = (grfUsage & 2) ? 1 : 0;
    pallocator->FCreateBlock(this, cbBlock);
    m_apallocator.push_back(pallocator);
    return pallocator;
}

void CGpuDevice::CreateBlockAllocators()
{
    struct SAllocatorDef
    {
        uint32_t cbBlock;
        uint32_t cbStride;
        uint32_t grfUsage;
    };
    constexpr uint32_t kKiB = 1024;
    constexpr uint32_t kMiB = 1024 * kKiB;
    static constexpr SAllocatorDef s_adef[] = {
        {8 * kMiB, 512, 4},  {1 * kMiB, 256, 4}, {16 * kMiB, 40, 0},  {4 * kMiB, 84, 0},  {4 * kMiB, 144, 0},
        {4 * kMiB, 256, 0},  {4 * kMiB, 64, 9},  {8 * kMiB, 48, 11},  {1 * kMiB, 64, 5},  {16 * kMiB, 144, 5},
        {64 * kKiB, 220, 5}, {1 * kMiB, 64, 11}, {4 * kMiB, 144, 11}, {8 * kMiB, 64, 9},  {2 * kMiB, 144, 9},
        {512 * kKiB, 1, 11}, {4 * kMiB, 24, 11}, {64 * kKiB, 40, 9},  {1 * kMiB, 12, 11},
    };
    for (const SAllocatorDef &def : s_adef)
        PNewBlockAllocator(def.cbBlock, def.cbStride, def.grfUsage);
}

void CGpuDevice::ReleaseBuffer(CGpuResource *pres)
{
    if (!pres)
        return;
    if (pres->m_fSubAlloc) {
        // The block stays; only the range goes back.
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        if (pres->m_iAllocator < m_apallocator.size())
            m_apallocator[pres->m_iAllocator]->Free(pres);
        return;
    }
    if (const uint32_t slot = pres->m_counter & kmaskCounterSlot) {
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        m_aslotCounter[pres->m_counter >> 24 & 1].push_back(slot);
    }
    pres->m_counter = 0;
    if (pres->m_pResource) {
        if (pres->m_pVCpuWrite)
            pres->m_pResource->Unmap();
        pres->m_pResource->Release();
        pres->m_pResource = nullptr;
    }
    std::free(pres->m_pbHost);
    pres->m_pbHost = nullptr;
    pres->m_pVCpuWrite = nullptr;
    pres->m_gpuAddress = 0;
}

void CGpuDevice::DeferRelease(CGpuResource *pres)
{
    if (!pres)
        return;
    std::lock_guard<std::mutex> lock(m_lockBuffer);
    m_apresDeferred[m_frame & 1].push_back(pres);
}

CGpuResource *CGpuDevice::PTransientBuffer(uint32_t cbStride, uint32_t cElement, uint32_t grf,
                                           uint32_t dxgiFormat)
{
    const uint32_t key = TransientKey(cbStride, cElement, grf);
    {
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        CHashMap &mapOld = m_amapTransient[(m_frame + 1) % 3]; // two frames before
        if (uint64_t *pvalue = mapOld.PFind(key, key)) {
            auto *pres = reinterpret_cast<CGpuResource *>(uintptr_t(*pvalue));
            mapOld.FRemove(key, key);
            pres->m_frameStamp = m_frame;
            m_amapTransient[m_frame % 3].Insert(key, key, uint64_t(uintptr_t(pres)));
            return pres;
        }
    }
    CGpuResource *pres = PGpuResourceNew(this, cbStride, cElement, grf, dxgiFormat);
    pres->m_frameStamp = m_frame;
    std::lock_guard<std::mutex> lock(m_lockBuffer);
    m_amapTransient[m_frame % 3].Insert(key, key, uint64_t(uintptr_t(pres)));
    return pres;
}

CGpuResource *CGpuDevice::PNewBuffer(uint32_t cb)
{
    return PGpuResourceNew(this, 1, cb, kgrfGpuResUpload, kdxgiUnknown);
}

uint64_t CGpuDevice::GpuAddressOf(const CGpuResource *pres) const
{
    return pres ? pres->m_gpuAddress + pres->m_ibOffset : 0;
}

int32_t CGpuDevice::CreateBuffer(uint32_t cbStride, uint32_t cElement, uint32_t grf, uint32_t dxgiFormat)
{
    if (cElement == 0)
        return -1;
    CGpuResource *pres = PGpuResourceNew(this, cbStride, cElement, grf, dxgiFormat);
    std::lock_guard<std::mutex> lock(m_lockBuffer);
    int32_t id = m_idBufferNext;
    while (id < 0 || m_mapBufferId.PFind(uint32_t(id), uint64_t(uint32_t(id))))
        id = id < 0 ? 0 : id + 1;
    m_idBufferNext = id + 1;
    m_mapBufferId.Insert(uint32_t(id), uint64_t(uint32_t(id)), uint64_t(uintptr_t(pres)));
    return id;
}

CGpuResource *CGpuDevice::PBufferById(int32_t id)
{
    std::lock_guard<std::mutex> lock(m_lockBuffer);
    const uint64_t *pvalue = m_mapBufferId.PFind(uint32_t(id), uint64_t(uint32_t(id)));
    return pvalue ? reinterpret_cast<CGpuResource *>(uintptr_t(*pvalue)) : nullptr;
}

void CGpuDevice::ReleaseBufferById(int32_t id)
{
    CGpuResource *pres = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        const uint64_t *pvalue = m_mapBufferId.PFind(uint32_t(id), uint64_t(uint32_t(id)));
        if (!pvalue)
            return;
        pres = reinterpret_cast<CGpuResource *>(uintptr_t(*pvalue));
        m_mapBufferId.FRemove(uint32_t(id), uint64_t(uint32_t(id)));
    }
    ReleaseBuffer(pres);
    delete pres;
}

void CGpuDevice::BeginFrame()
{
    std::vector<CGpuResource *> apres;
    {
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        ++m_frame;
        apres.swap(m_apresDeferred[m_frame & 1]);
        // Transient buffers nobody asked for again in the frame after: their generation is reused.
        CHashMap &mapStale = m_amapTransient[m_frame % 3];
        mapStale.ForEach([&](const CHashMap::SNode &node) {
            apres.push_back(reinterpret_cast<CGpuResource *>(uintptr_t(node.value)));
        });
        mapStale.Clear();
    }
    for (CGpuResource *pres : apres) {
        ReleaseBuffer(pres);
        delete pres;
    }
    m_heapView.BeginFrame();
}

int32_t CGpuDevice::GetNullSrvIndex()
{
    std::lock_guard<std::mutex> lock(m_lockBuffer);
    if (m_iNullSrv < 0)
        m_iNullSrv = m_heapView.AllocPersistent();
    return m_iNullSrv;
}

int32_t CGpuDevice::GetNullUavIndex()
{
    std::lock_guard<std::mutex> lock(m_lockBuffer);
    if (m_iNullUav < 0)
        m_iNullUav = m_heapView.AllocPersistent();
    return m_iNullUav;
}

int32_t CGpuDevice::GetNullTextureSrvIndex()
{
    std::lock_guard<std::mutex> lock(m_lockBuffer);
    if (m_iNullTextureSrv < 0)
        m_iNullTextureSrv = m_heapView.AllocPersistent();
    return m_iNullTextureSrv;
}

int32_t CreateGpuBufferWithData(const void *pv, uint32_t cbStride, uint32_t cElement, uint32_t grf,
                                uint32_t dxgiFormat)
{
    const int32_t id = g_device.CreateBuffer(cbStride, cElement, grf, dxgiFormat);
    CGpuResource *pres = id >= 0 && pv ? g_device.PBufferById(id) : nullptr;
    if (!pres)
        return id;
    // Through staging memory, as the copy queue takes it before the next submission.
    CGpuResource *presStaging = g_device.PNewBuffer(uint32_t(pres->CbSize()));
    presStaging->Write(pv, size_t(pres->CbSize()));
    pres->CopyContentsFrom(presStaging);
    g_device.DeferRelease(presStaging);
    return id;
}

int32_t CreateConstantBufferWithData(uint32_t cb, const void *pv)
{
    return CreateGpuBufferWithData(pv, cb, 1, kgrfGpuResConstant, kdxgiUnknown);
}

// CGpuResource

CGpuResource::~CGpuResource()
{
    if (!m_fSubAlloc)
        std::free(m_pbHost);
}

uint8_t *CGpuResource::PbContents() const
{
    if (m_pbHost)
        return m_pbHost + m_ibOffset;
    return m_pResource ? m_pResource->PbData() + m_ibOffset : nullptr;
}

bool CGpuResource::Write(const void *pv, size_t cb)
{
    uint8_t *pb = m_pVCpuWrite ? static_cast<uint8_t *>(m_pVCpuWrite) : PbContents();
    if (!pb || !pv)
        return false;
    std::memcpy(pb, pv, cb < CbSize() ? cb : size_t(CbSize()));
    return true;
}

void CGpuResource::CopyContentsFrom(const CGpuResource *psrc)
{
    uint8_t *pbDst = PbContents();
    const uint8_t *pbSrc = psrc ? psrc->PbContents() : nullptr;
    if (!pbDst || !pbSrc)
        return;
    const uint64_t cb = psrc->CbSize() < CbSize() ? psrc->CbSize() : CbSize();
    std::memmove(pbDst, pbSrc, size_t(cb));
}
