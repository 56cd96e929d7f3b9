#include "extern/qvapp/Src/qvd3d12driver.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvquadshaders.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/standin/dxgi/dxgi.h"
#include "extern/standin/modules/modules.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

constexpr char kszD3D12Runtime[] = "d3d12.dll";
constexpr uint64_t kcbUploadBuffer = 0x80000; // 512 KiB per swap-chain buffer
constexpr uint64_t kcbQuadVertices = 64;
constexpr uint64_t kcbQuadConstants = 16;
constexpr uint64_t kVertexAlign = 16;
constexpr uint64_t kConstantAlign = 256;
constexpr uint32_t kRootSignatureFlags = 0x1D;
constexpr uint32_t kSamplerFilterLinearMipPoint = 0x15;
constexpr uint32_t kAddressClamp = 3;
constexpr uint64_t kcbMiB = 1 << 20;

using PfnSerialize = d3d12::HRESULT (*)(const d3d12::SRootSignatureDesc *, uint32_t, d3d12::CBlob **,
                                        d3d12::CBlob **);
using PfnCreateDevice = d3d12::HRESULT (*)(d3d12::CAdapter *, uint32_t, d3d12::Iid, void **);

const SQvGraphicsConfig *PConfig()
{
    IQvApp *papp = GetApp();
    return papp ? papp->PGraphicsConfig() : nullptr;
}

void LogVideoMemory(d3d12::CAdapter *padapter, uint64_t *pcbAvailVideo, uint64_t *pcbAvailSystem)
{
    static constexpr const char *kaszBudget[2] = {"VMEM Budget: %u MB", "SMEM Budget: %u MB"};
    static constexpr const char *kaszAvailable[2] = {"VMEM Available: %u MB", "SMEM Available: %u MB"};
    uint64_t *apcb[2] = {pcbAvailVideo, pcbAvailSystem};
    for (int group = 0; group < (pcbAvailSystem ? 2 : 1); ++group) {
        d3d12::SVideoMemoryInfo info{};
        if (!padapter || padapter->QueryVideoMemoryInfo(0, group, &info) != d3d12::kOk)
            continue;
        const uint64_t cbAvail = info.currentUsage < info.budget ? info.budget - info.currentUsage : 0;
        LogChannel("Render", kaszBudget[group], uint32_t(info.budget / kcbMiB));
        LogChannel("Render", kaszAvailable[group], uint32_t(cbAvail / kcbMiB));
        if (apcb[group])
            *apcb[group] = cbAvail;
    }
}

} // namespace

void QvDescriptorHeap::Create(d3d12::CDevice *pdevice, uint32_t node, uint32_t cDescriptor,
                              d3d12::DescriptorHeapType type, bool fShaderVisible)
{
    *this = QvDescriptorHeap{};
    d3d12::CDescriptorHeap *pheap = nullptr;
    if (pdevice->CreateDescriptorHeap(type, cDescriptor, fShaderVisible, 1u << node, &pheap) != d3d12::kOk) {
        LogChannel("D3D", "Failed to create descriptor heap of type %i with size %i", int(type),
                   int(cDescriptor));
        return;
    }
    Attach(pdevice, pheap, 0, cDescriptor);
    pheap->Release();
}

void QvDescriptorHeap::Attach(d3d12::CDevice *pdevice, d3d12::CDescriptorHeap *pheap, uint32_t first,
                              uint32_t cDescriptor)
{
    pheap->AddRef();
    if (heap)
        heap->Release();
    heap = pheap;
    increment = pdevice->GetDescriptorHandleIncrementSize(pheap->Type());
    cpuStart = pheap->CpuStart() + uint64_t(first) * increment;
    gpuStart = pheap->FShaderVisible() ? pheap->GpuStart() + uint64_t(first) * increment : 0;
    count = cDescriptor;
}

void QvDescriptorHeap::Release()
{
    if (heap)
        heap->Release();
    heap = nullptr;
}

void QvUploadBuffer::Create(d3d12::CDevice *pdevice, uint64_t cb, uint32_t node)
{
    size = cb;
    d3d12::SResourceDesc desc;
    desc.heap = d3d12::HeapType::Upload;
    desc.cb = cb;
    desc.initialState = d3d12::kStateGenericRead;
    desc.nodeMask = 1u << node;
    if (pdevice->CreateCommittedResource(desc, &resource) != d3d12::kOk) {
        LogChannel("D3D", "WARNING: \"%s\"", "");
        resource = nullptr;
        return;
    }
    void *pv = nullptr;
    resource->Map(&pv);
    mapped = static_cast<uint8_t *>(pv);
}

uint64_t QvUploadBuffer::Alloc(uint64_t bytes, uint64_t alignment)
{
    const uint64_t off = (offset + alignment - 1) & ~(alignment - 1);
    if (!resource || off > size || bytes > size - off)
        return kUploadAllocFailed;
    offset = off + bytes;
    return off;
}

void QvUploadBuffer::Release()
{
    if (resource) {
        resource->Unmap();
        resource->Release();
    }
    Clear();
}

uint32_t QuadPipelineIndex(bool fCopy, bool fGamma, bool fHdr, bool fOutline, float alpha)
{
    const uint32_t index = fCopy ? (fGamma ? (fHdr ? 0 : 1) : 2) : (fOutline ? 3 : 4);
    return alpha != 1.0f ? index + kPipelineBlendOffset : index;
}

QvD3D12Driver::~QvD3D12Driver()
{
    ReleaseDevice();
    if (module)
        modules::Free(static_cast<modules::HModule>(module));
    module = pfnCreateDevice = pfnSerializeRootSignature = nullptr;
}

bool QvD3D12Driver::Init(bool fDebug)
{
    debug = fDebug;
    IQvApp *papp = GetApp();
    void *pmodSl = papp ? papp->PStreamlineModule() : nullptr;
    modules::HModule hmod = static_cast<modules::HModule>(pmodSl);
    if (!hmod) {
        // By its full path in the system folder, never through a search.
        hmod = modules::Load(modules::SystemFolder() + kszD3D12Runtime);
        module = hmod;
    }
    if (!hmod) {
        LogChannel("Render", "Failed to load d3d12.dll");
        return false;
    }
    pfnCreateDevice = reinterpret_cast<void *>(modules::GetProc(hmod, "D3D12CreateDevice"));
    pfnSerializeRootSignature =
        reinterpret_cast<void *>(modules::GetProc(hmod, "D3D12SerializeRootSignature"));
    if (!pfnCreateDevice || !pfnSerializeRootSignature) {
        LogChannel("SwapChain", "Failed to obtain D3D12 function addresses");
        return false;
    }
    return true;
}

void QvD3D12Driver::ReleaseDevice()
{
    ReleaseBackBufferTargets();
    for (QvD3D12Node &node : nodes) {
        if (node.queue)
            node.queue->Release();
        node.queue = nullptr;
    }
    nodes.clear();
    if (rootSignature)
        rootSignature->Release();
    rootSignature = nullptr;
    if (device)
        device->Release(); // the vendor libraries are absent: no vendor destruction path
    device = nullptr;
    nodeCount = 0;
}

int32_t QvD3D12Driver::MaxFeatureLevel(int32_t *plevel)
{
    *plevel = int32_t(kFeatureLevel11_0);
    return d3d12::kOk;
}

bool QvD3D12Driver::CreateDevice(uint32_t adapter, int32_t *, int32_t *, bool *pfWideImageCapable,
                                 bool fExperimental)
{
    d3d12::CAdapter *padapter = PAdapterOfMonitor(adapter);
    if (!fExperimental)
        LogChannel("Render", "Disabled D3D12 experimentals");
    else if (!modules::GetProc(static_cast<modules::HModule>(module), "D3D12EnableExperimentalFeatures"))
        LogChannel("Render", "Could not get D3D12EnableExperimentalFeatures");
    void *pvDevice = nullptr;
    const auto pfn = reinterpret_cast<PfnCreateDevice>(pfnCreateDevice);
    if (!pfn || pfn(padapter, kFeatureLevel11_0, d3d12::Iid::Device, &pvDevice) != d3d12::kOk) {
        LogChannel("SwapChain", "Failed to create D3D12Device.");
        ReleaseDevice();
        return false;
    }
    device = static_cast<d3d12::CDevice *>(pvDevice);
    LogVideoMemory(device->PAdapter(), nullptr, nullptr);
    nodeCount = 1;
    LogChannel("Render", "GPU node count: %d", int(nodeCount));
    nodes.resize(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i) {
        const d3d12::HRESULT hr = device->CreateCommandQueue(1u << i, &nodes[i].queue);
        if (hr != d3d12::kOk) {
            nodes[i].queue = nullptr;
            ReportD3DFailure("CreateCommandQueue", hr);
            ReleaseDevice();
            return false;
        }
    }
    d3d12::SRootSignatureDesc desc;
    desc.flags = kRootSignatureFlags;
    desc.params = {{d3d12::kRootParamCbv, 0, 0, d3d12::kVisibilityPixel},
                   {d3d12::kRootParamTable, 0, 1, d3d12::kVisibilityPixel}};
    desc.samplers = {{kSamplerFilterLinearMipPoint, kAddressClamp, kAddressClamp, kAddressClamp, 0,
                      d3d12::kVisibilityPixel}};
    d3d12::CBlob *pblob = nullptr;
    const auto pfnSerialize = reinterpret_cast<PfnSerialize>(pfnSerializeRootSignature);
    const bool fSerialized = pfnSerialize(&desc, 1, &pblob, nullptr) == d3d12::kOk;
    if (!fSerialized || device->CreateRootSignature((1u << nodeCount) - 1, pblob->PvBuffer(),
                                                    pblob->CbBuffer(), &rootSignature) != d3d12::kOk) {
        if (pblob)
            pblob->Release();
        rootSignature = nullptr;
        LogChannel("SwapChain", "Failed to create root signature.");
        ReleaseDevice();
        return false;
    }
    pblob->Release();
    // The engine answers no for the wide game image.
    *pfWideImageCapable = false;
    return true;
}

bool QvD3D12Driver::CreateBackBufferTargets(dxgi::CSwapChain *pswap, const QvSurfaceRect &size,
                                            const SQvGraphicsConfig &config)
{
    if (!device || !pswap)
        return false;
    ReleaseBackBufferTargets();
    pswap->AddRef();
    swapChain = pswap;
    dxgi::SSwapChainDesc desc;
    pswap->GetDesc(&desc);
    IQvDXGI *pdxgi = GetDXGI();
    backBufferCount = pdxgi ? pdxgi->BufferCount() : desc.cBuffer;
    if (backBufferCount != desc.cBuffer)
        backBufferCount = desc.cBuffer;
    m_stereoMode = config.StereoMode;
    m_fStereo = config.StereoMode != 0;
    m_fHdr = config.HDR;
    const uint32_t cView = m_fStereo ? 2 : 1;
    for (uint32_t j = 0; j < nodeCount; ++j) {
        QvD3D12Node &node = nodes[j];
        node.srvHeap = std::make_unique<QvDescriptorHeap>();
        node.srvHeap->Create(device, j, cView, d3d12::DescriptorHeapType::CbvSrvUav, false);
        node.rtvHeap = std::make_unique<QvDescriptorHeap>();
        node.rtvHeap->Create(device, j, cView * backBufferCount, d3d12::DescriptorHeapType::Rtv, false);
    }
    backBuffers.assign(backBufferCount, nullptr);
    for (uint32_t k = 0; k < backBufferCount; ++k)
        if (pswap->GetBuffer(k, &backBuffers[k]) != d3d12::kOk)
            return false;
    const uint32_t rtvFormat = config.HDR ? backBuffers[0]->Desc().format : d3d12::kFormatR8G8B8A8;
    const uint32_t gameFormat = config.HDR ? d3d12::kFormatR10G10B10A2 : d3d12::kFormatR8G8B8A8;
    bool fAllMade = true;
    for (uint32_t j = 0; j < nodeCount; ++j) {
        QvD3D12Node &node = nodes[j];
        for (uint32_t k = 0; k < backBufferCount; ++k) {
            device->CreateRenderTargetView(backBuffers[k], 0, node.rtvHeap->CpuHandle(k));
            if (config.StereoMode == kStereoVendor)
                device->CreateRenderTargetView(backBuffers[k], 1,
                                               node.rtvHeap->CpuHandle(k + backBufferCount));
        }
        d3d12::SResourceDesc image;
        image.width = std::max(size.width, 1u);
        image.height = std::max(size.height, 1u);
        image.format = gameFormat;
        image.initialState = d3d12::kStateRenderTarget;
        image.nodeMask = 1u << j;
        if (device->CreateCommittedResource(image, &node.gameImage) != d3d12::kOk) {
            node.gameImage = nullptr;
            fAllMade = false;
            continue;
        }
        if (m_fStereo && device->CreateCommittedResource(image, &node.secondImage) != d3d12::kOk) {
            node.secondImage = nullptr;
            fAllMade = false;
        }
        device->CreateShaderResourceView(node.gameImage, node.srvHeap->CpuHandle(0));
        if (node.secondImage)
            device->CreateShaderResourceView(node.secondImage, node.srvHeap->CpuHandle(1));
        if (node.visibleHeap)
            device->CopyDescriptorsSimple(node.secondImage ? 2 : 1, node.visibleHeap->cpuStart,
                                          node.srvHeap->cpuStart, d3d12::DescriptorHeapType::CbvSrvUav);
    }
    return fAllMade && CreatePipelines(rtvFormat);
}

bool QvD3D12Driver::CreatePipelines(uint32_t rtvFormat)
{
    for (uint32_t j = 0; j < nodeCount; ++j) {
        QvD3D12Node &node = nodes[j];
        node.uploadRing.resize(backBufferCount);
        for (QvUploadBuffer &upload : node.uploadRing)
            upload.Create(device, kcbUploadBuffer, j);
        node.ringIndex = 0;
    }
    const QvShaderBlob aps[kPipelineBlendOffset] = {GammaHdrShader(), GammaSdrShader(), CopyShader(),
                                                    ColorOutlineShader(), FlatColorShader()};
    const QvShaderBlob vs = QuadVertexShader();
    for (uint32_t i = 0; i < kcPipeline; ++i) {
        d3d12::SGraphicsPipelineDesc desc;
        desc.prootSignature = rootSignature;
        desc.vs = {vs.pb, vs.cb};
        desc.ps = {aps[i % kPipelineBlendOffset].pb, aps[i % kPipelineBlendOffset].cb};
        desc.fBlend = i >= kPipelineBlendOffset;
        desc.rtvFormat = rtvFormat;
        desc.nodeMask = (1u << nodeCount) - 1;
        // Pipeline creation is not checked: a missing pipeline leaves its quads undrawn.
        if (device->CreateGraphicsPipelineState(desc, &m_apipeline[i]) != d3d12::kOk)
            m_apipeline[i] = nullptr;
    }
    return true;
}

void QvD3D12Driver::ReleaseBackBufferTargets()
{
    for (QvD3D12Node &node : nodes)
        for (QvUploadBuffer &upload : node.uploadRing)
            upload.Release();
    for (d3d12::CPipelineState *&ppipeline : m_apipeline) {
        if (ppipeline)
            ppipeline->Release();
        ppipeline = nullptr;
    }
    for (d3d12::CResource *pbuffer : backBuffers)
        if (pbuffer)
            pbuffer->Release();
    backBuffers.clear();
    for (QvD3D12Node &node : nodes) {
        node.uploadRing.clear();
        if (node.gameImage)
            node.gameImage->Release();
        if (node.secondImage)
            node.secondImage->Release();
        node.gameImage = node.secondImage = nullptr;
        for (std::unique_ptr<QvDescriptorHeap> *pp : {&node.rtvHeap, &node.srvHeap, &node.visibleHeap}) {
            if (*pp)
                (*pp)->Release();
            pp->reset();
        }
    }
    if (readback)
        readback->Release();
    readback = nullptr;
    if (swapChain)
        swapChain->Release();
    swapChain = nullptr;
}

void QvD3D12Driver::SetGamma(bool fEnabled, float scale, float exponent)
{
    if (fEnabled != gammaEnabled)
        LogChannel("SwapChain", fEnabled ? "Gamma correction is enabled." : "Gamma correction is disabled.");
    gammaEnabled = fEnabled;
    const float aOn[4] = {scale, exponent, 0, 0};
    const float aOff[4] = {1, 1, 0, 0};
    std::memcpy(gammaConstants, fEnabled ? aOn : aOff, sizeof(gammaConstants));
}

bool QvD3D12Driver::WaitForIdle()
{
    if (!device)
        return false;
    d3d12::CFence *pfence = nullptr;
    if (device->CreateFence(0, &pfence) != d3d12::kOk)
        return false;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        nodes[i].queue->Signal(pfence, i + 1);
        pfence->WaitForValue(i + 1);
    }
    pfence->Release();
    return true;
}

void QvD3D12Driver::SetShaderVisibleHeap(d3d12::CDescriptorHeap *pheap, uint32_t first, uint32_t count,
                                         uint32_t n)
{
    if (n >= nodes.size() || !pheap)
        return;
    QvD3D12Node &node = nodes[n];
    if (!node.visibleHeap)
        node.visibleHeap = std::make_unique<QvDescriptorHeap>();
    node.visibleHeap->Attach(device, pheap, first, count);
    if (node.srvHeap && node.srvHeap->heap)
        device->CopyDescriptorsSimple(node.secondImage ? 2 : 1, node.visibleHeap->cpuStart,
                                      node.srvHeap->cpuStart, d3d12::DescriptorHeapType::CbvSrvUav);
}

void QvD3D12Driver::BeginBackBuffer(bool fFlag)
{
    IQvDXGI *pdxgi = GetDXGI();
    if (!swapChain || !commandList || nodeIndex >= nodes.size() || backBuffers.empty() ||
        (nodeCount != 1 && !(pdxgi && pdxgi->FPresentTest()))) {
        backBufferAcquired = false;
        return;
    }
    QvD3D12Node &node = nodes[nodeIndex];
    backBufferAcquired = true;
    backBufferIndex = swapChain->GetCurrentBackBufferIndex();
    if (node.visibleHeap)
        commandList->SetDescriptorHeap(node.visibleHeap->heap);
    commandList->SetGraphicsRootSignature(rootSignature);
    if (!fFlag) {
        commandList->ResourceBarrier(backBuffers[backBufferIndex], d3d12::kStatePresent,
                                     d3d12::kStateRenderTarget);
        commandList->OMSetRenderTarget(node.rtvHeap->CpuHandle(backBufferIndex));
    }
    if (!node.uploadRing.empty())
        node.uploadRing[node.ringIndex].Reset();
}

void QvD3D12Driver::EndBackBuffer(bool fFlag)
{
    if (!backBufferAcquired)
        return;
    if (!fFlag)
        commandList->ResourceBarrier(backBuffers[backBufferIndex], d3d12::kStateRenderTarget,
                                     d3d12::kStatePresent);
    QvD3D12Node &node = nodes[nodeIndex];
    node.ringIndex = backBufferCount ? (node.ringIndex + 1) % backBufferCount : 0;
}

void QvD3D12Driver::DrawQuad(float left, float top, float width, float height, const float color[4],
                             bool fCopyGameImage, bool fOutline, bool)
{
    if (!backBufferAcquired || !commandList || nodeIndex >= nodes.size())
        return;
    QvD3D12Node &node = nodes[nodeIndex];
    IQvSwapChain *pswap = GetSwapChain();
    const QvSurfaceRect *pbb = pswap ? pswap->PBackBufferSize() : nullptr;
    // A zero-sized back buffer would reach a division: nothing to draw into.
    if (!pbb || !pbb->width || !pbb->height || node.uploadRing.empty())
        return;
    const float W = float(pbb->width);
    const float H = float(pbb->height);
    if (m_stereoMode == 2)
        commandList->OMSetRenderTarget(
            node.rtvHeap->CpuHandle(backBufferIndex + (useSecondImage ? backBufferCount : 0)));
    const uint32_t iPipeline = QuadPipelineIndex(fCopyGameImage, gammaEnabled, m_fHdr, fOutline, color[3]);
    if (!m_apipeline[iPipeline])
        return;
    QvUploadBuffer &upload = node.uploadRing[node.ringIndex];
    const uint64_t offVertices = upload.Alloc(kcbQuadVertices, kVertexAlign);
    const uint64_t offConstants = offVertices == kUploadAllocFailed
                                      ? kUploadAllocFailed
                                      : upload.Alloc(kcbQuadConstants, kConstantAlign);
    if (offConstants == kUploadAllocFailed) {
        if (!m_fUploadOverrunLogged)
            LogChannel("SwapChain", "Upload buffer full: quads past %u bytes are skipped this frame.",
                       uint32_t(upload.size));
        m_fUploadOverrunLogged = true;
        return;
    }
    commandList->SetPipelineState(m_apipeline[iPipeline]);
    commandList->RSSetViewport({0, 0, W, H, 0, 1});
    commandList->RSSetScissorRect({0, 0, int32_t(pbb->width), int32_t(pbb->height)});
    const float x0 = 2 * left / W - 1;
    const float x1 = 2 * (left + width) / W - 1;
    const float y0 = 1 - 2 * top / H;
    const float y1 = 1 - 2 * (top + height) / H;
    const float av[16] = {x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1};
    std::memcpy(upload.mapped + offVertices, av, sizeof(av));
    commandList->IASetVertexBuffer(upload.GpuAddress(offVertices), uint32_t(kcbQuadVertices), 16);
    if (fCopyGameImage) {
        const bool fSecond = useSecondImage && m_fStereo;
        if (node.visibleHeap)
            commandList->SetGraphicsRootDescriptorTable(1, node.visibleHeap->GpuHandle(fSecond ? 1 : 0));
        if (gammaEnabled)
            std::memcpy(upload.mapped + offConstants, gammaConstants, kcbQuadConstants);
    } else {
        std::memcpy(upload.mapped + offConstants, color, kcbQuadConstants);
    }
    commandList->SetGraphicsRootConstantBufferView(0, upload.GpuAddress(offConstants));
    commandList->DrawInstanced(4, 1);
}

void QvD3D12Driver::CopyToSecondImage(uint32_t n)
{
    if (n >= nodes.size() || !nodes[n].secondImage || !commandList)
        return;
    QvD3D12Node &node = nodes[n];
    commandList->ResourceBarrier(node.secondImage, d3d12::kStateRenderTarget, d3d12::kStateCopyDest);
    commandList->ResourceBarrier(node.gameImage, d3d12::kStateRenderTarget, d3d12::kStateCopySource);
    commandList->CopyResource(node.secondImage, node.gameImage);
    commandList->ResourceBarrier(node.secondImage, d3d12::kStateCopyDest, d3d12::kStateRenderTarget);
    commandList->ResourceBarrier(node.gameImage, d3d12::kStateCopySource, d3d12::kStateRenderTarget);
}

void QvD3D12Driver::CopyGameImageToReadback()
{
    if (nodes.empty() || !nodes[0].gameImage || !commandList)
        return;
    d3d12::CResource *pimage = nodes[0].gameImage;
    d3d12::SFootprint footprint;
    uint64_t cbTotal = 0;
    device->GetCopyableFootprint(pimage, &footprint, &cbTotal);
    if (readback)
        readback->Release();
    readback = nullptr;
    d3d12::SResourceDesc desc;
    desc.heap = d3d12::HeapType::Readback;
    desc.cb = cbTotal;
    desc.initialState = d3d12::kStateCopyDest;
    if (device->CreateCommittedResource(desc, &readback) != d3d12::kOk) {
        readback = nullptr;
        return;
    }
    // The frame hands the game image over in the pixel-shader-resource state.
    commandList->ResourceBarrier(pimage, d3d12::kStatePixelShaderResource, d3d12::kStateCopySource);
    commandList->CopyTextureToBuffer(readback, footprint, pimage);
    commandList->ResourceBarrier(pimage, d3d12::kStateCopySource, d3d12::kStatePixelShaderResource);
}

bool QvD3D12Driver::ReadBackCapture(const ScreenshotCallback &callback)
{
    if (!readback || nodes.empty() || !nodes[0].gameImage)
        return false;
    d3d12::SFootprint footprint;
    uint64_t cbTotal = 0;
    device->GetCopyableFootprint(nodes[0].gameImage, &footprint, &cbTotal);
    void *pv = nullptr;
    if (readback->Map(&pv) != d3d12::kOk)
        return false;
    callback({pv, footprint.format, footprint.width, footprint.height, footprint.rowPitch});
    readback->Unmap();
    readback->Release();
    readback = nullptr;
    return true;
}

void QvD3D12Driver::LogMemoryStats()
{
    uint64_t cbAvailVideo = 0;
    uint64_t cbAvailSystem = 0;
    for (uint32_t i = 0; i < std::max(nodeCount, 1u); ++i) {
        LogChannel("Render", "Node %u memory stats", i);
        const SQvGraphicsConfig *pconfig = PConfig();
        d3d12::CAdapter *padapter = PAdapterOfMonitor(pconfig ? pconfig->Monitor : 0);
        if (!padapter)
            continue;
        LogVideoMemory(padapter, &cbAvailVideo, &cbAvailSystem);
    }
    constexpr uint64_t kcbAvailableMin = 64 * kcbMiB;
    if (cbAvailVideo + cbAvailSystem < kcbAvailableMin)
        OnOutOfVideoMemory();
}

} // namespace qv
