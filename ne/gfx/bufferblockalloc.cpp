#include "ne/gfx/bufferblockalloc.h"

#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/d3derror.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"

#include <cstdlib>
#include <numeric>

namespace {

// Uploads below this size share the small upload pools.
constexpr uint64_t kcbSmallUpload = 512u << 10;

enum iallocator : int32_t
{
    IALLOCATOR_Upload512,
    IALLOCATOR_Upload256,
    IALLOCATOR_Geometry40,
    IALLOCATOR_Geometry84,
    IALLOCATOR_Geometry144,
    IALLOCATOR_Geometry256,
    IALLOCATOR_SkinWeights,
    IALLOCATOR_SkinMatrices,
    IALLOCATOR_BufStride64,
    IALLOCATOR_BufStride144,
    IALLOCATOR_BufStride220,
    IALLOCATOR_GpuInst64,
    IALLOCATOR_GpuInst144,
    IALLOCATOR_GpuRead64,
    IALLOCATOR_GpuRead144,
    IALLOCATOR_ProxysetFade,
    IALLOCATOR_ProxysetInst,
    IALLOCATOR_ProxysetInstP,
    IALLOCATOR_ClothPos,
};

bool FDivides(uint32_t cbStride, uint32_t cb)
{
    return cbStride != 0 && cb % cbStride == 0;
}

} // namespace

int32_t IBlockAllocatorFor(uint32_t grf, uint32_t cbStride, uint64_t cb)
{
    if (cb == 0 || (grf & (kgrfGpuResReadback | kgrfGpuResCounter | kgrfGpuResConstant)))
        return -1;
    const bool fUav = (grf & kgrfGpuResUav) != 0;
    if (grf & kgrfGpuResUpload) {
        if (fUav || cb >= kcbSmallUpload)
            return -1;
        switch (cbStride) {
        case 64:
            return IALLOCATOR_BufStride64;
        case 144:
            return IALLOCATOR_BufStride144;
        case 220:
            return IALLOCATOR_BufStride220;
        default:
            return IALLOCATOR_Upload512;
        }
    }
    if (grf & kgrfGpuResCloth)
        return IALLOCATOR_ClothPos;
    if (grf & kgrfGpuResProxySet) {
        if (cbStride == 1)
            return IALLOCATOR_ProxysetFade;
        if (cbStride == 24)
            return IALLOCATOR_ProxysetInst;
        return cbStride == 40 && !fUav ? IALLOCATOR_ProxysetInstP : -1;
    }
    if (grf & kgrfGpuResSkinMatrices)
        return IALLOCATOR_SkinMatrices;
    if (grf & kgrfGpuResSkinWeights)
        return fUav ? -1 : IALLOCATOR_SkinWeights;
    if (grf & kgrfGpuResGpuRead) {
        if (FDivides(cbStride, 64))
            return fUav ? IALLOCATOR_GpuInst64 : IALLOCATOR_GpuRead64;
        if (FDivides(cbStride, 144))
            return fUav ? IALLOCATOR_GpuInst144 : IALLOCATOR_GpuRead144;
        return -1;
    }
    if ((grf & (kgrfGpuResVertex | kgrfGpuResIndex)) && !fUav) {
        if (FDivides(cbStride, 40))
            return IALLOCATOR_Geometry40;
        if (FDivides(cbStride, 84))
            return IALLOCATOR_Geometry84;
        if (FDivides(cbStride, 144))
            return IALLOCATOR_Geometry144;
        return IALLOCATOR_Geometry256;
    }
    return -1;
}

CBufferBlockAllocator::~CBufferBlockAllocator()
{
    for (SBlock &block : m_ablock)
        m_strategy.DestroyPool(block.ppool);
}

bool CBufferBlockAllocator::FCreateBlock(CGpuDevice *pdevice, uint32_t cb)
{
    auto *pres = new CGpuResource;
    pres->m_cbStride = 1;
    pres->m_cElement = cb;
    uint8_t *pbCpu = nullptr;
    if (!pdevice->m_pDevice) {
        // No device (tools, headless tests): the block is host memory.
        pres->m_pbHost = static_cast<uint8_t *>(std::calloc(cb, 1));
        pres->m_gpuAddress = uint64_t(uintptr_t(pres->m_pbHost));
        pbCpu = m_kind != kBlockHeapDefault ? pres->m_pbHost : nullptr;
    } else {
        d3d12::SResourceDesc desc;
        desc.heap = m_kind == kBlockHeapUpload     ? d3d12::HeapType::Upload
                    : m_kind == kBlockHeapReadback ? d3d12::HeapType::Readback
                                                   : d3d12::HeapType::Default;
        desc.cb = cb;
        desc.initialState = m_kind == kBlockHeapReadback ? d3d12::kStateCopyDest : d3d12::kStatePresent;
        d3d12::CResource *presource = nullptr;
        if (const d3d12::HRESULT hr = pdevice->m_pDevice->CreateCommittedResource(desc, &presource);
            hr != d3d12::kOk) {
            ReportD3DFailure("g_device.PDevice()->CreateCommittedResource(&heapPropsBlock, "
                             "D3D12_HEAP_FLAG_CREATE_NOT_ZEROED, &descBlock, initialState, nullptr, "
                             "IID_PPV_ARGS(&newBlock.m_pRes->m_pResource))",
                             hr);
            delete pres;
            return false;
        }
        pres->m_pResource = presource;
        pres->m_gpuAddress = presource->GpuVirtualAddress();
        pres->m_state = desc.initialState;
        if (m_kind != kBlockHeapDefault) {
            void *pv = nullptr;
            if (const d3d12::HRESULT hr = presource->Map(&pv); hr != d3d12::kOk) {
                ReportD3DFailure("newBlock.m_pRes->m_pResource->Map(0, nullptr, &newBlock.m_pVCpu)", hr);
                presource->Release();
                pres->m_pResource = nullptr;
                delete pres;
                return false;
            }
            pres->m_pVCpuWrite = pv;
            pbCpu = static_cast<uint8_t *>(pv);
        }
    }
    // CPU-reachable blocks keep one stride back.
    const uint32_t cbPool = m_kind != kBlockHeapDefault && cb > m_cbStride ? cb - m_cbStride : cb;
    m_ablock.push_back({pres, m_strategy.CreatePool(cbPool, 1), pbCpu});
    return true;
}

bool CBufferBlockAllocator::FAllocInto(CGpuDevice *pdevice, CGpuResource *pres)
{
    const uint64_t cb = pres->CbSize();
    if (cb == 0 || cb > m_cbBlock)
        return false;
    // Views index whole elements from the start of the block, so ranges start on a stride.
    const uint64_t cbAlign = std::lcm(uint64_t(m_cbAlign), uint64_t(pres->m_cbStride ? pres->m_cbStride : 1));
    if (cbAlign > m_cbBlock)
        return false;
    for (size_t iTry = 0; iTry <= m_ablock.size(); ++iTry) {
        if (iTry == m_ablock.size() && !FCreateBlock(pdevice, m_cbBlock))
            return false;
        SBlock &block = m_ablock[iTry];
        CGpuBlockStrategy::SNode *pnode = nullptr;
        const uint64_t ib = m_strategy.Allocate(block.ppool, cb, uint32_t(cbAlign), &pnode);
        if (ib == CGpuBlockStrategy::s_ibFail)
            continue;
        pres->m_fSubAlloc = 1;
        pres->m_iBlock = uint16_t(iTry);
        pres->m_iAllocator = uint16_t(m_index);
        pres->m_pnode = pnode;
        pres->m_ibOffset = uint32_t(ib);
        pres->m_pResource = block.pres->m_pResource;
        pres->m_pbHost = block.pres->m_pbHost;
        pres->m_gpuAddress = block.pres->m_gpuAddress;
        pres->m_pVCpuWrite = block.pbCpu ? block.pbCpu + ib : nullptr;
        pres->m_state = block.pres->m_state;
        return true;
    }
    return false;
}

CGpuResource *CBufferBlockAllocator::PAlloc(CGpuDevice *pdevice, uint32_t cElement, uint32_t cbStride,
                                            uint32_t grf)
{
    auto *pres = new CGpuResource;
    pres->m_cElement = cElement;
    pres->m_cbStride = cbStride;
    pres->m_grfCreate = grf;
    if (!FAllocInto(pdevice, pres)) {
        delete pres;
        return nullptr;
    }
    return pres;
}

void CBufferBlockAllocator::Free(CGpuResource *pres)
{
    if (!pres || !pres->m_fSubAlloc || pres->m_iBlock >= m_ablock.size())
        return;
    m_strategy.Free(m_ablock[pres->m_iBlock].ppool, static_cast<CGpuBlockStrategy::SNode *>(pres->m_pnode));
    pres->m_fSubAlloc = 0;
    pres->m_pnode = nullptr;
    pres->m_pResource = nullptr;
    pres->m_pbHost = nullptr;
    pres->m_pVCpuWrite = nullptr;
    pres->m_gpuAddress = 0;
    pres->m_ibOffset = 0;
}

void CBufferBlockAllocator::ReleaseBlocks(CGpuDevice *pdevice)
{
    for (SBlock &block : m_ablock) {
        m_strategy.DestroyPool(block.ppool);
        pdevice->ReleaseBuffer(block.pres);
        delete block.pres;
    }
    m_ablock.clear();
}
