#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Stand-in for the Direct3D 12 runtime and the adapter side of DXGI on a headless host: a list
// of adapters (one by default), device creation for an adapter, and devices that create command
// queues, fences, committed resources and swap chains. The GPU finishes work the moment it is
// submitted, so fences complete at once. Objects are reference counted; the stand-in keeps the
// state a caller can observe (live resources, mapped state, presents) and rejects misuse with an
// error code and a count. A seam lets tests remove the runtime or configure the adapters.
// Any thread may call; each device's lock guards its objects, one lock guards the adapter list.
namespace d3d12 {

using HRESULT = int32_t;
constexpr HRESULT kOk = 0;
constexpr HRESULT kFalse = 1; // success without an object (a capability probe)
constexpr HRESULT kErrFail = int32_t(0x80004005);
constexpr HRESULT kErrNoInterface = int32_t(0x80004002);
constexpr HRESULT kErrInvalidArg = int32_t(0x80070057);
constexpr HRESULT kErrNotFound = int32_t(0x887A0002);      // no adapter with that index
constexpr HRESULT kErrDeviceRemoved = int32_t(0x887A0005); // the device was removed
constexpr HRESULT kErrUnsupported = int32_t(0x887A0004);   // the adapter lacks the feature level

constexpr uint32_t kFeatureLevel11_0 = 0xb000;
constexpr uint32_t kFeatureLevel12_0 = 0xc000;
constexpr uint32_t kFeatureLevel12_1 = 0xc100;

// The interfaces a creation call may ask for.
enum class Iid
{
    Device,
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
    uint32_t maxFeatureLevel = kFeatureLevel12_1; // 0: no Direct3D 12 driver for this adapter
    uint32_t nodeCount = 1;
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

private:
    friend class CDevice;
    friend class CResource;
    SAdapterDesc m_desc;
    int m_index;
    std::atomic<uint64_t> m_cbLocalUsage{0}; // bytes of live resources of this adapter's devices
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
    uint64_t cb = 0; // bytes; a buffer of zero bytes is refused
};

class CResource final : public CObject
{
public:
    // Only upload and readback resources map; a second Map without Unmap is refused.
    HRESULT Map(void **ppv);
    HRESULT Unmap();
    const SResourceDesc &Desc() const { return m_desc; }
    bool FMapped() const { return m_fMapped; }

private:
    friend class CDevice;
    CResource(CDevice *pdevice, const SResourceDesc &desc);
    void OnFinalRelease() override;
    SResourceDesc m_desc;
    std::vector<uint8_t> m_ab; // backing store of mappable resources
    bool m_fMapped = false;
};

class CFence final : public CObject
{
public:
    uint64_t CompletedValue() const { return m_value; }
    HRESULT Signal(uint64_t value); // from the CPU

private:
    friend class CDevice;
    friend class CCommandQueue;
    CFence(CDevice *pdevice, uint64_t initial) : CObject(pdevice), m_value(initial) {}
    std::atomic<uint64_t> m_value;
};

class CCommandQueue final : public CObject
{
public:
    // The headless GPU runs the lists at once.
    HRESULT ExecuteCommandLists(uint32_t cList);
    HRESULT Signal(CFence *pfence, uint64_t value);
    // The GPU waits; a value the fence has not reached would stall forever and is refused.
    HRESULT Wait(CFence *pfence, uint64_t value);
    uint64_t ExecutedCount() const { return m_cExecuted; }
    uint32_t NodeMask() const { return m_nodeMask; }

private:
    friend class CDevice;
    CCommandQueue(CDevice *pdevice, uint32_t nodeMask) : CObject(pdevice), m_nodeMask(nodeMask) {}
    uint32_t m_nodeMask;
    std::atomic<uint64_t> m_cExecuted{0};
};

struct SSwapChainDesc
{
    uint32_t width = 0; // pixels; 0 takes the output's size
    uint32_t height = 0;
    uint32_t format = 28; // R8G8B8A8_UNORM
    uint32_t cBuffer = 2; // 2..16
};

class CSwapChain final : public CObject
{
public:
    HRESULT Present(uint32_t syncInterval, uint32_t flags);
    HRESULT ResizeBuffers(uint32_t cBuffer, uint32_t width, uint32_t height);
    uint32_t CurrentBackBufferIndex() const { return uint32_t(m_cPresent % m_desc.cBuffer); }
    uint64_t PresentCount() const { return m_cPresent; }
    const SSwapChainDesc &Desc() const { return m_desc; }
    CCommandQueue *PQueue() const { return m_pqueue; }

private:
    friend class CDevice;
    CSwapChain(CDevice *pdevice, CCommandQueue *pqueue, const SSwapChainDesc &desc);
    void OnFinalRelease() override;
    CCommandQueue *m_pqueue; // holds a reference
    SSwapChainDesc m_desc;
    std::atomic<uint64_t> m_cPresent{0};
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
    HRESULT CreateSwapChain(CCommandQueue *pqueue, const SSwapChainDesc &desc, CSwapChain **ppswap);

    // kOk while the device works; the removal reason afterwards.
    HRESULT GetDeviceRemovedReason() const { return m_hrRemoved; }
    // Test seam: the device is lost; every later creation and present fails with the reason.
    void Remove(HRESULT reason) { m_hrRemoved = reason; }

    int LiveResourceCount();
    uint64_t MisuseCount() const { return m_cMisuse; }
    uint64_t PresentCount() const { return m_cPresent; }

private:
    friend class CObject;
    friend class CResource;
    friend class CCommandQueue;
    friend class CSwapChain;
    friend HRESULT D3D12CreateDevice(CAdapter *, uint32_t, Iid, void **);
    explicit CDevice(CAdapter *padapter) : m_padapter(padapter) {}
    ~CDevice();
    template <class T> T *PAdopt(T *pobj);
    void NoteMisuse(const char *pszWhat);

    CAdapter *m_padapter;
    std::atomic<uint32_t> m_cRef{1};
    std::atomic<HRESULT> m_hrRemoved{kOk};
    std::atomic<uint64_t> m_cMisuse{0};
    std::atomic<uint64_t> m_cPresent{0};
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
void Reset(); // runtime present, one default adapter

} // namespace d3d12
