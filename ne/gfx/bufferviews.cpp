#include "ne/gfx/bufferviews.h"

#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"

namespace {

constexpr uint32_t kcbRawElement = 4;
constexpr uint32_t kcbCounterSpacing = 4096;
constexpr uint32_t kmaskCounterSlot = 0xffffff;
// The null buffer views are structured with a stride of 8 and no elements.
constexpr uint32_t kcbNullStride = 8;

void BuildView(d3d12::SBufferViewDesc *pdesc, const CGpuResource *pres, bool fStructured)
{
    *pdesc = d3d12::SBufferViewDesc{};
    if (!pres) {
        pdesc->stride = kcbNullStride;
        return;
    }
    pdesc->format = pres->m_dxgiFormat;
    pdesc->fRaw = pres->m_dxgiFormat == kdxgiR32Typeless && !fStructured;
    const uint32_t cbStride = pres->m_cbStride ? pres->m_cbStride : 1;
    if (pdesc->fRaw) {
        pdesc->firstElement = pres->m_ibOffset / kcbRawElement;
        pdesc->cElement = uint32_t(pres->CbSize() / kcbRawElement);
        return;
    }
    pdesc->firstElement = pres->m_ibOffset / cbStride;
    pdesc->cElement = pres->m_cElement;
    if (fStructured || pres->m_dxgiFormat == kdxgiUnknown) {
        pdesc->format = kdxgiUnknown;
        pdesc->stride = pres->m_cbStride;
    }
}

} // namespace

void BuildShaderResourceViewDesc(const CGpuDevice *, d3d12::SBufferViewDesc *pdesc, const CGpuResource *pres)
{
    BuildView(pdesc, pres, false);
}

void BuildBufferViewDesc(const CGpuDevice *, d3d12::SBufferViewDesc *pdesc, const CGpuResource *pres,
                         bool fStructured)
{
    BuildView(pdesc, pres, fStructured);
}

void WriteBufferSrv(CGpuDevice *pdevice, int32_t index, const CGpuResource *pres)
{
    const uint64_t handle = pdevice->m_heapView.CpuHandle(index);
    if (!handle || !pdevice->m_pDevice)
        return;
    d3d12::SBufferViewDesc desc;
    BuildShaderResourceViewDesc(pdevice, &desc, pres);
    pdevice->m_pDevice->CreateBufferShaderResourceView(pres ? pres->m_pResource : nullptr, desc, handle);
}

void WriteBufferUav(CGpuDevice *pdevice, int32_t index, const CGpuResource *pres, bool fStructured)
{
    const uint64_t handle = pdevice->m_heapView.CpuHandle(index);
    if (!handle || !pdevice->m_pDevice)
        return;
    d3d12::SBufferViewDesc desc;
    BuildBufferViewDesc(pdevice, &desc, pres, fStructured);
    d3d12::CResource *pcounter = nullptr;
    uint64_t ibCounter = 0;
    if (pres && (pres->m_counter & kmaskCounterSlot) && pres->m_ibOffset == 0) {
        const CGpuResource *prescounter = pdevice->m_apresCounter[pres->m_counter >> 24 & 1];
        pcounter = prescounter ? prescounter->m_pResource : nullptr;
        ibCounter = (pres->m_counter & kmaskCounterSlot) - kcbCounterSpacing;
    }
    pdevice->m_pDevice->CreateBufferUnorderedAccessView(pres ? pres->m_pResource : nullptr, pcounter,
                                                        ibCounter, desc, handle);
}

void WriteNullViews(CGpuDevice *pdevice)
{
    if (!pdevice->m_pDevice || !pdevice->m_heapView.PHeap())
        return;
    WriteBufferSrv(pdevice, pdevice->GetNullSrvIndex(), nullptr);
    pdevice->m_pDevice->CreateShaderResourceView(
        nullptr, pdevice->m_heapView.CpuHandle(pdevice->GetNullTextureSrvIndex()));
    WriteBufferUav(pdevice, pdevice->GetNullUavIndex(), nullptr, false);
}
