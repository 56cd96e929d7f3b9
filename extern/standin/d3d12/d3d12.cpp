#include "extern/standin/d3d12/d3d12.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace d3d12 {
namespace {

constexpr uint64_t kcbHeadlessVideo = 4ull << 30;
constexpr uint64_t kcbHeadlessShared = 8ull << 30;
constexpr uint32_t kVendorHeadless = 0x0000; // no hardware vendor
constexpr uint32_t kDeviceHeadless = 0x0000;
constexpr uint32_t kcbDescriptorDefault = 32;
constexpr uint64_t kHandleBase = 0x100000000ull; // descriptor handles start here
constexpr uint64_t kHandleGpuBit = 1ull << 62;   // GPU handles differ from CPU handles by this bit

// Adapters handed out are never freed, so a reconfiguration cannot leave a caller dangling.
// Guarded by lock, as are the knobs and the list of live devices.
struct SRuntime
{
    std::mutex lock;
    bool fPresent = true;
    std::vector<std::unique_ptr<CAdapter>> aadapterAll; // every adapter ever made
    std::vector<CAdapter *> aadapter;                   // the current list
    bool fConfigured = false;
    uint32_t cbDescriptor = kcbDescriptorDefault;
    bool fFencesLagged = false;
    std::map<std::string, std::pair<HRESULT, int>> failNext;
    std::vector<CDevice *> adeviceLive;
    bool fReportAtExit = false;
};

SRuntime &Runtime()
{
    static SRuntime s_runtime;
    return s_runtime;
}

// Writes the leak report when the process ends, once any device was made.
struct SExitReport
{
    ~SExitReport()
    {
        if (!Runtime().fReportAtExit)
            return;
        const std::vector<std::string> alines = LeakReport();
        std::fprintf(stderr, "d3d12: leak report: %s\n", alines.empty() ? "empty" : "live objects:");
        for (const std::string &line : alines)
            std::fprintf(stderr, "d3d12:   %s\n", line.c_str());
    }
};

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

uint64_t AlignUp(uint64_t v, uint64_t align)
{
    return (v + align - 1) & ~(align - 1);
}

} // namespace

uint32_t CbPixel(uint32_t format)
{
    switch (format) {
    case kFormatR16G16B16A16Float:
        return 8;
    case kFormatR10G10B10A2:
    case kFormatR8G8B8A8:
    case kFormatR8G8B8A8Srgb:
        return 4;
    default:
        return 0;
    }
}

SAdapterDesc DefaultAdapterDesc()
{
    SAdapterDesc desc;
    desc.description = u"Halvane Headless Adapter";
    desc.vendorId = kVendorHeadless;
    desc.deviceId = kDeviceHeadless;
    desc.dedicatedVideoMemory = kcbHeadlessVideo;
    desc.sharedSystemMemory = kcbHeadlessShared;
    desc.luid = 1;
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
        *pinfo = {m_cbBudgetLocal ? m_cbBudgetLocal : m_desc.dedicatedVideoMemory, m_cbLocalUsage.load()};
    else
        *pinfo = {m_cbBudgetNonLocal ? m_cbBudgetNonLocal : m_desc.sharedSystemMemory, 0};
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

CResource::CResource(CDevice *pdevice, const SResourceDesc &desc)
    : CObject(pdevice), m_desc(desc), m_state(desc.initialState)
{
    m_ab.resize(desc.width ? size_t(RowPitch()) * desc.height * desc.arraySize : desc.cb);
}

uint32_t CResource::RowPitch() const
{
    return uint32_t(AlignUp(uint64_t(m_desc.width) * CbPixel(m_desc.format), kcbRowPitchAlign));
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
    m_pdevice->PAdapter()->m_cbLocalUsage -= m_desc.heap == HeapType::Default ? m_ab.size() : 0;
    m_ab.clear();
    m_ab.shrink_to_fit();
}

HRESULT CFence::Signal(uint64_t value)
{
    m_value = value;
    return kOk;
}

HRESULT CFence::WaitForValue(uint64_t value)
{
    if (m_value < value) {
        // Lagged signals of any queue of the device land now: the GPU has finished.
        std::vector<CCommandQueue *> aqueue;
        {
            std::lock_guard<std::mutex> guard(m_pdevice->Lock());
            for (const std::unique_ptr<CObject> &pobj : m_pdevice->m_aobj)
                if (auto *pqueue = dynamic_cast<CCommandQueue *>(pobj.get()))
                    aqueue.push_back(pqueue);
        }
        for (CCommandQueue *pqueue : aqueue)
            pqueue->FlushLaggedSignals();
    }
    if (m_value < value) {
        m_pdevice->NoteMisuse("wait for a fence value nothing will signal");
        return kErrInvalidArg;
    }
    return kOk;
}

CDescriptorHeap::CDescriptorHeap(CDevice *pdevice, DescriptorHeapType type, uint32_t count,
                                 bool fShaderVisible, uint64_t cpuStart, uint64_t gpuStart)
    : CObject(pdevice), m_type(type), m_fShaderVisible(fShaderVisible), m_cpuStart(cpuStart),
      m_gpuStart(gpuStart), m_adesc(count)
{
}

HRESULT D3D12SerializeRootSignature(const SRootSignatureDesc *pdesc, uint32_t version, CBlob **ppblob,
                                    CBlob **pperror)
{
    if (pperror)
        *pperror = nullptr;
    if (!pdesc || !ppblob || version != 1)
        return kErrInvalidArg;
    std::vector<uint8_t> ab;
    auto put = [&](const void *pv, size_t cb) {
        const uint8_t *pb = static_cast<const uint8_t *>(pv);
        ab.insert(ab.end(), pb, pb + cb);
    };
    const uint32_t cParam = uint32_t(pdesc->params.size());
    const uint32_t cSampler = uint32_t(pdesc->samplers.size());
    put("HQRS", 4);
    put(&pdesc->flags, 4);
    put(&cParam, 4);
    put(&cSampler, 4);
    put(pdesc->params.data(), cParam * sizeof(SRootParameter));
    put(pdesc->samplers.data(), cSampler * sizeof(SStaticSampler));
    *ppblob = new CBlob(std::move(ab));
    return kOk;
}

CDevice::CDevice(CAdapter *padapter) : m_padapter(padapter)
{
    static uint64_t s_handleNext = kHandleBase; // guarded by the runtime lock
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    m_handleNext = s_handleNext;
    s_handleNext += kHandleBase;
    rt.adeviceLive.push_back(this);
    if (!rt.fReportAtExit) {
        static SExitReport s_report;
        rt.fReportAtExit = true;
    }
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
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.adeviceLive.erase(std::remove(rt.adeviceLive.begin(), rt.adeviceLive.end(), this),
                         rt.adeviceLive.end());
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
    if (const HRESULT hr = HrInjectedFailure("CreateCommandQueue"); hr != kOk)
        return hr;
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
    if (const HRESULT hr = HrInjectedFailure("CreateFence"); hr != kOk)
        return hr;
    *ppfence = PAdopt(new CFence(this, initial));
    return kOk;
}

HRESULT CDevice::CreateCommittedResource(const SResourceDesc &desc, CResource **ppresource)
{
    if (!ppresource || (desc.width == 0 && desc.cb == 0) ||
        (desc.width && (!desc.height || !CbPixel(desc.format))))
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    if (const HRESULT hr = HrInjectedFailure("CreateCommittedResource"); hr != kOk)
        return hr;
    CResource *presource = PAdopt(new CResource(this, desc));
    if (desc.heap == HeapType::Default)
        m_padapter->m_cbLocalUsage += presource->m_ab.size();
    *ppresource = presource;
    return kOk;
}

HRESULT CDevice::CreateDescriptorHeap(DescriptorHeapType type, uint32_t count, bool fShaderVisible,
                                      uint32_t nodeMask, CDescriptorHeap **ppheap)
{
    if (!ppheap || count == 0 || (nodeMask >> NodeCount()) ||
        (fShaderVisible && type != DescriptorHeapType::CbvSrvUav && type != DescriptorHeapType::Sampler))
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    if (const HRESULT hr = HrInjectedFailure("CreateDescriptorHeap"); hr != kOk)
        return hr;
    const uint64_t cpuStart = m_handleNext;
    m_handleNext += AlignUp(uint64_t(count) * GetDescriptorHandleIncrementSize(type), 0x10000);
    *ppheap =
        PAdopt(new CDescriptorHeap(this, type, count, fShaderVisible, cpuStart, cpuStart | kHandleGpuBit));
    return kOk;
}

uint32_t CDevice::GetDescriptorHandleIncrementSize(DescriptorHeapType) const
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    return rt.cbDescriptor;
}

SDescriptor *CDevice::PDescriptor(uint64_t handle, bool fGpu, CDescriptorHeap **ppheap)
{
    const uint32_t cb = GetDescriptorHandleIncrementSize(DescriptorHeapType::CbvSrvUav);
    std::lock_guard<std::mutex> guard(m_lock);
    for (const std::unique_ptr<CObject> &pobj : m_aobj) {
        auto *pheap = dynamic_cast<CDescriptorHeap *>(pobj.get());
        if (!pheap || pheap->RefCount() == 0 || (fGpu && !pheap->m_fShaderVisible))
            continue;
        const uint64_t start = fGpu ? pheap->m_gpuStart : pheap->m_cpuStart;
        if (handle < start || (handle - start) % cb || (handle - start) / cb >= pheap->m_adesc.size())
            continue;
        if (ppheap)
            *ppheap = pheap;
        return &pheap->m_adesc[size_t((handle - start) / cb)];
    }
    return nullptr;
}

void CDevice::CreateRenderTargetView(CResource *presource, uint32_t slice, uint64_t cpuHandle)
{
    CDescriptorHeap *pheap = nullptr;
    SDescriptor *pdesc = PDescriptor(cpuHandle, false, &pheap);
    if (!pdesc || pheap->Type() != DescriptorHeapType::Rtv || !presource || !presource->FTexture() ||
        slice >= presource->Desc().arraySize) {
        NoteMisuse("render-target view outside a render-target heap, or of no texture slice");
        return;
    }
    *pdesc = {SDescriptor::Rtv, presource, slice, presource->Desc().format};
}

void CDevice::CreateShaderResourceView(CResource *presource, uint64_t cpuHandle)
{
    CDescriptorHeap *pheap = nullptr;
    SDescriptor *pdesc = PDescriptor(cpuHandle, false, &pheap);
    if (!pdesc || pheap->Type() != DescriptorHeapType::CbvSrvUav || (presource && !presource->FTexture())) {
        NoteMisuse("shader-resource view outside a view heap, or of no texture");
        return;
    }
    // A null resource writes the null texture view.
    *pdesc = {SDescriptor::Srv, presource, 0, presource ? presource->Desc().format : kFormatR8G8B8A8};
}

namespace {

// False when the view's elements do not lie inside the buffer.
bool FBufferViewFits(const CResource &res, const SBufferViewDesc &desc)
{
    uint64_t cbElement = desc.stride;
    if (desc.fRaw)
        cbElement = 4;
    else if (cbElement == 0)
        cbElement = CbPixel(desc.format);
    if (cbElement == 0)
        return desc.format != kFormatUnknown; // a typed format the stand-in does not store
    return (desc.firstElement + desc.cElement) * cbElement <= res.Desc().cb;
}

bool FBufferViewValid(CResource *presource, const SBufferViewDesc &desc)
{
    if (desc.fRaw && desc.format != kFormatR32Typeless)
        return false;
    if (!desc.fRaw && desc.stride != 0 && desc.format != kFormatUnknown)
        return false;
    if (!presource)
        return desc.cElement == 0;
    return !presource->FTexture() && FBufferViewFits(*presource, desc);
}

SDescriptor BufferDescriptor(SDescriptor::Kind kind, CResource *presource, const SBufferViewDesc &desc,
                             CResource *pcounter, uint64_t counterOffset)
{
    SDescriptor d;
    d.kind = kind;
    d.presource = presource;
    d.format = desc.format;
    d.firstElement = uint32_t(desc.firstElement);
    d.cElement = desc.cElement;
    d.stride = desc.stride;
    d.fRaw = desc.fRaw ? 1 : 0;
    d.pcounter = pcounter;
    d.counterOffset = uint32_t(counterOffset);
    return d;
}

} // namespace

void CDevice::CreateBufferShaderResourceView(CResource *presource, const SBufferViewDesc &desc,
                                             uint64_t cpuHandle)
{
    CDescriptorHeap *pheap = nullptr;
    SDescriptor *pdesc = PDescriptor(cpuHandle, false, &pheap);
    if (!pdesc || pheap->Type() != DescriptorHeapType::CbvSrvUav || !FBufferViewValid(presource, desc)) {
        NoteMisuse("buffer shader-resource view outside a view heap, or past its buffer");
        return;
    }
    *pdesc = BufferDescriptor(SDescriptor::BufferSrv, presource, desc, nullptr, 0);
}

void CDevice::CreateBufferUnorderedAccessView(CResource *presource, CResource *pcounter,
                                              uint64_t counterOffset, const SBufferViewDesc &desc,
                                              uint64_t cpuHandle)
{
    CDescriptorHeap *pheap = nullptr;
    SDescriptor *pdesc = PDescriptor(cpuHandle, false, &pheap);
    const bool fCounterValid =
        !pcounter || (desc.stride != 0 && !desc.fRaw && !pcounter->FTexture() && counterOffset % 4 == 0 &&
                      counterOffset + 4 <= pcounter->Desc().cb);
    if (!pdesc || pheap->Type() != DescriptorHeapType::CbvSrvUav || !FBufferViewValid(presource, desc) ||
        !fCounterValid) {
        NoteMisuse(
            "buffer unordered-access view outside a view heap, past its buffer, or with a bad counter");
        return;
    }
    *pdesc = BufferDescriptor(SDescriptor::BufferUav, presource, desc, pcounter, counterOffset);
}

void CDevice::CopyDescriptorsSimple(uint32_t count, uint64_t cpuDst, uint64_t cpuSrc, DescriptorHeapType type)
{
    const uint32_t cb = GetDescriptorHandleIncrementSize(type);
    for (uint32_t i = 0; i < count; ++i) {
        CDescriptorHeap *pheapDst = nullptr;
        CDescriptorHeap *pheapSrc = nullptr;
        SDescriptor *pdst = PDescriptor(cpuDst + uint64_t(i) * cb, false, &pheapDst);
        SDescriptor *psrc = PDescriptor(cpuSrc + uint64_t(i) * cb, false, &pheapSrc);
        if (!pdst || !psrc || pheapDst->Type() != type || pheapSrc->Type() != type ||
            pheapSrc->FShaderVisible()) {
            NoteMisuse("descriptor copy outside its heaps, or from a shader-visible heap");
            return;
        }
        *pdst = *psrc;
    }
}

HRESULT CDevice::CreateRootSignature(uint32_t nodeMask, const void *pvBlob, size_t cbBlob,
                                     CRootSignature **pproot)
{
    constexpr size_t kcbHeader = 16;
    if (!pproot || !pvBlob || cbBlob < kcbHeader || std::memcmp(pvBlob, "HQRS", 4) != 0 ||
        (nodeMask >> NodeCount()))
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    if (const HRESULT hr = HrInjectedFailure("CreateRootSignature"); hr != kOk)
        return hr;
    const uint8_t *pb = static_cast<const uint8_t *>(pvBlob);
    SRootSignatureDesc desc;
    uint32_t cParam = 0, cSampler = 0;
    std::memcpy(&desc.flags, pb + 4, 4);
    std::memcpy(&cParam, pb + 8, 4);
    std::memcpy(&cSampler, pb + 12, 4);
    if (cbBlob != kcbHeader + cParam * sizeof(SRootParameter) + cSampler * sizeof(SStaticSampler))
        return kErrInvalidArg;
    desc.params.resize(cParam);
    desc.samplers.resize(cSampler);
    if (cParam)
        std::memcpy(desc.params.data(), pb + kcbHeader, cParam * sizeof(SRootParameter));
    if (cSampler)
        std::memcpy(desc.samplers.data(), pb + kcbHeader + cParam * sizeof(SRootParameter),
                    cSampler * sizeof(SStaticSampler));
    *pproot = PAdopt(new CRootSignature(this, std::move(desc)));
    return kOk;
}

namespace {

// The program of a tagged blob; 0 when the blob is not one of ours.
uint8_t ProgramOf(const SShaderBytecode &code)
{
    if (!code.pv || code.cb != sizeof(kabShaderTag) + 1 || std::memcmp(code.pv, kabShaderTag, 4) != 0)
        return 0;
    return static_cast<const uint8_t *>(code.pv)[4];
}

} // namespace

HRESULT CDevice::CreateGraphicsPipelineState(const SGraphicsPipelineDesc &desc, CPipelineState **pppipeline)
{
    const uint8_t vs = ProgramOf(desc.vs);
    const uint8_t ps = ProgramOf(desc.ps);
    if (!pppipeline || !desc.prootSignature || vs != uint8_t(ShaderProgram::QuadVertex) ||
        ps < uint8_t(ShaderProgram::FlatColor) || ps > uint8_t(ShaderProgram::GammaHdr) ||
        desc.cRenderTarget != 1 || !CbPixel(desc.rtvFormat) || (desc.nodeMask >> NodeCount()))
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    if (const HRESULT hr = HrInjectedFailure("CreateGraphicsPipelineState"); hr != kOk)
        return hr;
    *pppipeline = PAdopt(new CPipelineState(this, ShaderProgram(ps), desc.fBlend, desc.rtvFormat));
    return kOk;
}

HRESULT CDevice::CreateCommandList(uint32_t nodeMask, CGraphicsCommandList **pplist)
{
    if (!pplist || (nodeMask >> NodeCount()))
        return kErrInvalidArg;
    if (m_hrRemoved != kOk)
        return m_hrRemoved;
    *pplist = PAdopt(new CGraphicsCommandList(this));
    return kOk;
}

HRESULT CDevice::CheckShaderModel(uint32_t *pHighest) const
{
    if (!pHighest)
        return kErrInvalidArg;
    *pHighest = std::min(*pHighest, m_padapter->m_desc.shaderModel);
    return kOk;
}

HRESULT CDevice::CheckOptions(SFeatureOptions *poptions) const
{
    if (!poptions)
        return kErrInvalidArg;
    poptions->resourceBindingTier = m_padapter->m_desc.resourceBindingTier;
    return kOk;
}

void CDevice::GetCopyableFootprint(const CResource *presource, SFootprint *pfootprint,
                                   uint64_t *pcbTotal) const
{
    const SResourceDesc &desc = presource->Desc();
    *pfootprint = {0, desc.format, desc.width, desc.height, presource->RowPitch()};
    *pcbTotal = uint64_t(pfootprint->rowPitch) * desc.height;
}

int CDevice::LiveResourceCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    int cLive = 0;
    for (const std::unique_ptr<CObject> &pobj : m_aobj)
        cLive += dynamic_cast<CResource *>(pobj.get()) && pobj->RefCount() > 0;
    return cLive;
}

int CDevice::LiveObjectCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    int cLive = 0;
    for (const std::unique_ptr<CObject> &pobj : m_aobj)
        cLive += pobj->RefCount() > 0;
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
    if (const HRESULT hr = HrInjectedFailure("D3D12CreateDevice"); hr != kOk)
        return hr;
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

void SetDescriptorIncrement(uint32_t cb)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.cbDescriptor = cb ? cb : kcbDescriptorDefault;
}

void SetFencesLagged(bool fLagged)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.fFencesLagged = fLagged;
}

bool FFencesLagged()
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    return rt.fFencesLagged;
}

void FailNextCall(const char *pszCall, HRESULT hr, int cCall)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.failNext[pszCall] = {hr, cCall};
}

HRESULT HrInjectedFailure(const char *pszCall)
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    const auto it = rt.failNext.find(pszCall);
    if (it == rt.failNext.end())
        return kOk;
    const HRESULT hr = it->second.first;
    if (--it->second.second <= 0)
        rt.failNext.erase(it);
    return hr;
}

void Reset()
{
    SRuntime &rt = Runtime();
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.fPresent = true;
    rt.cbDescriptor = kcbDescriptorDefault;
    rt.fFencesLagged = false;
    rt.failNext.clear();
    ConfigureLocked(rt, {DefaultAdapterDesc()});
}

std::vector<std::string> LeakReport()
{
    std::vector<CDevice *> adevice;
    {
        SRuntime &rt = Runtime();
        std::lock_guard<std::mutex> guard(rt.lock);
        adevice = rt.adeviceLive;
    }
    std::vector<std::string> alines;
    for (CDevice *pdevice : adevice) {
        const SAdapterDesc &desc = pdevice->PAdapter()->Desc();
        alines.push_back("device on adapter " + std::to_string(pdevice->PAdapter()->Index()) + " (" +
                         std::string(desc.description.begin(), desc.description.end()) + ") with " +
                         std::to_string(pdevice->LiveObjectCount()) + " live objects");
    }
    return alines;
}

} // namespace d3d12
