#include "ne/render/gpubuffer.h"

#include "ne/gfx/bufferviews.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"
#include "ne/render/commandcontext.h"
#include "ne/render/texformat.h"

namespace {

constexpr uint32_t kreqUavAny =
    kreqGpuBufReadback | kreqGpuBufCounter0 | kreqGpuBufCounter1 | kreqGpuBufStructuredUav | kreqGpuBufUav;
constexpr uint32_t kgrfViewFlags = kgrfGpuBufPooled | kgrfGpuBufPersistentViews | kgrfGpuBufStructuredUav;

// Backend flags of the GPU-local buffer of a structured creation.
uint32_t GrfBackendStructured(uint32_t grfHandle, uint32_t req)
{
    uint32_t grf = 0;
    if (grfHandle & kgrfGpuBufUavCapable)
        grf |= kgrfGpuResUav;
    if (req & kreqGpuBufCpuVisible)
        grf |= kgrfGpuResUpload;
    if (req & kreqGpuBufBackend20)
        grf |= kgrfGpuResSkinMatrices;
    if (req & kreqGpuBufSmallPool)
        grf |= kgrfGpuResProxySet;
    if (req & kreqGpuBufCloth)
        grf |= kgrfGpuResCloth;
    else if (req & kreqGpuBufCounter0)
        grf |= kgrfGpuResCounter;
    else if (req & kreqGpuBufCounter1)
        grf |= kgrfGpuResCounter | kgrfGpuResCounterPool1;
    return grf;
}

void RecordReadbackCopy(CCommandContext *pctx, const CGpuBuffer *pbuf, uint32_t ibSrc, uint32_t ibDst,
                        uint64_t cb)
{
    pctx->Record(GPUCMDK_CopyToReadback, pbuf, pbuf->PResource(), pbuf->PCompanion());
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = cb;
    cmd.au[1] = ibSrc;
    cmd.au[2] = ibDst;
}

} // namespace

void CGpuBuffer::Reset()
{
    m_pres = nullptr;
    m_presCpu = nullptr;
    m_kind = kGpuBufKindNone;
    m_iSrv = -1;
    m_iUav = -1;
    m_grf = kgrfGpuBufOwner;
}

void CGpuBuffer::Init(uint32_t req)
{
    Reset();
    SetUsageFlags(req);
}

void CGpuBuffer::SetUsageFlags(uint32_t req)
{
    if (req & kreqGpuBufPooled)
        m_grf |= kgrfGpuBufPooled;
    if (!(m_grf & kgrfGpuBufPooled) && !(req & kreqGpuBufFrameViews))
        m_grf |= kgrfGpuBufPersistentViews;
    else
        m_grf &= ~kgrfGpuBufPersistentViews;
    if (req & kreqUavAny)
        m_grf |= kgrfGpuBufUavCapable;
    else
        m_grf &= ~kgrfGpuBufUavCapable;
    if (req & kreqGpuBufStructuredUav)
        m_grf |= kgrfGpuBufStructuredUav;
    else
        m_grf &= ~kgrfGpuBufStructuredUav;
}

void CGpuBuffer::WrapResource(CGpuResource *pres)
{
    m_pres = pres;
    m_presCpu = nullptr;
    m_kind = kGpuBufKindNone;
    m_iSrv = -1;
    m_iUav = -1;
    m_grf &= ~(kgrfGpuBufOffsetMask | kgrfGpuBufPersistentViews | kgrfGpuBufStructuredUav);
    m_grf |= kgrfGpuBufUavCapable | kgrfGpuBufOwner | kgrfGpuBufPooled;
}

void CGpuBuffer::InitAlias(const CGpuBuffer &bufSrc, uint32_t ib)
{
    m_pres = bufSrc.m_pres;
    m_presCpu = bufSrc.m_presCpu;
    m_grf = (m_grf & ~(kgrfGpuBufOffsetMask | kgrfGpuBufOwner)) | (ib & kgrfGpuBufOffsetMask);
}

void CGpuBuffer::MoveTo(CGpuBuffer *pbufDst)
{
    pbufDst->m_pres = m_pres;
    pbufDst->m_presCpu = m_presCpu;
    pbufDst->m_kind = m_kind;
    pbufDst->m_iSrv = m_iSrv;
    pbufDst->m_iUav = m_iUav;
    pbufDst->m_grf = (pbufDst->m_grf & ~(kgrfGpuBufOffsetMask | kgrfViewFlags | kgrfGpuBufOwner)) |
                     (m_grf & (kgrfGpuBufOffsetMask | kgrfViewFlags));
    m_grf &= ~kgrfGpuBufOwner;
    m_pres = nullptr;
    m_presCpu = nullptr;
}

void CGpuBuffer::CreateCompanion(uint32_t req, uint32_t cbStride, uint32_t cElement, uint32_t dxgiFormat)
{
    if (req & kreqGpuBufReadback)
        m_presCpu = PGpuResourceNew(&g_device, cbStride, cElement, kgrfGpuResReadback, dxgiFormat);
    else if (req & kreqGpuBufUpload)
        m_presCpu = PGpuResourceNew(&g_device, cbStride, cElement, kgrfGpuResUpload, dxgiFormat);
    else if (req & kreqGpuBufCpuVisible)
        m_presCpu = m_pres;
    else
        m_presCpu = nullptr;
}

void CGpuBuffer::Create(uint32_t cbStride, uint32_t cElement, uint32_t req, uint32_t memcat)
{
    SetUsageFlags(req);
    m_grf |= kgrfGpuBufOwner;
    m_kind = kGpuBufKindStructured;
    if (cbStride == 0 || cElement == 0) {
        Detach();
        return;
    }
    const uint32_t grfBackend = GrfBackendStructured(m_grf, req);
    if (m_grf & kgrfGpuBufPooled) {
        m_pres = g_device.PTransientBuffer(cbStride, cElement, grfBackend);
        if (req & kreqGpuBufCpuVisible)
            m_presCpu = m_pres;
        else if (req & kreqGpuBufUpload)
            m_presCpu = PGpuResourceNew(&g_device, cbStride, cElement, kgrfGpuResUpload, kdxgiUnknown);
    } else {
        m_pres = (req & kreqGpuBufNoLocal)
                     ? nullptr
                     : PGpuResourceNew(&g_device, cbStride, cElement, grfBackend, kdxgiUnknown);
        CreateCompanion(req, cbStride, cElement, kdxgiUnknown);
    }
    if (m_pres)
        m_pres->m_memcat = memcat;
}

void CGpuBuffer::CreateTyped(uint32_t texformat, uint32_t cElement, uint32_t req, uint32_t memcat)
{
    SetUsageFlags(req);
    m_grf |= kgrfGpuBufOwner;
    m_kind = kGpuBufKindTyped;
    const uint32_t cbStride = FormatBytesPerElement(texformat);
    if (cbStride == 0 || cElement == 0) {
        Detach();
        return;
    }
    const uint32_t dxgi = DxgiFormatFromTexFormat(texformat);
    uint32_t grfBackend = 0;
    if (req & kreqGpuBufCpuVisible)
        grfBackend |= kgrfGpuResUpload;
    if (req & kreqGpuBufSmallPool)
        grfBackend |= kgrfGpuResProxySet;
    if (m_grf & kgrfGpuBufUavCapable)
        grfBackend |= kgrfGpuResUav;
    if (m_grf & kgrfGpuBufPooled) {
        m_pres = g_device.PTransientBuffer(cbStride, cElement, grfBackend, dxgi);
        m_presCpu = (req & kreqGpuBufCpuVisible) ? m_pres : nullptr;
    } else {
        m_pres = (req & kreqGpuBufNoLocal) ? nullptr
                                           : PGpuResourceNew(&g_device, cbStride, cElement, grfBackend, dxgi);
        CreateCompanion(req, cbStride, cElement, dxgi);
    }
    if (m_pres)
        m_pres->m_memcat = memcat;
}

void CGpuBuffer::CreateRaw(uint32_t cb, uint32_t req)
{
    SetUsageFlags(req);
    m_grf |= kgrfGpuBufOwner;
    m_kind = kGpuBufKindRaw;
    const uint32_t cElement = cb / 4;
    if (cElement == 0) {
        Detach();
        return;
    }
    if (m_grf & kgrfGpuBufPooled) {
        const bool fCpu = (req & kreqGpuBufCpuVisible) != 0;
        m_pres =
            g_device.PTransientBuffer(4, cElement, fCpu ? kgrfGpuResUpload : kgrfGpuResUav, kdxgiR32Typeless);
        m_presCpu = fCpu ? m_pres : nullptr;
        return;
    }
    uint32_t grfBackend = 0;
    if (m_grf & kgrfGpuBufUavCapable)
        grfBackend |= kgrfGpuResUav;
    if (req & kreqGpuBufCpuVisible)
        grfBackend |= kgrfGpuResUpload;
    m_pres = PGpuResourceNew(&g_device, 4, cElement, grfBackend, kdxgiR32Typeless);
    CreateCompanion(req, 4, cElement, kdxgiR32Typeless);
}

void CGpuBuffer::CreateFormatted(uint32_t texformat, uint32_t cbStride, uint32_t cElement, uint32_t req)
{
    SetUsageFlags(req);
    m_grf |= kgrfGpuBufOwner;
    m_kind = kGpuBufKindFormatted;
    if (cbStride == 0 || cElement == 0) {
        Detach();
        return;
    }
    const uint32_t dxgi = DxgiFormatFromTexFormat(texformat);
    const bool fCpu = (req & kreqGpuBufCpuVisible) != 0;
    if (m_grf & kgrfGpuBufPooled) {
        m_pres = g_device.PTransientBuffer(cbStride, cElement, fCpu ? kgrfGpuResUpload : kgrfGpuResUav, dxgi);
        m_presCpu = fCpu ? m_pres : nullptr;
        return;
    }
    uint32_t grfBackend = fCpu ? kgrfGpuResUpload : 0;
    if (m_grf & kgrfGpuBufUavCapable)
        grfBackend |= kgrfGpuResUav;
    m_pres = PGpuResourceNew(&g_device, cbStride, cElement, grfBackend, dxgi);
    m_presCpu = fCpu ? m_pres : nullptr;
}

void CGpuBuffer::CreateFromDataOfKind(int32_t kind, const void *pv, uint32_t cbStride, uint32_t cElement,
                                      uint32_t texformat, uint32_t req)
{
    SetUsageFlags(req);
    m_grf |= kgrfGpuBufOwner;
    m_kind = kind;
    if (cbStride == 0 || cElement == 0) {
        Detach();
        return;
    }
    const uint32_t dxgi = kind == kGpuBufKindRaw ? kdxgiR32Typeless
                          : texformat            ? DxgiFormatFromTexFormat(texformat)
                                                 : kdxgiUnknown;
    CGpuResource *presWrite = nullptr;
    if (m_grf & kgrfGpuBufPooled) {
        m_pres = g_device.PTransientBuffer(cbStride, cElement, kgrfGpuResUpload, dxgi);
        m_presCpu = presWrite = m_pres;
    } else if (!(req & kreqGpuBufStaged)) {
        m_pres = PGpuResourceNew(&g_device, cbStride, cElement, kgrfGpuResUpload, dxgi);
        m_presCpu = presWrite = m_pres;
    } else {
        uint32_t grfBackend = (req & kreqGpuBufBackend40)      ? kgrfGpuResGpuRead
                              : (m_grf & kgrfGpuBufUavCapable) ? kgrfGpuResUav
                                                               : 0;
        if (req & kreqGpuBufSmallPool)
            grfBackend += kgrfGpuResProxySet;
        if (req & kreqGpuBufBackend4)
            grfBackend |= kgrfGpuResIndex;
        grfBackend |= (kind == kGpuBufKindFormatted && (req & kreqGpuBufPool8)) ? kgrfGpuResSkinWeights
                                                                                : kgrfGpuResVertex;
        m_pres = PGpuResourceNew(&g_device, cbStride, cElement, grfBackend, dxgi);
        m_presCpu = presWrite = g_device.PNewBuffer(cbStride * cElement);
    }
    if (!pv)
        return;
    presWrite->Write(pv, size_t(cbStride) * cElement);
    if (presWrite != m_pres)
        CommitStaging();
}

void CGpuBuffer::CreateFromData(const void *pv, uint32_t cbStride, uint32_t cElement, uint32_t texformat,
                                uint32_t req)
{
    CreateFromDataOfKind(texformat ? kGpuBufKindTyped : kGpuBufKindStructured, pv, cbStride, cElement,
                         texformat, req);
}

void CGpuBuffer::CreateWithData(const void *pv, uint32_t cbStride, uint32_t cElement, uint32_t req)
{
    CreateFromDataOfKind(kGpuBufKindStructured, pv, cbStride, cElement, 0, req);
}

void CGpuBuffer::CreateWithDataFlag4(const void *pv, uint32_t cbStride, uint32_t cElement)
{
    CreateFromDataOfKind(kGpuBufKindStructured, pv, cbStride, cElement, 0, kreqGpuBufCpuVisible);
}

void CGpuBuffer::CreateTypedWithData(const void *pv, uint32_t texformat, uint32_t cElement, uint32_t req)
{
    CreateFromDataOfKind(kGpuBufKindTyped, pv, FormatBytesPerElement(texformat), cElement, texformat, req);
}

void CGpuBuffer::CreateRawWithData(const void *pv, uint32_t cb, uint32_t req)
{
    CreateFromDataOfKind(kGpuBufKindRaw, pv, 4, cb / 4, 0, req);
}

void CGpuBuffer::CreateFormattedWithData(const void *pv, uint32_t texformat, uint32_t cbStride,
                                         uint32_t cElement, uint32_t req)
{
    CreateFromDataOfKind(kGpuBufKindFormatted, pv, cbStride, cElement, texformat, req);
}

int32_t CGpuBuffer::GetSrvIndex()
{
    if (!m_pres || m_pres->m_cElement == 0)
        return g_device.GetNullSrvIndex();
    if (m_iSrv >= 0)
        return m_iSrv;
    const bool fPersistent = (m_grf & kgrfGpuBufPersistentViews) != 0;
    const int32_t index =
        fPersistent ? g_device.m_heapView.AllocPersistent() : g_device.m_heapView.AllocFrame();
    if (index < 0)
        return g_device.GetNullSrvIndex();
    WriteBufferSrv(&g_device, index, m_pres);
    if (fPersistent)
        m_iSrv = index;
    return index;
}

int32_t CGpuBuffer::GetUavIndex()
{
    if (!m_pres || m_pres->m_cElement == 0)
        return g_device.GetNullUavIndex();
    if (m_iUav >= 0)
        return m_iUav;
    const bool fPersistent = (m_grf & kgrfGpuBufPersistentViews) != 0;
    const int32_t index =
        fPersistent ? g_device.m_heapView.AllocPersistent() : g_device.m_heapView.AllocFrame();
    if (index < 0)
        return g_device.GetNullUavIndex();
    WriteBufferUav(&g_device, index, m_pres, (m_grf & kgrfGpuBufStructuredUav) != 0);
    if (fPersistent)
        m_iUav = index;
    return index;
}

uint32_t CGpuBuffer::ElementCount() const
{
    return m_pres ? m_pres->m_cElement : 0;
}

uint32_t CGpuBuffer::Stride() const
{
    return m_pres ? m_pres->m_cbStride : 0;
}

uint32_t CGpuBuffer::CounterOffset() const
{
    return m_pres ? m_pres->m_counter & 0xffffff : 0;
}

void *CGpuBuffer::PMapped() const
{
    return m_presCpu ? m_presCpu->m_pVCpuWrite : nullptr;
}

void CGpuBuffer::CopyToReadback(CCommandContext *pctx) const
{
    RecordReadbackCopy(pctx, this, 0, 0, uint64_t(ElementCount()) * Stride());
}

void CGpuBuffer::CopyToReadbackCompute(CCommandContext *pctx) const
{
    RecordReadbackCopy(pctx, this, 0, 0, uint64_t(ElementCount()) * Stride());
}

void CGpuBuffer::CopyRangeToReadback(CCommandContext *pctx, uint32_t ibSrc, uint32_t ibDst, uint32_t cb) const
{
    RecordReadbackCopy(pctx, this, ibSrc, ibDst, cb);
}

void CGpuBuffer::CopyRangeToReadbackCompute(CCommandContext *pctx, uint32_t ibSrc, uint32_t ibDst,
                                            uint32_t cb) const
{
    RecordReadbackCopy(pctx, this, ibSrc, ibDst, cb);
}

void CGpuBuffer::CommitStaging()
{
    if (!m_presCpu || m_presCpu == m_pres)
        return;
    if (m_pres)
        m_pres->CopyContentsFrom(m_presCpu);
    // The staging memory is the GPU's until the copy has run.
    g_device.DeferRelease(m_presCpu);
    m_presCpu = nullptr;
}

void CGpuBuffer::FreeIndices()
{
    if (m_iSrv >= 0)
        g_device.m_heapView.FreeDeferred(m_iSrv);
    if (m_iUav >= 0)
        g_device.m_heapView.FreeDeferred(m_iUav);
    m_iSrv = -1;
    m_iUav = -1;
}

void CGpuBuffer::Release()
{
    FreeIndices();
    if (!(m_grf & kgrfGpuBufPooled) && (m_grf & kgrfGpuBufOwner)) {
        if (m_pres && m_pres != m_presCpu)
            g_device.DeferRelease(m_pres);
        g_device.DeferRelease(m_presCpu);
    }
    m_grf |= kgrfGpuBufOwner;
    m_pres = nullptr;
    m_presCpu = nullptr;
}

void CGpuBuffer::Detach()
{
    FreeIndices();
    m_grf &= ~kgrfGpuBufOwner;
    m_pres = nullptr;
    m_presCpu = nullptr;
}

// SGpuRange

void SGpuRange::Set(uint64_t address, uint32_t cb)
{
    WriteKey48(address);
    m_cbStride = 0;
    m_countKind = cb & 0xffffff;
    m_idBuffer = -1;
}

void SGpuRange::SetStrided(uint64_t address, uint32_t cbStride, uint32_t cElement)
{
    WriteKey48(address);
    m_cbStride = uint16_t(cbStride);
    m_countKind = cElement & 0xffffff;
    m_idBuffer = -1;
}

void SGpuRange::SetTyped(uint64_t address, uint32_t texformat, uint32_t cElement)
{
    SetStrided(address, FormatBytesPerElement(texformat), cElement);
}

bool SGpuRange::CreateIndexBuffer(const void *pv, uint32_t cbIndex, uint32_t cIndex)
{
    if (cbIndex != 2 && cbIndex != 4)
        return false;
    constexpr uint32_t kdxgiR16Uint = 57;
    constexpr uint32_t kdxgiR32Uint = 42;
    SetStrided(uint64_t(uintptr_t(pv)), cbIndex, cIndex);
    m_idBuffer = CreateGpuBufferWithData(pv, cbIndex, cIndex, kgrfGpuResIndex,
                                         cbIndex == 2 ? kdxgiR16Uint : kdxgiR32Uint);
    return true;
}

void SGpuRange::CreateVertexBuffer(const void *pv, uint32_t texformat, uint32_t cbStride, uint32_t cElement)
{
    SetStrided(uint64_t(uintptr_t(pv)), cbStride, cElement);
    // A stream whose element is narrower than its stride gets one element more, so that a read
    // of the format's width at any element's start stays inside; only the caller's
    // count x stride bytes are copied.
    const uint32_t cBuffer = FormatBytesPerElement(texformat) < cbStride ? cElement + 1 : cElement;
    m_idBuffer =
        g_device.CreateBuffer(cbStride, cBuffer, kgrfGpuResVertex, DxgiFormatFromTexFormat(texformat));
    if (CGpuResource *pres = g_device.PBufferById(m_idBuffer); pres && pv)
        pres->Write(pv, size_t(cbStride) * cElement);
}
