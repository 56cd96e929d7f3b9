#include "extern/standin/dxgi/dxgi.h"

#include "extern/standin/display/display.h"
#include "extern/standin/wic/wic.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace dxgi {
namespace {

constexpr char kszDumpVariable[] = "QUILLMARCH_PRESENT_DUMP";
constexpr uint32_t kColorSupportPresent = 0x1;
constexpr uint32_t kBitsPerColor = 8;
constexpr uint32_t kBitsPerColorHdr = 10;
// BT.709 and BT.2020 chromaticities of the colour description of an output.
constexpr float kaPrimaries709[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
constexpr float kaPrimaries2020[8] = {0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, 0.3127f, 0.3290f};
constexpr float kMinLuminanceHdr = 0.01f; // nits

// Knobs and counters; guarded by lock.
struct SState
{
    std::mutex lock;
    bool fOccluded = false;
    uint64_t generation = 1;
    bool fTearing = true;
    bool fOutput6 = true;
    uint32_t hdrColorSpace = kColorSpaceRgbG2084P2020;
    int cSwapChainLive = 0;
    uint32_t iDump = 0;
};

SState &State()
{
    static SState s_state;
    return s_state;
}

} // namespace

HRESULT COutput::GetDisplayModeList(uint32_t format, std::vector<SModeDesc> *pmodes) const
{
    pmodes->clear();
    for (uint32_t i = 0; i < disp::MonitorCount(); ++i) {
        if (reinterpret_cast<uintptr_t>(disp::MonitorHandle(i)) != hMonitor)
            continue;
        disp::SMonitorDesc desc;
        if (!disp::GetMonitorDesc(i, &desc))
            return d3d12::kErrNotFound;
        for (const disp::SMode &mode : desc.modes)
            if (!mode.stereo && !mode.hdr)
                pmodes->push_back(
                    {mode.width, mode.height, mode.refreshNumerator, mode.refreshDenominator, format});
        return d3d12::kOk;
    }
    return d3d12::kErrNotFound; // the output is gone
}

HRESULT COutput::GetDesc1(SDesc1 *pdesc) const
{
    uint32_t hdrColorSpace;
    {
        SState &st = State();
        std::lock_guard<std::mutex> guard(st.lock);
        if (!st.fOutput6)
            return d3d12::kErrNoInterface;
        hdrColorSpace = st.hdrColorSpace;
    }
    for (uint32_t i = 0; i < disp::MonitorCount(); ++i) {
        if (reinterpret_cast<uintptr_t>(disp::MonitorHandle(i)) != hMonitor)
            continue;
        disp::SMonitorDesc desc;
        if (!disp::GetMonitorDesc(i, &desc))
            return d3d12::kErrNotFound;
        const float *pprimaries = desc.hdrSupported ? kaPrimaries2020 : kaPrimaries709;
        *pdesc = {};
        pdesc->colorSpace = desc.hdrSupported ? hdrColorSpace : kColorSpaceRgbG22P709;
        pdesc->redPrimary[0] = pprimaries[0];
        pdesc->redPrimary[1] = pprimaries[1];
        pdesc->greenPrimary[0] = pprimaries[2];
        pdesc->greenPrimary[1] = pprimaries[3];
        pdesc->bluePrimary[0] = pprimaries[4];
        pdesc->bluePrimary[1] = pprimaries[5];
        pdesc->whitePoint[0] = pprimaries[6];
        pdesc->whitePoint[1] = pprimaries[7];
        pdesc->minLuminance = desc.hdrSupported ? kMinLuminanceHdr : 0.0f;
        pdesc->maxLuminance = desc.maxLuminance;
        pdesc->maxFullFrameLuminance = desc.maxLuminance;
        pdesc->bitsPerColor = desc.hdrSupported ? kBitsPerColorHdr : kBitsPerColor;
        return d3d12::kOk;
    }
    return d3d12::kErrNotFound;
}

CSwapChain::CSwapChain(d3d12::CDevice *pdevice, d3d12::CCommandQueue *pqueue, const SSwapChainDesc &desc)
    : m_pdevice(pdevice), m_pqueue(pqueue), m_desc(desc)
{
    m_pdevice->AddRef();
    m_pqueue->AddRef();
    m_abuffer.reserve(kcBufferMax);
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    ++st.cSwapChainLive;
}

CSwapChain::~CSwapChain()
{
    ReleaseBuffers();
    m_pqueue->Release();
    m_pdevice->Release();
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    --st.cSwapChainLive;
}

uint32_t CSwapChain::Release()
{
    const uint32_t cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return cRef;
}

HRESULT CSwapChain::MakeBuffers()
{
    d3d12::SResourceDesc desc;
    desc.width = m_desc.width;
    desc.height = m_desc.height;
    desc.format = m_desc.format;
    desc.arraySize = m_desc.fStereo ? 2 : 1;
    desc.initialState = d3d12::kStatePresent;
    for (uint32_t i = 0; i < m_desc.cBuffer; ++i) {
        d3d12::CResource *pbuffer = nullptr;
        const HRESULT hr = m_pdevice->CreateCommittedResource(desc, &pbuffer);
        if (hr != d3d12::kOk) {
            ReleaseBuffers();
            return hr;
        }
        m_abuffer.push_back(pbuffer);
    }
    m_iBack = 0;
    return d3d12::kOk;
}

void CSwapChain::ReleaseBuffers()
{
    for (d3d12::CResource *pbuffer : m_abuffer)
        pbuffer->Release();
    m_abuffer.clear();
    m_pLastPresented = nullptr;
}

HRESULT CSwapChain::GetDesc(SSwapChainDesc *pdesc) const
{
    if (!pdesc)
        return d3d12::kErrInvalidArg;
    *pdesc = m_desc;
    return d3d12::kOk;
}

HRESULT CSwapChain::GetBuffer(uint32_t index, d3d12::CResource **ppbuffer)
{
    if (!ppbuffer || index >= m_abuffer.size())
        return d3d12::kErrInvalidArg;
    m_abuffer[index]->AddRef();
    *ppbuffer = m_abuffer[index];
    return d3d12::kOk;
}

HRESULT CSwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
    constexpr uint32_t kSyncIntervalMax = 4;
    if (syncInterval > kSyncIntervalMax || ((flags & kPresentAllowTearing) && syncInterval != 0))
        return d3d12::kErrInvalidCall;
    if (m_pdevice->GetDeviceRemovedReason() != d3d12::kOk)
        return m_pdevice->GetDeviceRemovedReason();
    {
        SState &st = State();
        std::lock_guard<std::mutex> guard(st.lock);
        if (st.fOccluded)
            return d3d12::kStatusOccluded;
    }
    if (flags & kPresentTest) {
        ++m_cTest;
        return d3d12::kOk;
    }
    d3d12::CResource *pbuffer = m_abuffer[m_iBack];
    if (pbuffer->State() != d3d12::kStatePresent)
        m_pdevice->NoteMisuse("present of a back buffer not in the present state");
    if (std::getenv(kszDumpVariable))
        Dump(pbuffer);
    m_pLastPresented = pbuffer;
    m_iBack = (m_iBack + 1) % m_desc.cBuffer;
    ++m_cPresent;
    m_pdevice->NotePresent();
    return d3d12::kOk;
}

void CSwapChain::Dump(d3d12::CResource *pbuffer)
{
    const char *pszDir = std::getenv(kszDumpVariable);
    uint32_t iFrame;
    {
        SState &st = State();
        std::lock_guard<std::mutex> guard(st.lock);
        iFrame = st.iDump++;
    }
    wic::CBitmap bitmap;
    bitmap.width = m_desc.width;
    bitmap.height = m_desc.height;
    bitmap.rowPitch = m_desc.width * 4;
    bitmap.ab.resize(size_t(bitmap.rowPitch) * bitmap.height);
    const uint32_t cbPixel = d3d12::CbPixel(m_desc.format);
    for (uint32_t y = 0; y < m_desc.height; ++y) {
        for (uint32_t x = 0; x < m_desc.width; ++x) {
            float rgba[4];
            d3d12::LoadPixel(m_desc.format,
                             pbuffer->PbData() + size_t(y) * pbuffer->RowPitch() + size_t(x) * cbPixel, rgba);
            rgba[3] = 1.0f; // what the screen shows is opaque
            d3d12::StorePixel(d3d12::kFormatR8G8B8A8, bitmap.ab.data() + size_t(y) * bitmap.rowPitch + x * 4,
                              rgba);
        }
    }
    const std::vector<uint8_t> ab = wic::EncodePng(bitmap);
    char szPath[4096];
    std::snprintf(szPath, sizeof(szPath), "%s/frame_%05u.png", pszDir, iFrame);
    if (FILE *pfile = std::fopen(szPath, "wb")) {
        std::fwrite(ab.data(), 1, ab.size(), pfile);
        std::fclose(pfile);
    } else {
        std::fprintf(stderr, "dxgi: cannot write %s\n", szPath);
    }
}

HRESULT CSwapChain::ResizeBuffers(uint32_t cBuffer, uint32_t width, uint32_t height, uint32_t format,
                                  uint32_t flags)
{
    if (cBuffer > kcBufferMax)
        return d3d12::kErrInvalidArg;
    for (d3d12::CResource *pbuffer : m_abuffer) {
        if (pbuffer->RefCount() != 1) {
            m_pdevice->NoteMisuse("buffer resize while a back buffer is still referenced");
            return d3d12::kErrInvalidCall;
        }
    }
    ReleaseBuffers();
    if (cBuffer)
        m_desc.cBuffer = cBuffer;
    if (width)
        m_desc.width = width;
    if (height)
        m_desc.height = height;
    if (format)
        m_desc.format = format;
    m_desc.flags = flags;
    return MakeBuffers();
}

HRESULT CSwapChain::ResizeTarget(const SModeDesc &mode)
{
    m_desc.refreshNumerator = mode.refreshNumerator;
    m_desc.refreshDenominator = mode.refreshDenominator;
    return d3d12::kOk;
}

HRESULT CSwapChain::SetFullscreenState(bool fFullscreen, const COutput *)
{
    m_fFullscreen = fFullscreen;
    return d3d12::kOk;
}

HRESULT CSwapChain::GetFullscreenState(bool *pfFullscreen) const
{
    if (!pfFullscreen)
        return d3d12::kErrInvalidArg;
    *pfFullscreen = m_fFullscreen;
    return d3d12::kOk;
}

HRESULT CSwapChain::CheckColorSpaceSupport(uint32_t colorSpace, uint32_t *psupport) const
{
    if (!psupport)
        return d3d12::kErrInvalidArg;
    const bool fSupported =
        colorSpace == kColorSpaceRgbG22P709 ||
        (colorSpace == kColorSpaceRgbG2084P2020 && m_desc.format == d3d12::kFormatR10G10B10A2) ||
        (colorSpace == kColorSpaceRgbG10P709 && m_desc.format == d3d12::kFormatR16G16B16A16Float);
    *psupport = fSupported ? kColorSupportPresent : 0;
    return d3d12::kOk;
}

HRESULT CSwapChain::SetColorSpace1(uint32_t colorSpace)
{
    uint32_t support = 0;
    CheckColorSpaceSupport(colorSpace, &support);
    if (!(support & kColorSupportPresent))
        return d3d12::kErrInvalidCall;
    m_colorSpace = colorSpace;
    return d3d12::kOk;
}

HRESULT CSwapChain::SetHDRMetaData(const SHdrMetadata *pmetadata)
{
    m_fMetadata = pmetadata != nullptr;
    m_metadata = pmetadata ? *pmetadata : SHdrMetadata{};
    return d3d12::kOk;
}

CFactory::CFactory(int level) : m_level(level)
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    m_generation = st.generation;
}

uint32_t CFactory::Release()
{
    const uint32_t cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return cRef;
}

HRESULT CFactory::EnumAdapters1(uint32_t index, d3d12::CAdapter **ppadapter) const
{
    if (!ppadapter)
        return d3d12::kErrInvalidArg;
    *ppadapter = d3d12::PAdapter(int(index));
    return *ppadapter ? d3d12::kOk : d3d12::kErrNotFound;
}

HRESULT CFactory::EnumOutputs(const d3d12::CAdapter *padapter, uint32_t index, COutput *poutput) const
{
    if (!padapter || !poutput)
        return d3d12::kErrInvalidArg;
    uint32_t iOutput = 0;
    for (uint32_t i = 0; i < disp::MonitorCount(); ++i) {
        disp::SMonitorDesc desc;
        if (!disp::GetMonitorDesc(i, &desc) || d3d12::PAdapterOfOutput(desc.name) != padapter)
            continue;
        if (iOutput++ == index) {
            poutput->deviceName = desc.name;
            poutput->hMonitor = reinterpret_cast<uintptr_t>(disp::MonitorHandle(i));
            return d3d12::kOk;
        }
    }
    return d3d12::kErrNotFound;
}

bool CFactory::IsCurrent() const
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    return m_generation == st.generation;
}

bool CFactory::FTearingSupported() const
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    return st.fTearing && m_level >= 2;
}

HRESULT CFactory::CreateSwapChainForHwnd(d3d12::CCommandQueue *pqueue, const SSwapChainDesc &desc,
                                         CSwapChain **ppswap)
{
    if (m_level < 2)
        return d3d12::kErrNoInterface;
    if (desc.swapEffect != kSwapEffectFlipDiscard)
        return d3d12::kErrInvalidArg;
    return CreateSwapChain(pqueue, desc, ppswap);
}

HRESULT CFactory::CreateSwapChain(d3d12::CCommandQueue *pqueue, const SSwapChainDesc &desc,
                                  CSwapChain **ppswap)
{
    const uint32_t cBufferMin = desc.swapEffect == kSwapEffectFlipDiscard ? 2 : 1;
    if (!pqueue || !ppswap || desc.cBuffer < cBufferMin || desc.cBuffer > kcBufferMax || !desc.width ||
        !desc.height || !d3d12::CbPixel(desc.format))
        return d3d12::kErrInvalidArg;
    d3d12::CDevice *pdevice = pqueue->PDevice();
    if (pdevice->GetDeviceRemovedReason() != d3d12::kOk)
        return pdevice->GetDeviceRemovedReason();
    if (const HRESULT hr = d3d12::HrInjectedFailure("CreateSwapChain"); hr != d3d12::kOk)
        return hr;
    auto *pswap = new CSwapChain(pdevice, pqueue, desc);
    if (const HRESULT hr = pswap->MakeBuffers(); hr != d3d12::kOk) {
        pswap->Release();
        return hr;
    }
    *ppswap = pswap;
    return d3d12::kOk;
}

HRESULT CFactory::MakeWindowAssociation(void *, uint32_t)
{
    return d3d12::kOk;
}

HRESULT CreateFactoryOfLevel(int level, void **ppfactory)
{
    if (!ppfactory)
        return d3d12::kErrInvalidArg;
    if (const HRESULT hr = d3d12::HrInjectedFailure(level == 2   ? "CreateDXGIFactory2"
                                                    : level == 1 ? "CreateDXGIFactory1"
                                                                 : "CreateDXGIFactory");
        hr != d3d12::kOk)
        return hr;
    *ppfactory = new CFactory(level);
    return d3d12::kOk;
}

HRESULT CreateDXGIFactory2(uint32_t, d3d12::Iid iid, void **ppfactory)
{
    return iid == d3d12::Iid::Factory ? CreateFactoryOfLevel(2, ppfactory) : d3d12::kErrNoInterface;
}

HRESULT CreateDXGIFactory1(d3d12::Iid iid, void **ppfactory)
{
    return iid == d3d12::Iid::Factory ? CreateFactoryOfLevel(1, ppfactory) : d3d12::kErrNoInterface;
}

HRESULT CreateDXGIFactory(d3d12::Iid iid, void **ppfactory)
{
    return iid == d3d12::Iid::Factory ? CreateFactoryOfLevel(0, ppfactory) : d3d12::kErrNoInterface;
}

void SetOccluded(bool fOccluded)
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    st.fOccluded = fOccluded;
}

void InvalidateFactories()
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    ++st.generation;
}

void SetTearingSupported(bool fSupported)
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    st.fTearing = fSupported;
}

void SetOutput6Available(bool fAvailable)
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    st.fOutput6 = fAvailable;
}

void SetHdrColorSpace(uint32_t colorSpace)
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    st.hdrColorSpace = colorSpace;
}

int LiveSwapChainCount()
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    return st.cSwapChainLive;
}

void Reset()
{
    SState &st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    st.fOccluded = false;
    ++st.generation;
    st.fTearing = true;
    st.fOutput6 = true;
    st.hdrColorSpace = kColorSpaceRgbG2084P2020;
}

} // namespace dxgi
