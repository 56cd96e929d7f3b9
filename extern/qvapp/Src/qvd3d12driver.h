#pragma once

#include "extern/qvapp/Src/qvd3d.h"
#include "extern/standin/d3d12/d3d12.h"

#include <memory>
#include <vector>

// The Direct3D 12 driver of the Direct3D service and its two helper records. Private to the
// platform layer (the FidelityFX service uses the helpers too). All operations run on the main
// thread or the internal render thread, one at a time; the driver holds no lock.
namespace qv {

// A range of a descriptor heap.
struct QvDescriptorHeap
{
    uint32_t count = 0;
    d3d12::CDescriptorHeap *heap = nullptr; // one reference
    uint64_t cpuStart = 0;
    uint64_t gpuStart = 0; // 0 when the heap is not shader-visible
    uint32_t increment = 0;

    void Create(d3d12::CDevice *pdevice, uint32_t node, uint32_t count, d3d12::DescriptorHeapType type,
                bool fShaderVisible);
    void Attach(d3d12::CDevice *pdevice, d3d12::CDescriptorHeap *pheap, uint32_t first, uint32_t count);
    uint64_t CpuHandle(uint32_t i) const { return cpuStart + uint64_t(i) * increment; }
    uint64_t GpuHandle(uint32_t i) const { return gpuStart + uint64_t(i) * increment; }
    void Release();
};

// A mapped upload buffer handed out front to back each frame.
struct QvUploadBuffer
{
    d3d12::CResource *resource = nullptr;
    uint64_t offset = 0; // bytes used
    uint64_t size = 0;
    uint8_t *mapped = nullptr;

    void Create(d3d12::CDevice *pdevice, uint64_t size, uint32_t node);
    // The offset of a block of bytes at the alignment (a power of two); UINT64_MAX when the
    // block would run past the buffer, which then hands out nothing.
    uint64_t Alloc(uint64_t bytes, uint64_t alignment);
    uint64_t GpuAddress(uint64_t off) const { return resource->GpuVirtualAddress() + off; }
    void Reset() { offset = 0; }
    void Clear() { *this = QvUploadBuffer{}; }
    void Release();
};
constexpr uint64_t kUploadAllocFailed = ~0ull;

struct QvD3D12Node
{
    d3d12::CCommandQueue *queue = nullptr;
    std::unique_ptr<QvDescriptorHeap> rtvHeap;
    std::unique_ptr<QvDescriptorHeap> srvHeap;
    std::unique_ptr<QvDescriptorHeap> visibleHeap;
    d3d12::CResource *secondImage = nullptr;
    d3d12::CResource *gameImage = nullptr;
    uint32_t ringIndex = 0;
    std::vector<QvUploadBuffer> uploadRing;
};

// Pipeline table: 0 gamma HDR, 1 gamma SDR, 2 copy, 3 outline, 4 flat colour; + 5 with blending.
constexpr uint32_t kcPipeline = 10;
constexpr uint32_t kPipelineBlendOffset = 5;
uint32_t QuadPipelineIndex(bool fCopy, bool fGamma, bool fHdr, bool fOutline, float alpha);

class QvD3D12Driver final : public IQvD3DDriver
{
public:
    ~QvD3D12Driver() override;
    bool Init(bool fDebug) override;
    void ReleaseDevice() override;
    bool FIsDebug() override { return debug; }
    bool CreateDevice(uint32_t adapter, int32_t *papiKind, int32_t *pfeatureLevel, bool *pfWideImageCapable,
                      bool fExperimental) override;
    int32_t MaxFeatureLevel(int32_t *plevel) override;
    bool CheckRequirements(uint32_t adapter) override;
    bool CreateBackBufferTargets(dxgi::CSwapChain *pswap, const QvSurfaceRect &size,
                                 const SQvGraphicsConfig &config) override;
    void ReleaseBackBufferTargets() override;
    void SetGamma(bool fEnabled, float scale, float exponent) override;
    bool WaitForIdle() override;
    void DrawQuad(float left, float top, float width, float height, const float color[4], bool fCopyGameImage,
                  bool fOutline, bool fFlag) override;
    void SetViewportTop(float) override {}
    void SetSecondImage(bool fOn) override { useSecondImage = fOn; }
    void CopyToSecondImage(uint32_t node) override;
    bool FIsD3D12() override { return true; }
    uint32_t NodeCount() override { return nodeCount; }
    void CopyGameImageToReadback() override;
    bool ReadBackCapture(const ScreenshotCallback &callback) override;
    void OnOutOfVideoMemory();

    // What the Direct3D service reaches through to.
    void SetShaderVisibleHeap(d3d12::CDescriptorHeap *pheap, uint32_t first, uint32_t count, uint32_t node);
    void BeginBackBuffer(bool fFlag);
    void EndBackBuffer(bool fFlag);
    bool FGammaEnabled() const { return gammaEnabled; }

    std::vector<QvD3D12Node> nodes;
    d3d12::CDevice *device = nullptr;
    d3d12::CRootSignature *rootSignature = nullptr;
    d3d12::CGraphicsCommandList *commandList = nullptr;
    uint32_t nodeIndex = 0;
    std::vector<d3d12::CResource *> backBuffers;
    uint32_t backBufferIndex = 0;
    uint32_t backBufferCount = 0;
    bool useSecondImage = false;
    uint64_t frameValue = 0;
    uint64_t spareValue = 0;
    uint32_t nodeCount = 0;
    void *module = nullptr;
    void *pfnCreateDevice = nullptr;
    void *pfnSerializeRootSignature = nullptr;
    dxgi::CSwapChain *swapChain = nullptr;
    bool backBufferAcquired = true;
    bool debug = false;
    bool gammaEnabled = false;
    float gammaConstants[4] = {1, 1, 0, 0};
    d3d12::CResource *readback = nullptr;

    // The memory figures of every node; out of video memory below 64 MB available.
    void LogMemoryStats();

private:
    bool CreatePipelines(uint32_t rtvFormat);
    d3d12::CPipelineState *m_apipeline[kcPipeline] = {};
    bool m_fUploadOverrunLogged = false;
    bool m_fStereo = false;
    bool m_fHdr = false;
    uint32_t m_stereoMode = 0;
};

} // namespace qv
