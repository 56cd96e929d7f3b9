#include "extern/standin/d3d12/d3d12.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Command lists and their replay on the headless GPU: the queue walks the recorded commands,
// keeps each resource's state and runs draws as CPU programs over the covered pixels.
namespace d3d12 {

// The state every command of a replay sees.
struct SReplayState
{
    SDescriptor rtv;
    CRootSignature *proot = nullptr;
    CPipelineState *ppipeline = nullptr;
    SViewport viewport{};
    SRect scissor{0, 0, 0, 0};
    uint64_t vbAddress = 0;
    uint32_t cbVb = 0;
    uint32_t strideVb = 0;
    uint64_t cbvAddress = 0;
    uint64_t tableHandle = 0;
    CDescriptorHeap *pheap = nullptr;
};

namespace {

constexpr float kOutlineEdge = 0.01f; // the outline's opaque band: the outer 1% of the quad
constexpr float kOutlineScale = 100.0f;

float Clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

uint16_t HalfOf(float f)
{
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint32_t sign = (x >> 16) & 0x8000;
    const int32_t exp = int32_t((x >> 23) & 0xff) - 127 + 15;
    const uint32_t mant = x & 0x7fffff;
    if (exp <= 0)
        return uint16_t(sign); // too small: signed zero
    if (exp >= 31)
        return uint16_t(sign | 0x7c00); // too large: infinity
    return uint16_t(sign | (uint32_t(exp) << 10) | (mant >> 13));
}

float FloatOfHalf(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const uint32_t exp = (h >> 10) & 0x1f;
    const uint32_t mant = h & 0x3ff;
    uint32_t x;
    if (exp == 0)
        x = sign; // denormals read as zero
    else if (exp == 31)
        x = sign | 0x7f800000 | (mant << 13);
    else
        x = sign | ((exp - 15 + 127) << 23) | (mant << 13);
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}

// Bilinear sample with clamped addressing, as the static sampler is set up.
void Sample(const CResource &tex, const uint8_t *pbTex, float u, float v, float out[4])
{
    const SResourceDesc &desc = tex.Desc();
    const uint32_t cbPixel = CbPixel(desc.format);
    const uint32_t pitch = tex.RowPitch();
    const float x = std::min(std::max(u, 0.0f), 1.0f) * float(desc.width) - 0.5f;
    const float y = std::min(std::max(v, 0.0f), 1.0f) * float(desc.height) - 0.5f;
    const int32_t x0 = int32_t(std::floor(x));
    const int32_t y0 = int32_t(std::floor(y));
    const float fx = x - float(x0);
    const float fy = y - float(y0);
    auto at = [&](int32_t xi, int32_t yi, float rgba[4]) {
        xi = std::min(std::max(xi, 0), int32_t(desc.width) - 1);
        yi = std::min(std::max(yi, 0), int32_t(desc.height) - 1);
        LoadPixel(desc.format, pbTex + size_t(yi) * pitch + size_t(xi) * cbPixel, rgba);
    };
    float a[4], b[4], c[4], d[4];
    at(x0, y0, a);
    at(x0 + 1, y0, b);
    at(x0, y0 + 1, c);
    at(x0 + 1, y0 + 1, d);
    for (int i = 0; i < 4; ++i)
        out[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
}

} // namespace

void LoadPixel(uint32_t format, const uint8_t *pb, float rgba[4])
{
    switch (format) {
    case kFormatR8G8B8A8:
    case kFormatR8G8B8A8Srgb:
        for (int i = 0; i < 4; ++i)
            rgba[i] = float(pb[i]) / 255.0f;
        break;
    case kFormatR10G10B10A2: {
        uint32_t w;
        std::memcpy(&w, pb, 4);
        rgba[0] = float(w & 0x3ff) / 1023.0f;
        rgba[1] = float((w >> 10) & 0x3ff) / 1023.0f;
        rgba[2] = float((w >> 20) & 0x3ff) / 1023.0f;
        rgba[3] = float(w >> 30) / 3.0f;
        break;
    }
    case kFormatR16G16B16A16Float:
        for (int i = 0; i < 4; ++i) {
            uint16_t h;
            std::memcpy(&h, pb + 2 * i, 2);
            rgba[i] = FloatOfHalf(h);
        }
        break;
    default:
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
        break;
    }
}

void StorePixel(uint32_t format, uint8_t *pb, const float rgba[4])
{
    switch (format) {
    case kFormatR8G8B8A8:
    case kFormatR8G8B8A8Srgb:
        for (int i = 0; i < 4; ++i)
            pb[i] = uint8_t(std::lround(Clamp01(rgba[i]) * 255.0f));
        break;
    case kFormatR10G10B10A2: {
        const uint32_t w = uint32_t(std::lround(Clamp01(rgba[0]) * 1023.0f)) |
                           uint32_t(std::lround(Clamp01(rgba[1]) * 1023.0f)) << 10 |
                           uint32_t(std::lround(Clamp01(rgba[2]) * 1023.0f)) << 20 |
                           uint32_t(std::lround(Clamp01(rgba[3]) * 3.0f)) << 30;
        std::memcpy(pb, &w, 4);
        break;
    }
    case kFormatR16G16B16A16Float:
        for (int i = 0; i < 4; ++i) {
            const uint16_t h = HalfOf(rgba[i]);
            std::memcpy(pb + 2 * i, &h, 2);
        }
        break;
    default:
        break;
    }
}

HRESULT CGraphicsCommandList::Close()
{
    if (m_fClosed) {
        m_pdevice->NoteMisuse("Close of a closed command list");
        return kErrFail;
    }
    m_fClosed = true;
    return kOk;
}

HRESULT CGraphicsCommandList::Reset()
{
    if (!m_fClosed) {
        m_pdevice->NoteMisuse("Reset of a command list that is still recording");
        return kErrFail;
    }
    Clear();
    m_fClosed = false;
    return kOk;
}

void CGraphicsCommandList::Clear()
{
    for (SCommand &cmd : m_acmd) {
        if (cmd.pobj)
            cmd.pobj->Release();
        if (cmd.pobj2)
            cmd.pobj2->Release();
    }
    m_acmd.clear();
}

void CGraphicsCommandList::Push(SCommand cmd)
{
    if (m_fClosed) {
        m_pdevice->NoteMisuse("recording into a closed command list");
        return;
    }
    if (cmd.pobj)
        cmd.pobj->AddRef();
    if (cmd.pobj2)
        cmd.pobj2->AddRef();
    m_acmd.push_back(cmd);
}

void CGraphicsCommandList::ResourceBarrier(CResource *presource, uint32_t before, uint32_t after)
{
    Push({SCommand::Barrier, presource, nullptr, 0, 0, before, after});
}

void CGraphicsCommandList::OMSetRenderTarget(uint64_t rtvHandle)
{
    Push({SCommand::SetRenderTarget, nullptr, nullptr, rtvHandle});
}

void CGraphicsCommandList::SetDescriptorHeap(CDescriptorHeap *pheap)
{
    Push({SCommand::SetDescriptorHeap, pheap});
}

void CGraphicsCommandList::SetGraphicsRootSignature(CRootSignature *proot)
{
    Push({SCommand::SetRootSignature, proot});
}

void CGraphicsCommandList::SetPipelineState(CPipelineState *ppipeline)
{
    Push({SCommand::SetPipeline, ppipeline});
}

void CGraphicsCommandList::RSSetViewport(const SViewport &vp)
{
    SCommand cmd{SCommand::SetViewport};
    const float af[6] = {vp.x, vp.y, vp.width, vp.height, vp.minDepth, vp.maxDepth};
    std::memcpy(cmd.af, af, sizeof(af));
    Push(cmd);
}

void CGraphicsCommandList::RSSetScissorRect(const SRect &rc)
{
    SCommand cmd{SCommand::SetScissor};
    cmd.a = uint64_t(uint32_t(rc.left)) | uint64_t(uint32_t(rc.top)) << 32;
    cmd.b = uint64_t(uint32_t(rc.right)) | uint64_t(uint32_t(rc.bottom)) << 32;
    Push(cmd);
}

void CGraphicsCommandList::IASetVertexBuffer(uint64_t gpuAddress, uint32_t cb, uint32_t stride)
{
    Push({SCommand::SetVertexBuffer, nullptr, nullptr, gpuAddress, 0, cb, stride});
}

void CGraphicsCommandList::SetGraphicsRootConstantBufferView(uint32_t param, uint64_t gpuAddress)
{
    Push({SCommand::SetRootCbv, nullptr, nullptr, gpuAddress, 0, param});
}

void CGraphicsCommandList::SetGraphicsRootDescriptorTable(uint32_t param, uint64_t gpuHandle)
{
    Push({SCommand::SetRootTable, nullptr, nullptr, gpuHandle, 0, param});
}

void CGraphicsCommandList::DrawInstanced(uint32_t cVertex, uint32_t cInstance)
{
    Push({SCommand::Draw, nullptr, nullptr, 0, 0, cVertex, cInstance});
}

void CGraphicsCommandList::CopyResource(CResource *pdst, CResource *psrc)
{
    Push({SCommand::CopyResource, pdst, psrc});
}

void CGraphicsCommandList::CopyBufferToTexture(CResource *pdst, uint32_t subresource, CResource *psrc,
                                               const SFootprint &fp)
{
    Push({SCommand::CopyBufferToTexture, pdst, psrc, fp.offset, 0, fp.rowPitch, subresource});
}

void CGraphicsCommandList::CopyTextureToBuffer(CResource *pdst, const SFootprint &fp, CResource *psrc)
{
    Push({SCommand::CopyTextureToBuffer, pdst, psrc, fp.offset, 0, fp.rowPitch});
}

void CGraphicsCommandList::ClearRenderTargetView(uint64_t rtvHandle, const float color[4])
{
    SCommand cmd{SCommand::ClearRenderTarget, nullptr, nullptr, rtvHandle};
    std::memcpy(cmd.af, color, 4 * sizeof(float));
    Push(cmd);
}

CResource *CDevice::PResourceAt(uint64_t gpuAddress, uint64_t cb, const uint8_t **ppb)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const std::unique_ptr<CObject> &pobj : m_aobj) {
        auto *presource = dynamic_cast<CResource *>(pobj.get());
        if (!presource || presource->RefCount() == 0 || presource->FTexture())
            continue;
        const uint64_t start = presource->GpuVirtualAddress();
        if (gpuAddress >= start && gpuAddress + cb <= start + presource->CbData()) {
            *ppb = presource->PbData() + (gpuAddress - start);
            return presource;
        }
    }
    return nullptr;
}

void CCommandQueue::FlushLaggedSignals()
{
    std::vector<std::pair<CFence *, uint64_t>> asignal;
    {
        std::lock_guard<std::mutex> guard(m_pdevice->Lock());
        asignal.swap(m_asignalLagged);
    }
    for (const auto &[pfence, value] : asignal) {
        pfence->m_value = value;
        pfence->Release();
    }
}

HRESULT CCommandQueue::ExecuteCommandLists(uint32_t cList, CGraphicsCommandList *const *aplist)
{
    if (m_pdevice->GetDeviceRemovedReason() != kOk)
        return m_pdevice->GetDeviceRemovedReason();
    FlushLaggedSignals();
    for (uint32_t i = 0; i < cList; ++i) {
        if (!aplist || !aplist[i] || !aplist[i]->FClosed()) {
            m_pdevice->NoteMisuse("execution of a command list that is not closed");
            return kErrInvalidArg;
        }
    }
    for (uint32_t i = 0; i < cList; ++i)
        Replay(*aplist[i]);
    m_cExecuted += cList;
    return kOk;
}

HRESULT CCommandQueue::Signal(CFence *pfence, uint64_t value)
{
    if (!pfence)
        return kErrInvalidArg;
    if (FFencesLagged()) {
        pfence->AddRef();
        std::lock_guard<std::mutex> guard(m_pdevice->Lock());
        m_asignalLagged.emplace_back(pfence, value);
        return kOk;
    }
    pfence->m_value = value;
    return kOk;
}

HRESULT CCommandQueue::Wait(CFence *pfence, uint64_t value)
{
    if (!pfence)
        return kErrInvalidArg;
    FlushLaggedSignals();
    if (pfence->m_value < value) {
        m_pdevice->NoteMisuse("queue wait for a fence value nothing will signal");
        return kErrInvalidArg;
    }
    return kOk;
}

namespace {

// The pixel program of a pipeline at one pixel.
void Shade(ShaderProgram program, const float *pconst, const CResource *ptex, const uint8_t *pbTex, float u,
           float v, float out[4])
{
    switch (program) {
    case ShaderProgram::FlatColor:
        std::memcpy(out, pconst, 4 * sizeof(float));
        return;
    case ShaderProgram::ColorOutline: {
        const float du = std::fabs(std::min(std::max(u, kOutlineEdge), 1 - kOutlineEdge) - u);
        const float dv = std::fabs(std::min(std::max(v, kOutlineEdge), 1 - kOutlineEdge) - v);
        out[0] = pconst[0];
        out[1] = pconst[1];
        out[2] = pconst[2];
        out[3] = std::max(du, dv) * kOutlineScale;
        return;
    }
    case ShaderProgram::Copy:
        Sample(*ptex, pbTex, u, v, out);
        return;
    case ShaderProgram::GammaSdr:
    case ShaderProgram::GammaHdr: {
        float c[4];
        Sample(*ptex, pbTex, u, v, c);
        for (int i = 0; i < 3; ++i) {
            out[i] = std::pow(c[i], pconst[1]) * pconst[0];
            if (program == ShaderProgram::GammaSdr)
                out[i] = Clamp01(out[i]);
        }
        out[3] = 1.0f;
        return;
    }
    default:
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
}

} // namespace

bool CCommandQueue::FRenderTargetUsable(const SDescriptor &rtv)
{
    if (rtv.kind != SDescriptor::Rtv || !rtv.presource || rtv.presource->RefCount() == 0) {
        m_pdevice->NoteMisuse("drawing without a live render target");
        return false;
    }
    if (rtv.presource->m_state != kStateRenderTarget) {
        m_pdevice->NoteMisuse("drawing into a resource not in the render-target state");
        return false;
    }
    return true;
}

void CCommandQueue::Replay(const CGraphicsCommandList &list)
{
    SReplayState st;
    CDevice &device = *m_pdevice;
    for (const SCommand &cmd : list.m_acmd) {
        switch (cmd.kind) {
        case SCommand::Barrier: {
            auto *presource = static_cast<CResource *>(cmd.pobj);
            if (presource->m_state != cmd.c)
                device.NoteMisuse("barrier whose before-state is not the resource's state");
            presource->m_state = cmd.d;
            break;
        }
        case SCommand::SetRenderTarget: {
            const SDescriptor *pdesc = device.PDescriptor(cmd.a, false);
            st.rtv = pdesc ? *pdesc : SDescriptor{};
            if (!pdesc || pdesc->kind != SDescriptor::Rtv)
                device.NoteMisuse("render target bound through a handle that holds no render-target view");
            break;
        }
        case SCommand::SetDescriptorHeap:
            st.pheap = static_cast<CDescriptorHeap *>(cmd.pobj);
            if (!st.pheap->FShaderVisible())
                device.NoteMisuse("binding a descriptor heap that is not shader-visible");
            break;
        case SCommand::SetRootSignature:
            st.proot = static_cast<CRootSignature *>(cmd.pobj);
            break;
        case SCommand::SetPipeline:
            st.ppipeline = static_cast<CPipelineState *>(cmd.pobj);
            break;
        case SCommand::SetViewport:
            std::memcpy(&st.viewport, cmd.af, sizeof(st.viewport));
            break;
        case SCommand::SetScissor:
            st.scissor = {int32_t(uint32_t(cmd.a)), int32_t(uint32_t(cmd.a >> 32)), int32_t(uint32_t(cmd.b)),
                          int32_t(uint32_t(cmd.b >> 32))};
            break;
        case SCommand::SetVertexBuffer:
            st.vbAddress = cmd.a;
            st.cbVb = cmd.c;
            st.strideVb = cmd.d;
            break;
        case SCommand::SetRootCbv:
            st.cbvAddress = cmd.a;
            break;
        case SCommand::SetRootTable:
            st.tableHandle = cmd.a;
            break;
        case SCommand::Draw:
            ReplayDraw(st, cmd.c);
            break;
        case SCommand::CopyResource: {
            auto *pdst = static_cast<CResource *>(cmd.pobj);
            auto *psrc = static_cast<CResource *>(cmd.pobj2);
            if (pdst->m_state != kStateCopyDest || psrc->m_state != kStateCopySource ||
                pdst->CbData() != psrc->CbData()) {
                device.NoteMisuse("copy between resources not in the copy states, or of different sizes");
                break;
            }
            std::memcpy(pdst->PbData(), psrc->PbData(), pdst->CbData());
            break;
        }
        case SCommand::CopyTextureToBuffer: {
            auto *pdst = static_cast<CResource *>(cmd.pobj);
            auto *psrc = static_cast<CResource *>(cmd.pobj2);
            const uint64_t cbNeeded = cmd.a + uint64_t(cmd.c) * psrc->Desc().height;
            if (psrc->m_state != kStateCopySource || pdst->m_state != kStateCopyDest || pdst->FTexture() ||
                !psrc->FTexture() || cmd.c < psrc->RowPitch() || cbNeeded > pdst->CbData()) {
                device.NoteMisuse("texture copy outside the copy states or the buffer");
                break;
            }
            for (uint32_t y = 0; y < psrc->Desc().height; ++y)
                std::memcpy(pdst->PbData() + cmd.a + uint64_t(y) * cmd.c,
                            psrc->PbData() + uint64_t(y) * psrc->RowPitch(), psrc->RowPitch());
            break;
        }
        case SCommand::CopyBufferToTexture: {
            auto *pdst = static_cast<CResource *>(cmd.pobj);
            auto *psrc = static_cast<CResource *>(cmd.pobj2);
            const bool fDstState = pdst->m_state == kStateCopyDest || pdst->m_state == kStatePresent;
            const bool fSrcState = psrc->m_state == kStateCopySource || psrc->m_state == kStateGenericRead;
            if (!fDstState || !fSrcState || !pdst->FTexture() || psrc->FTexture() ||
                cmd.c < pdst->RowPitch() || cmd.d >= pdst->Desc().arraySize ||
                cmd.a + uint64_t(cmd.c) * pdst->Desc().height > psrc->CbData()) {
                device.NoteMisuse("buffer copy into a texture outside the copy states or the resources");
                break;
            }
            const uint64_t ibSlice = uint64_t(cmd.d) * pdst->Desc().height * pdst->RowPitch();
            for (uint32_t y = 0; y < pdst->Desc().height; ++y)
                std::memcpy(pdst->PbData() + ibSlice + uint64_t(y) * pdst->RowPitch(),
                            psrc->PbData() + cmd.a + uint64_t(y) * cmd.c, pdst->RowPitch());
            break;
        }
        case SCommand::ClearRenderTarget: {
            const SDescriptor *pdesc = device.PDescriptor(cmd.a, false);
            if (!pdesc || !FRenderTargetUsable(*pdesc))
                break;
            CResource &rt = *pdesc->presource;
            const uint32_t cbPixel = CbPixel(rt.Desc().format);
            for (uint32_t y = 0; y < rt.Desc().height; ++y)
                for (uint32_t x = 0; x < rt.Desc().width; ++x)
                    StorePixel(rt.Desc().format,
                               rt.PbData() + (size_t(pdesc->slice) * rt.Desc().height + y) * rt.RowPitch() +
                                   size_t(x) * cbPixel,
                               cmd.af);
            break;
        }
        }
    }
}

namespace {

constexpr float kAlignTolerance = 1e-3f;

bool FProgramSamples(ShaderProgram program)
{
    return program == ShaderProgram::Copy || program == ShaderProgram::GammaSdr ||
           program == ShaderProgram::GammaHdr;
}

} // namespace

// The common case of the frame: an opaque copy of an 8-bit texture onto 8-bit pixels, one texel per
// pixel. Sampling then reads exactly one texel, so the program runs as a table over byte values.
bool CCommandQueue::FDrawTexelAligned(const SReplayState &st, ShaderProgram program, const CResource *ptex,
                                      const float *pconst, const float (*av)[4], float px0, float py0,
                                      float px1, float py1, int32_t xFirst, int32_t xEnd, int32_t yFirst,
                                      int32_t yEnd)
{
    if (!ptex || !FProgramSamples(program) || st.ppipeline->FBlend())
        return false;
    CResource &rt = *st.rtv.presource;
    const SResourceDesc &tex = ptex->Desc();
    const bool f8Bit = (tex.format == kFormatR8G8B8A8 || tex.format == kFormatR8G8B8A8Srgb) &&
                       (rt.Desc().format == kFormatR8G8B8A8 || rt.Desc().format == kFormatR8G8B8A8Srgb);
    if (!f8Bit || av[0][2] != 0 || av[0][3] != 0 || av[3][2] != 1 || av[3][3] != 1 || px1 <= px0 ||
        py1 <= py0 || std::fabs((px1 - px0) - float(tex.width)) > kAlignTolerance ||
        std::fabs((py1 - py0) - float(tex.height)) > kAlignTolerance ||
        std::fabs(px0 - std::round(px0)) > kAlignTolerance ||
        std::fabs(py0 - std::round(py0)) > kAlignTolerance)
        return false;
    uint8_t alut[256];
    for (int i = 0; i < 256; ++i) {
        float v = float(i) / 255.0f;
        if (program != ShaderProgram::Copy)
            v = std::pow(v, pconst[1]) * pconst[0];
        alut[i] = uint8_t(std::lround(Clamp01(v) * 255.0f));
    }
    const int32_t x0 = int32_t(std::round(px0));
    const int32_t y0 = int32_t(std::round(py0));
    const uint8_t *pbTex = ptex->PbData();
    for (int32_t y = yFirst; y < yEnd; ++y) {
        const uint8_t *pbSrc = pbTex + size_t(y - y0) * ptex->RowPitch();
        uint8_t *pbDst = rt.PbData() + (size_t(st.rtv.slice) * rt.Desc().height + size_t(y)) * rt.RowPitch();
        for (int32_t x = xFirst; x < xEnd; ++x) {
            const uint8_t *ps = pbSrc + size_t(x - x0) * 4;
            uint8_t *pd = pbDst + size_t(x) * 4;
            pd[0] = alut[ps[0]];
            pd[1] = alut[ps[1]];
            pd[2] = alut[ps[2]];
            pd[3] = program == ShaderProgram::Copy ? ps[3] : 255;
        }
    }
    return true;
}

void CCommandQueue::ReplayDraw(const SReplayState &st, uint32_t cVertex)
{
    CDevice &device = *m_pdevice;
    constexpr uint32_t kcVertexQuad = 4;
    constexpr uint32_t kcbVertex = 4 * sizeof(float);
    constexpr uint64_t kcbConstants = 4 * sizeof(float);
    if (!st.ppipeline || !st.proot || cVertex != kcVertexQuad || st.strideVb != kcbVertex ||
        st.cbVb < kcVertexQuad * kcbVertex) {
        device.NoteMisuse("draw without a pipeline, a root signature or a four-vertex strip");
        return;
    }
    if (!FRenderTargetUsable(st.rtv))
        return;
    CResource &rt = *st.rtv.presource;
    if (rt.Desc().format != st.ppipeline->RtvFormat()) {
        device.NoteMisuse("draw into a render target of another format than the pipeline's");
        return;
    }
    const uint8_t *pbVertex = nullptr;
    const uint8_t *pbConst = nullptr;
    if (!device.PResourceAt(st.vbAddress, kcVertexQuad * kcbVertex, &pbVertex) ||
        !device.PResourceAt(st.cbvAddress, kcbConstants, &pbConst)) {
        device.NoteMisuse("draw whose vertices or constants are outside every buffer");
        return;
    }
    const ShaderProgram program = st.ppipeline->Program();
    CResource *ptex = nullptr;
    if (program == ShaderProgram::Copy || program == ShaderProgram::GammaSdr ||
        program == ShaderProgram::GammaHdr) {
        CDescriptorHeap *pheap = nullptr;
        const SDescriptor *pdesc = device.PDescriptor(st.tableHandle, true, &pheap);
        if (!pdesc || pheap != st.pheap || pdesc->kind != SDescriptor::Srv || !pdesc->presource ||
            pdesc->presource->RefCount() == 0) {
            device.NoteMisuse("sampling through a table that holds no live texture view of the bound heap");
            return;
        }
        ptex = pdesc->presource;
        if (!(ptex->m_state & kStatePixelShaderResource)) {
            device.NoteMisuse("sampling a texture not in the pixel-shader-resource state");
            return;
        }
    }
    float av[4][4];
    std::memcpy(av, pbVertex, sizeof(av));
    float aconst[4];
    std::memcpy(aconst, pbConst, sizeof(aconst));
    // The strip's first and last vertices are opposite corners of the quad.
    const float px0 = st.viewport.x + (av[0][0] + 1) * 0.5f * st.viewport.width;
    const float px1 = st.viewport.x + (av[3][0] + 1) * 0.5f * st.viewport.width;
    const float py0 = st.viewport.y + (1 - av[0][1]) * 0.5f * st.viewport.height;
    const float py1 = st.viewport.y + (1 - av[3][1]) * 0.5f * st.viewport.height;
    const float xLo = std::min(px0, px1), xHi = std::max(px0, px1);
    const float yLo = std::min(py0, py1), yHi = std::max(py0, py1);
    if (xHi <= xLo || yHi <= yLo)
        return;
    const int32_t xFirst = std::max({int32_t(std::ceil(xLo - 0.5f)), st.scissor.left, 0});
    const int32_t xEnd =
        std::min({int32_t(std::ceil(xHi - 0.5f)), st.scissor.right, int32_t(rt.Desc().width)});
    const int32_t yFirst = std::max({int32_t(std::ceil(yLo - 0.5f)), st.scissor.top, 0});
    const int32_t yEnd =
        std::min({int32_t(std::ceil(yHi - 0.5f)), st.scissor.bottom, int32_t(rt.Desc().height)});
    const uint32_t cbPixel = CbPixel(rt.Desc().format);
    uint8_t *pbTex = ptex ? ptex->PbData() : nullptr;
    if (FDrawTexelAligned(st, program, ptex, aconst, av, px0, py0, px1, py1, xFirst, xEnd, yFirst, yEnd))
        return;
    for (int32_t y = yFirst; y < yEnd; ++y) {
        const float v = av[0][3] + (float(y) + 0.5f - py0) / (py1 - py0) * (av[3][3] - av[0][3]);
        uint8_t *pbRow = rt.PbData() + (size_t(st.rtv.slice) * rt.Desc().height + size_t(y)) * rt.RowPitch();
        for (int32_t x = xFirst; x < xEnd; ++x) {
            const float u = av[0][2] + (float(x) + 0.5f - px0) / (px1 - px0) * (av[3][2] - av[0][2]);
            float src[4];
            Shade(program, aconst, ptex, pbTex, u, v, src);
            uint8_t *pbPixel = pbRow + size_t(x) * cbPixel;
            if (st.ppipeline->FBlend()) {
                float dst[4];
                LoadPixel(rt.Desc().format, pbPixel, dst);
                for (int i = 0; i < 3; ++i)
                    src[i] = src[i] * src[3] + dst[i] * (1 - src[3]);
                src[3] = dst[3];
            }
            StorePixel(rt.Desc().format, pbPixel, src);
        }
    }
}

} // namespace d3d12
