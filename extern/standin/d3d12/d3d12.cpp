#include "extern/standin/d3d12/d3d12.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"

#include <algorithm>

namespace d3d12 {
namespace {

constexpr uint32_t kcBufferMin = 2;
constexpr uint32_t kcBufferMax = 16;
constexpr uint64_t kcbHeadlessVideo = 4ull << 30;
constexpr uint64_t kcbHeadlessShared = 8ull << 30;
constexpr uint32_t kVendorHeadless = 0x0000; // no hardware vendor
constexpr uint32_t kDeviceHeadless = 0x0000;

// Adapters handed out are never freed, so a reconfiguration cannot leave a caller dangling.
// Guarded by lock.
struct SRuntime
{
    std::mutex lock;
    bool fPresent = true;
    std::vector<std::unique_ptr<CAdapter>> aadapterAll; // every adapter ever made
    std::vector<CAdapter *> aadapter;                   // the current list
    bool fConfigured = false;
};

SRuntime &Runtime()
{
    static SRuntime s_runtime;
    return s_runtime;
}

void ConfigureLocked(SRuntime &rt, const std::vector<SAdapterDesc> &adesc)
{
    rt.aadapter.clear();
    for (const SAdapterDesc &desc : adesc) {
        rt.aadapterAll.push_back(std::make_unique<CAdapter>(desc, int(rt.aadapter.size())));
        rt.aadapter.push_back(rt.aadapterAll.back().get());
    }
    rt.fConfigured = true;
}

void EnsureConfiguredLocked(SRuntime &rt)
{
    if (!rt.fConfigured)
        ConfigureLocked(rt, {DefaultAdapterDesc()});
}

void Log(const char *pszFormat, const char *pszArg)
{
    if (qv::IQvLog *plog = qv::FServicesCreated() ? qv::GetLog() : nullptr)
        plog->Log("D3D12", pszFormat, pszArg);
}

} // namespace

SAdapterDesc DefaultAdapterDesc()
{
    SAdapterDesc desc;
    desc.description = u"Halvane Headless Adapter";
    desc.vendorId = kVendorHeadless;
    desc.deviceId = kDeviceHeadless;
    desc.dedicatedVideoMemory = kcbHeadlessVideo;
    desc.sharedSystemMemory = kcbHeadlessShared;
    return desc;
}

HRESULT CAdapter::GetDesc1(SAdapterDesc *pdesc) const
{
    if (!pdesc)
        return kErrInvalidArg;
    *pdesc = m_desc;
    return kOk;
}

HRESULT CAdapter::QueryVideoMemoryInfo(uint32_t node, int segmentGroup, SVideoMemoryInfo *pinfo) const
{
    if (!pinfo || node != 0 || segmentGroup < 0 || segmentGroup > 1)
        return kErrInvalidArg;
    if (segmentGroup == 0)
        *pinfo = {m_desc.dedicatedVideoMemory, m_cbLocalUsage.load()};
    else
        *pinfo = {m_desc.sharedSystemMemory, 0};
    return kOk;
}

uint32_t CObject::AddRef()
{
    uint32_t cRef = m_cRef.load();
    do {
        if (cRef == 0) {
            m_pdevice->NoteMisuse("AddRef of a released object");
            return 0;
        }
    } while (!m_cRef.compare_exchange_weak(cRef, cRef + 1));
    return cRef + 1;
}

uint32_t CObject::Release()
{
    uint32_t cRef = m_cRef.load();
    do {
        if (cRef == 0) {
            m_pdevice->NoteMisuse("Release of a released object");
            return 0;
        }
    } while (!m_cRef.compare_exchange_weak(cRef, cRef - 1));
    if (cRef == 1)
        OnFinalRelease();
    return cRef - 1;
}

CResource::CResource(CDevice *pdevice, const SResourceDesc &desc) : CObject(pdevice), m_desc(desc)
{
    if (desc.heap != HeapType::Default)
        m_ab.resize(desc.cb);
}

HRESULT CResource::Map(void **ppv)
{
    if (!ppv || m_desc.heap == HeapType::Default || m_fMapped || m_cRef == 0) {
        m_pdevice->NoteMisuse("Map of a resource that cannot be mapped now");
        return kErrInvalidArg;
    }
    m_fMapped = true;
    *ppv = m_ab.data();
    return kOk;
}

HRESULT CResource::Unmap()
{
    if (!m_fMapped) {
        m_pdevice->NoteMisuse("Unmap of a resource that is not mapped");
        return kErrInvalidArg;
    }
    m_fMapped = false;
    return kOk;
}

void CResource::OnFinalRelease()
{
    m_pdevice->PAdapter()->m_cbLocalUsage -= m_desc.heap == HeapType::Default ? m_desc.cb : 0;
    m_ab.clear();
    m_ab.shrink_to_fit();
}

HRESULT CFence::Signal(uint64_t value)
{
    m_value = value;
    return kOk;
}

HRESULT CCommandQueue::ExecuteCommandLists(uint32_t cList)
{
    if (m_pdevice->GetDeviceRemovedReason() != kOk)
        return m_pdevice->GetDeviceRemovedReason();
    m_cExecuted += cList;
    return kOk;
}

HRESULT CCommandQueue::Signal(CFence *pfence, uint64_t value)
{
    if (!pfence)
        return kErrInvalidArg;
    pfence->m_value = value;
    return kOk;
}

HRESULT CCommandQueue::Wait(CFence *pfence, uint64_t value)
{
    if (!pfence)
        return kErrInvalidArg;
    if (pfence->m_value < value) {
        m_pdevice->NoteMisuse("queue wait for a fence value nothing will signal");
        return kErrInvalidArg;
    }
    return kOk;
}

CSwapChain::CSwapChain(CDevice *pdevice, CCommandQueue *pqueue, const SSwapChainDesc &desc)
    : CObject(pdevice), m_pqueue(pqueue), m_desc(desc)
{
    m_pqueue->AddRef();
}

HRESULT CSwapChain::Present(uint32_t syncInterval, uint32_t)
{
    if (syncInterval > 4)
        return kErrInvalidArg;
    if (m_pdevice->GetDeviceRemovedReason() != kOk)
        return m_pdevice->GetDeviceRemovedReason();
    ++m_cPresent;
    ++m_pdevice->m_cPresent;
    return kOk;
}

HRESULT CSwapChain::ResizeBuffers(uint32_t cBuffer, uint32_t width, uint32_t height)
{
    if (cBuffer != 0 && (cBuffer < kcBufferMin || cBuffer > kcBufferMax))
        return kErrInvalidArg;
    if (cBuffer)
        m_desc.cBuffer = cBuffer;
    m_desc.width = width;
    m_desc.height = height;
    return kOk;
}

void CSwapChain::OnFinalRelease()
{
    m_pqueue->Release();
}

uint32_t CDevice::AddRef()
{
    return ++m_cRef;
}

uint32_t CDevice::Release()
{
    const uint32_t cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return cRef;
}

CDevice::~CDevice()
{
    if (const int cLive = LiveResourceCount(); cLive > 0)
        Log("Device released with %s live resources", std::to_string(cLive).c_str());
}

template <class T> T *CDevice::PAdopt(T *pobj)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_aobj.emplace_back(pobj);
    return pobj;
}

void CDevice::NoteMisuse(const char *pszWhat)
{
    ++m_cMisuse;
    Log("Misuse: %s", pszWhat);
}

HRESULT CDevice::CreateCommandQueue(uint32_t nodeMask, CCommandQueue **ppqueue)
{
    if (!ppqueue)
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    if (nodeMask >> NodeCount())
        return kErrInvalidArg;
    *ppqueue = PAdopt(new CCommandQueue(this, nodeMask ? nodeMask : 1));
    return kOk;
}

HRESULT CDevice::CreateFence(uint64_t initial, CFence **ppfence)
{
    if (!ppfence)
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    *ppfence = PAdopt(new CFence(this, initial));
    return kOk;
}

HRESULT CDevice::CreateCommittedResource(const SResourceDesc &desc, CResource **ppresource)
{
    if (!ppresource || desc.cb == 0)
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    if (desc.heap == HeapType::Default)
        m_padapter->m_cbLocalUsage += desc.cb;
    *ppresource = PAdopt(new CResource(this, desc));
    return kOk;
}

HRESULT CDevice::CreateSwapChain(CCommandQueue *pqueue, const SSwapChainDesc &desc, CSwapChain **ppswap)
{
    if (!pqueue || !ppswap || desc.cBuffer < kcBufferMin || desc.cBuffer > kcBufferMax)
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    *ppswap = PAdopt(new CSwapChain(this, pqueue, desc));
    return kOk;
}

int CDevice::LiveResourceCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    int cLive = 0;
    for (const std::unique_ptr<CObject> &pobj : m_aobj)
        cLive += dynamic_cast<CResource *>(pobj.get()) && pobj->RefCount() > 0;
    return cLive;
}

HRESULT D3D12CreateDevice(CAdapter *padapter, uint32_t minFeatureLevel, Iid iid, void **ppDevice)
{
    if (minFeatureLevel < kFeatureLevel11_0)
        return kErrInvalidArg;
    {
        SRuntime &rt = Runtime();
        std::lock_guard<std::mutex> guard(rt.lock);
        if (!rt.fPresent)
            return kErrFail;
        EnsureConfiguredLocked(rt);
        if (!padapter) {
            if (rt.aadapter.empty())
                return kErrNotFound;
            padapter = rt.aadapter.front();
        }
    }
    if (padapter->Desc().maxFeatureLevel < minFeatureLevel)
        return kErrUnsupported;
    if (!ppDevice)
        return kFalse;
    if (iid != Iid::Device)
        return kErrNoInterface;
    *ppDevice = new CDevice(padapter);
    return kOk;
}

int AdapterCount()
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    EnsureConfiguredLocked(rt);
    return int(rt.aadapter.size());
}

CAdapter *PAdapter(int index)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    EnsureConfiguredLocked(rt);
    return index >= 0 && size_t(index) < rt.aadapter.size() ? rt.aadapter[size_t(index)] : nullptr;
}

CAdapter *PAdapterOfOutput(const std::string &deviceName)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    EnsureConfiguredLocked(rt);
    CAdapter *padapterAny = nullptr;
    for (CAdapter *padapter : rt.aadapter) {
        const std::vector<std::string> &outputs = padapter->Desc().outputs;
        if (std::find(outputs.begin(), outputs.end(), deviceName) != outputs.end())
            return padapter;
        if (outputs.empty() && !padapterAny)
            padapterAny = padapter;
    }
    return padapterAny;
}

void SetRuntimePresent(bool fPresent)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.fPresent = fPresent;
}

bool FRuntimePresent()
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    return rt.fPresent;
}

void ConfigureAdapters(const std::vector<SAdapterDesc> &adesc)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    ConfigureLocked(rt, adesc);
}

void Reset()
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.fPresent = true;
    ConfigureLocked(rt, {DefaultAdapterDesc()});
}

} // namespace d3d12
