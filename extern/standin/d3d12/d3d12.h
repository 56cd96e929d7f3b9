#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Stand-in for the Direct3D 12 runtime and the adapter side of DXGI on a headless host: a list
// of adapters (one by default), device creation for an adapter, and devices that create command
// queues, fences, committed resources with real memory behind them, descriptor heaps, root
// signatures, pipeline states and command lists. The GPU is the CPU: a command list records its
// commands and the queue replays them when it executes the list, checking every resource's state
// as it goes (barriers, render targets, copies); a draw runs the pipeline's pixel program over the
// pixels of the quad it covers. Fences complete at once, or one execution later when lagged.
// Objects are reference counted; the stand-in keeps the state a caller can observe and rejects
// misuse with an error code and a count ("state errors"). A seam lets tests remove the runtime,
// configure the adapters, make calls fail and read the leak report.
// Any thread may call; each device's lock guards its objects, one lock guards the adapter list.
namespace d3d12 {

using HRESULT = int32_t;
constexpr HRESULT kOk = 0;
constexpr HRESULT kFalse = 1; // success without an object (a capability probe)
constexpr HRESULT kErrFail = int32_t(0x80004005);
constexpr HRESULT kErrNoInterface = int32_t(0x80004002);
constexpr HRESULT kErrInvalidArg = int32_t(0x80070057);
constexpr HRESULT kErrOutOfMemory = int32_t(0x8007000E);
constexpr HRESULT kErrAccessDenied = int32_t(0x80070005);
constexpr HRESULT kErrInvalidCall = int32_t(0x887A0001);
constexpr HRESULT kErrNotFound = int32_t(0x887A0002);      // no adapter or output with that index
constexpr HRESULT kErrUnsupported = int32_t(0x887A0004);   // the adapter lacks the feature level
constexpr HRESULT kErrDeviceRemoved = int32_t(0x887A0005); // the device was removed
constexpr HRESULT kErrDeviceHung = int32_t(0x887A0006);
constexpr HRESULT kErrDeviceReset = int32_t(0x887A0007);
constexpr HRESULT kErrDriverInternal = int32_t(0x887A0020);
constexpr HRESULT kStatusOccluded = int32_t(0x087A0001); // success code: nothing was shown

constexpr uint32_t kFeatureLevel11_0 = 0xb000;
constexpr uint32_t kFeatureLevel12_0 = 0xc000;
constexpr uint32_t kFeatureLevel12_1 = 0xc100;

// Pixel formats the stand-in stores (DXGI numbering).
constexpr uint32_t kFormatUnknown = 0;
constexpr uint32_t kFormatR16G16B16A16Float = 10;
constexpr uint32_t kFormatR10G10B10A2 = 24;
constexpr uint32_t kFormatR11G11B10Float = 26;
constexpr uint32_t kFormatR8G8B8A8 = 28;
constexpr uint32_t kFormatR8G8B8A8Srgb = 29;
// Bytes per pixel of a stored format; 0 for formats the stand-in cannot hold.
uint32_t CbPixel(uint32_t format);
// One pixel of a stored format as four floats, and back (clamped to the format's range).
void LoadPixel(uint32_t format, const uint8_t *pb, float rgba[4]);
void StorePixel(uint32_t format, uint8_t *pb, const float rgba[4]);

// Resource states (bits as the runtime numbers them).
constexpr uint32_t kStatePresent = 0x0; // also "common"
constexpr uint32_t kStateRenderTarget = 0x4;
constexpr uint32_t kStateNonPixelShaderResource = 0x40;
constexpr uint32_t kStatePixelShaderResource = 0x80;
constexpr uint32_t kStateCopyDest = 0x400;
constexpr uint32_t kStateCopySource = 0x800;
constexpr uint32_t kStateGenericRead = 0xAC3;

// The interfaces a creation call may ask for.
enum class Iid
{
    Device,
    Factory,
    Other, // anything this stand-in does not implement
};

struct SAdapterDesc
{
    std::u16string description;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    uint64_t dedicatedVideoMemory = 0; // bytes
    uint64_t dedicatedSystemMemory = 0;
    uint64_t sharedSystemMemory = 0;
    uint64_t luid = 0;
    uint32_t maxFeatureLevel = kFeatureLevel12_1; // 0: no Direct3D 12 driver for this adapter
    uint32_t nodeCount = 1;
    uint32_t shaderModel = 0x66;      // highest shader model, 0x60 = 6.0
    uint32_t resourceBindingTier = 3; // 1..3
    bool fSoftware = false;
    // Device names of the display outputs wired to this adapter ("\\.\DISPLAY1"). An adapter
    // with an empty list drives every output that no other adapter names.
    std::vector<std::string> outputs;
};

// The headless GPU every default configuration has.
SAdapterDesc DefaultAdapterDesc();

struct SVideoMemoryInfo
{
    uint64_t budget; // bytes
    uint64_t currentUsage;
};

class CAdapter
{
public:
    explicit CAdapter(const SAdapterDesc &desc, int index) : m_desc(desc), m_index(index) {}
    HRESULT GetDesc1(SAdapterDesc *pdesc) const;
    // Node 0 only; segment group 0 is local (video), 1 non-local (system).
    HRESULT QueryVideoMemoryInfo(uint32_t node, int segmentGroup, SVideoMemoryInfo *pinfo) const;
    int Index() const { return m_index; }
    const SAdapterDesc &Desc() const { return m_desc; }
    // Test seam: a budget that differs from the adapter's memory size (0: back to it).
    void SetBudgets(uint64_t cbLocal, uint64_t cbNonLocal)
    {
        m_cbBudgetLocal = cbLocal;
        m_cbBudgetNonLocal = cbNonLocal;
    }

private:
    friend class CDevice;
    friend class CResource;
    SAdapterDesc m_desc;
    int m_index;
    std::atomic<uint64_t> m_cbLocalUsage{0}; // bytes of live resources of this adapter's devices
    uint64_t m_cbBudgetLocal = 0;
    uint64_t m_cbBudgetNonLocal = 0;
};

class CDevice;

// Reference counting shared by the device's children.
class CObject
{
public:
    virtual ~CObject() = default;
    uint32_t AddRef();
    // A release past zero is misuse: it is counted on the device and changes nothing.
    uint32_t Release();
    uint32_t RefCount() const { return m_cRef; }
    CDevice *PDevice() const { return m_pdevice; }
    virtual const char *PszKind() const = 0;

protected:
    explicit CObject(CDevice *pdevice) : m_pdevice(pdevice) {}
    virtual void OnFinalRelease() {}
    CDevice *m_pdevice;
    std::atomic<uint32_t> m_cRef{1};
};

enum class HeapType
{
    Default, // GPU memory; cannot be mapped
    Upload,
    Readback,
};

struct SResourceDesc
{
    HeapType heap = HeapType::Default;
    uint64_t cb = 0; // bytes of a buffer; a buffer of zero bytes is refused
    // A 2-D texture when width is not 0: one mip, one sample, rows of width * CbPixel bytes.
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = kFormatUnknown;
    uint32_t arraySize = 1;
    uint32_t initialState = kStatePresent;
    uint32_t nodeMask = 1;
};

// A texture's placement in a buffer (a copyable footprint).
struct SFootprint
{
    uint64_t offset;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t rowPitch; // bytes, a multiple of 256
};
constexpr uint32_t kcbRowPitchAlign = 256;

class CResource final : public CObject
{
public:
    // Only upload and readback resources map; a second Map without Unmap is refused.
    HRESULT Map(void **ppv);
    HRESULT Unmap();
    const SResourceDesc &Desc() const { return m_desc; }
    bool FMapped() const { return m_fMapped; }
    bool FTexture() const { return m_desc.width != 0; }
    // The address draws and views use: where the resource's memory starts.
    uint64_t GpuVirtualAddress() const { return uint64_t(uintptr_t(m_ab.data())); }
    // The state the replayed command lists left it in.
    uint32_t State() const { return m_state; }
    // Test and dump seam: the memory behind the resource (rows of RowPitch bytes for a texture).
    uint8_t *PbData() { return m_ab.data(); }
    const uint8_t *PbData() const { return m_ab.data(); }
    uint64_t CbData() const { return m_ab.size(); }
    uint32_t RowPitch() const;
    const char *PszKind() const override { return "resource"; }

private:
    friend class CDevice;
    friend class CCommandQueue;
    CResource(CDevice *pdevice, const SResourceDesc &desc);
    void OnFinalRelease() override;
    SResourceDesc m_desc;
    std::vector<uint8_t> m_ab;
    bool m_fMapped = false;
    uint32_t m_state;
};

// Completes waits on a fence (the runtime's event handle).
class CFence final : public CObject
{
public:
    uint64_t CompletedValue() const { return m_value; }
    HRESULT Signal(uint64_t value); // from the CPU
    // Blocks until the fence reaches the value; the headless GPU finishes pending work at once.
    HRESULT WaitForValue(uint64_t value);
    const char *PszKind() const override { return "fence"; }

private:
    friend class CDevice;
    friend class CCommandQueue;
    CFence(CDevice *pdevice, uint64_t initial) : CObject(pdevice), m_value(initial) {}
    std::atomic<uint64_t> m_value;
};

enum class DescriptorHeapType : uint32_t
{
    CbvSrvUav = 0,
    Sampler = 1,
    Rtv = 2,
    Dsv = 3,
};

// One descriptor: which resource a view shows. Buffer views also keep their element range, and
// an unordered-access view its counter.
struct SDescriptor
{
    enum Kind : uint8_t
    {
        None,
        Rtv,
        Srv,
        BufferSrv, // a null resource is the null buffer view
        BufferUav,
    } kind = None;
    CResource *presource = nullptr; // no reference: views do not keep resources alive
    uint32_t slice = 0;
    uint32_t format = kFormatUnknown;
    uint32_t firstElement = 0;
    uint32_t cElement = 0;
    uint32_t stride = 0; // structured views; 0 for typed and raw ones
    uint8_t fRaw = 0;
    CResource *pcounter = nullptr;
    uint32_t counterOffset = 0; // bytes
};

// The raw buffer views' format (32-bit typeless).
constexpr uint32_t kFormatR32Typeless = 39;

// How a view sees a buffer: elements first..first + count of the stride (structured, format
// unknown), of the format (typed), or of 4 bytes (raw, through the 32-bit typeless format).
struct SBufferViewDesc
{
    uint32_t format = kFormatUnknown;
    uint64_t firstElement = 0;
    uint32_t cElement = 0;
    uint32_t stride = 0;
    bool fRaw = false;
};

class CDescriptorHeap final : public CObject
{
public:
    DescriptorHeapType Type() const { return m_type; }
    uint32_t Count() const { return uint32_t(m_adesc.size()); }
    bool FShaderVisible() const { return m_fShaderVisible; }
    uint64_t CpuStart() const { return m_cpuStart; }
    uint64_t GpuStart() const { return m_fShaderVisible ? m_gpuStart : 0; }
    const char *PszKind() const override { return "descriptor heap"; }
    // Test seam: the descriptor at an index (what a shader indexing the heap would read).
    const SDescriptor &At(uint32_t i) const { return m_adesc[i]; }

private:
    friend class CDevice;
    friend class CCommandQueue;
    CDescriptorHeap(CDevice *pdevice, DescriptorHeapType type, uint32_t count, bool fShaderVisible,
                    uint64_t cpuStart, uint64_t gpuStart);
    DescriptorHeapType m_type;
    bool m_fShaderVisible;
    uint64_t m_cpuStart;
    uint64_t m_gpuStart;
    std::vector<SDescriptor> m_adesc;
};

// A serialised root signature (the runtime's blob).
class CBlob
{
public:
    explicit CBlob(std::vector<uint8_t> ab) : m_ab(std::move(ab)) {}
    const void *PvBuffer() const { return m_ab.data(); }
    size_t CbBuffer() const { return m_ab.size(); }
    void Release() { delete this; }

private:
    std::vector<uint8_t> m_ab;
};

constexpr uint32_t kRootParamCbv = 2;
constexpr uint32_t kRootParamTable = 0;
constexpr uint32_t kVisibilityPixel = 5;

struct SRootParameter
{
    uint32_t type;           // kRootParamCbv or kRootParamTable
    uint32_t shaderRegister; // b0, or the first SRV register of the table's one range
    uint32_t cDescriptor;    // table only
    uint32_t visibility;
};

struct SStaticSampler
{
    uint32_t filter;
    uint32_t addressU, addressV, addressW;
    uint32_t shaderRegister;
    uint32_t visibility;
};

struct SRootSignatureDesc
{
    std::vector<SRootParameter> params;
    std::vector<SStaticSampler> samplers;
    uint32_t flags = 0;
};

// Serialises version 1.0 descriptions; anything else is refused.
HRESULT D3D12SerializeRootSignature(const SRootSignatureDesc *pdesc, uint32_t version, CBlob **ppblob,
                                    CBlob **pperror);

class CRootSignature final : public CObject
{
public:
    const SRootSignatureDesc &Desc() const { return m_desc; }
    const char *PszKind() const override { return "root signature"; }

private:
    friend class CDevice;
    CRootSignature(CDevice *pdevice, SRootSignatureDesc desc) : CObject(pdevice), m_desc(std::move(desc)) {}
    SRootSignatureDesc m_desc;
};

// Compiled shaders are our own tagged blobs: "HQSH", then the program number. The stand-in runs
// the program on the CPU.
constexpr uint8_t kabShaderTag[4] = {'H', 'Q', 'S', 'H'};
enum class ShaderProgram : uint8_t
{
    QuadVertex = 1,   // position and texture coordinate through
    FlatColor = 2,    // the constant colour
    ColorOutline = 3, // the colour, opaque only near the rectangle's edge
    Copy = 4,         // the sampled texture
    GammaSdr = 5,     // saturate(pow(c.rgb, gamma.y) * gamma.x), alpha 1
    GammaHdr = 6,     // the same without the saturation
};

struct SShaderBytecode
{
    const void *pv = nullptr;
    size_t cb = 0;
};

struct SGraphicsPipelineDesc
{
    CRootSignature *prootSignature = nullptr;
    SShaderBytecode vs;
    SShaderBytecode ps;
    bool fBlend = false; // source alpha over inverse source alpha; destination alpha kept
    uint32_t rtvFormat = kFormatUnknown;
    uint32_t cRenderTarget = 1;
    uint32_t nodeMask = 1;
};

class CPipelineState final : public CObject
{
public:
    ShaderProgram Program() const { return m_ps; }
    bool FBlend() const { return m_fBlend; }
    uint32_t RtvFormat() const { return m_rtvFormat; }
    const char *PszKind() const override { return "pipeline state"; }

private:
    friend class CDevice;
    CPipelineState(CDevice *pdevice, ShaderProgram ps, bool fBlend, uint32_t rtvFormat)
        : CObject(pdevice), m_ps(ps), m_fBlend(fBlend), m_rtvFormat(rtvFormat)
    {
    }
    ShaderProgram m_ps;
    bool m_fBlend;
    uint32_t m_rtvFormat;
};

struct SViewport
{
    float x, y, width, height, minDepth, maxDepth;
};

struct SRect
{
    int32_t left, top, right, bottom;
};

// One recorded command; the queue replays them in order.
struct SCommand
{
    enum Kind : uint8_t
    {
        Barrier,
        SetRenderTarget,
        SetDescriptorHeap,
        SetRootSignature,
        SetPipeline,
        SetViewport,
        SetScissor,
        SetVertexBuffer,
        SetRootCbv,
        SetRootTable,
        Draw,
        CopyResource,
        CopyTextureToBuffer,
        CopyBufferToTexture,
        ClearRenderTarget,
    } kind;
    CObject *pobj = nullptr; // held while the command list holds the command
    CObject *pobj2 = nullptr;
    uint64_t a = 0, b = 0;
    uint32_t c = 0, d = 0;
    float af[6] = {};
};

class CGraphicsCommandList final : public CObject
{
public:
    HRESULT Close();
    // Starts recording again; the commands of the last recording are dropped.
    HRESULT Reset();
    void ResourceBarrier(CResource *presource, uint32_t before, uint32_t after);
    void OMSetRenderTarget(uint64_t rtvHandle);
    void SetDescriptorHeap(CDescriptorHeap *pheap);
    void SetGraphicsRootSignature(CRootSignature *proot);
    void SetPipelineState(CPipelineState *ppipeline);
    void RSSetViewport(const SViewport &viewport);
    void RSSetScissorRect(const SRect &rect);
    // Triangle strips only.
    void IASetVertexBuffer(uint64_t gpuAddress, uint32_t cb, uint32_t stride);
    void SetGraphicsRootConstantBufferView(uint32_t param, uint64_t gpuAddress);
    void SetGraphicsRootDescriptorTable(uint32_t param, uint64_t gpuHandle);
    void DrawInstanced(uint32_t cVertex, uint32_t cInstance);
    void CopyResource(CResource *pdst, CResource *psrc);
    void CopyTextureToBuffer(CResource *pdst, const SFootprint &footprint, CResource *psrc);
    // A placed footprint of the buffer into one subresource (array slice) of the texture. The
    // texture is in the common state (promoted by the copy) or the copy destination state.
    void CopyBufferToTexture(CResource *pdst, uint32_t subresource, CResource *psrc,
                             const SFootprint &footprint);
    void ClearRenderTargetView(uint64_t rtvHandle, const float color[4]);
    bool FClosed() const { return m_fClosed; }
    size_t CommandCount() const { return m_acmd.size(); }
    const char *PszKind() const override { return "command list"; }

private:
    friend class CDevice;
    friend class CCommandQueue;
    CGraphicsCommandList(CDevice *pdevice) : CObject(pdevice) { m_acmd.reserve(64); }
    void Push(SCommand cmd);
    void Clear();
    void OnFinalRelease() override { Clear(); }
    std::vector<SCommand> m_acmd;
    bool m_fClosed = false;
};

struct SReplayState;

class CCommandQueue final : public CObject
{
public:
    // Replays the lists at once (the headless GPU); every list must be closed.
    HRESULT ExecuteCommandLists(uint32_t cList, CGraphicsCommandList *const *aplist);
    HRESULT Signal(CFence *pfence, uint64_t value);
    // The GPU waits; a value the fence has not reached would stall forever and is refused.
    HRESULT Wait(CFence *pfence, uint64_t value);
    uint64_t ExecutedCount() const { return m_cExecuted; }
    uint32_t NodeMask() const { return m_nodeMask; }
    const char *PszKind() const override { return "command queue"; }

private:
    friend class CDevice;
    friend class CFence;
    CCommandQueue(CDevice *pdevice, uint32_t nodeMask) : CObject(pdevice), m_nodeMask(nodeMask) {}
    void FlushLaggedSignals();
    void Replay(const CGraphicsCommandList &list);
    void ReplayDraw(const SReplayState &st, uint32_t cVertex);
    bool FDrawTexelAligned(const SReplayState &st, ShaderProgram program, const CResource *ptex,
                           const float *pconst, const float (*av)[4], float px0, float py0, float px1,
                           float py1, int32_t xFirst, int32_t xEnd, int32_t yFirst, int32_t yEnd);
    bool FRenderTargetUsable(const SDescriptor &rtv);
    uint32_t m_nodeMask;
    std::atomic<uint64_t> m_cExecuted{0};
    std::vector<std::pair<CFence *, uint64_t>> m_asignalLagged; // guarded by the device lock
};

struct SFeatureOptions
{
    uint32_t resourceBindingTier;
};

class CDevice
{
public:
    uint32_t AddRef();
    uint32_t Release(); // the last release destroys the device and every child it still holds
    CAdapter *PAdapter() const { return m_padapter; }
    uint32_t NodeCount() const { return m_padapter->m_desc.nodeCount; }

    // nodeMask: 0 means node 0; a bit beyond the node count is refused.
    HRESULT CreateCommandQueue(uint32_t nodeMask, CCommandQueue **ppqueue);
    HRESULT CreateFence(uint64_t initial, CFence **ppfence);
    HRESULT CreateCommittedResource(const SResourceDesc &desc, CResource **ppresource);
    HRESULT CreateDescriptorHeap(DescriptorHeapType type, uint32_t count, bool fShaderVisible,
                                 uint32_t nodeMask, CDescriptorHeap **ppheap);
    uint32_t GetDescriptorHandleIncrementSize(DescriptorHeapType type) const;
    void CreateRenderTargetView(CResource *presource, uint32_t slice, uint64_t cpuHandle);
    // A null resource writes the null texture view.
    void CreateShaderResourceView(CResource *presource, uint64_t cpuHandle);
    // Buffer views; a null resource writes the null view (zero elements). A range past the
    // buffer, a texture, a raw view without the typeless format, or a counter on a view that is
    // not structured (or past the counter's buffer) is refused as misuse.
    void CreateBufferShaderResourceView(CResource *presource, const SBufferViewDesc &desc,
                                        uint64_t cpuHandle);
    void CreateBufferUnorderedAccessView(CResource *presource, CResource *pcounter, uint64_t counterOffset,
                                         const SBufferViewDesc &desc, uint64_t cpuHandle);
    void CopyDescriptorsSimple(uint32_t count, uint64_t cpuDst, uint64_t cpuSrc, DescriptorHeapType type);
    HRESULT CreateRootSignature(uint32_t nodeMask, const void *pvBlob, size_t cbBlob,
                                CRootSignature **pproot);
    HRESULT CreateGraphicsPipelineState(const SGraphicsPipelineDesc &desc, CPipelineState **pppipeline);
    HRESULT CreateCommandList(uint32_t nodeMask, CGraphicsCommandList **pplist);
    // Shader model (0x66 = 6.6) and binding options of the adapter.
    HRESULT CheckShaderModel(uint32_t *pHighest) const;
    HRESULT CheckOptions(SFeatureOptions *poptions) const;
    void GetCopyableFootprint(const CResource *presource, SFootprint *pfootprint, uint64_t *pcbTotal) const;

    // kOk while the device works; the removal reason afterwards.
    HRESULT GetDeviceRemovedReason() const { return m_hrRemoved; }
    // Test seam: the device is lost; every later creation and present fails with the reason.
    void Remove(HRESULT reason) { m_hrRemoved = reason; }

    int LiveResourceCount();
    int LiveObjectCount();
    uint64_t MisuseCount() const { return m_cMisuse; }
    uint64_t PresentCount() const { return m_cPresent; }
    void NoteMisuse(const char *pszWhat);
    void NotePresent() { ++m_cPresent; }
    std::mutex &Lock() { return m_lock; }

private:
    friend class CObject;
    friend class CResource;
    friend class CFence;
    friend class CCommandQueue;
    friend HRESULT D3D12CreateDevice(CAdapter *, uint32_t, Iid, void **);
    explicit CDevice(CAdapter *padapter);
    ~CDevice();
    template <class T> T *PAdopt(T *pobj);
    SDescriptor *PDescriptor(uint64_t handle, bool fGpu, CDescriptorHeap **ppheap = nullptr);
    CResource *PResourceAt(uint64_t gpuAddress, uint64_t cb, const uint8_t **ppb);
    friend class CGraphicsCommandList;

    CAdapter *m_padapter;
    std::atomic<uint32_t> m_cRef{1};
    std::atomic<HRESULT> m_hrRemoved{kOk};
    std::atomic<uint64_t> m_cMisuse{0};
    std::atomic<uint64_t> m_cPresent{0};
    uint64_t m_handleNext;                        // next descriptor heap's first handle
    std::mutex m_lock;                            // guards m_aobj
    std::vector<std::unique_ptr<CObject>> m_aobj; // children, kept until the device goes
};

// Creates a device on the adapter (null: the first adapter) at a minimum feature level. With a
// null ppDevice only tells whether it could (kFalse). Fails when the runtime is absent.
HRESULT D3D12CreateDevice(CAdapter *padapter, uint32_t minFeatureLevel, Iid iid, void **ppDevice);

// Adapter enumeration, in order; null past the end.
int AdapterCount();
CAdapter *PAdapter(int index);
// The adapter that drives the display output of that device name; null when none does.
CAdapter *PAdapterOfOutput(const std::string &deviceName);

// Test seam. Adapters handed out earlier stay valid after a reconfiguration.
void SetRuntimePresent(bool fPresent); // false: as if the Direct3D 12 runtime were not installed
bool FRuntimePresent();
void ConfigureAdapters(const std::vector<SAdapterDesc> &adesc);
// The handle distance of descriptors (per heap type, the same for all); 32 by default.
void SetDescriptorIncrement(uint32_t cb);
// Queue signals land one execution later (or when the CPU waits for them).
void SetFencesLagged(bool fLagged);
bool FFencesLagged();
// The next cCall calls of that name ("CreateCommittedResource", "CreateSwapChain", ...) fail
// with hr.
void FailNextCall(const char *pszCall, HRESULT hr, int cCall = 1);
HRESULT HrInjectedFailure(const char *pszCall);
void Reset(); // runtime present, one default adapter, no knobs

// Devices and their children still alive, one line each; empty when nothing leaked. The process
// writes the report to standard error at exit once a device was made.
std::vector<std::string> LeakReport();

} // namespace d3d12
