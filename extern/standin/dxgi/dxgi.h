#pragma once

#include "extern/standin/d3d12/d3d12.h"

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for DXGI on a headless host: a factory over the d3d12 stand-in's adapters, the display
// outputs of the display stand-in wired to them with their modes and colour spaces, and swap chains
// whose buffers are real textures that rotate on every present. A present checks that the back
// buffer was handed back in the present state. With QUILLMARCH_PRESENT_DUMP=<dir> every presented
// frame is written there as a PNG file ("frame_%05u.png"). Knobs for tests: occlusion, a stale
// factory, tearing support, missing DXGI 1.6 interfaces.
// Any thread may call; the factory's objects are reference counted like the device's.
namespace dxgi {

using d3d12::HRESULT;

constexpr uint32_t kPresentTest = 0x1;
constexpr uint32_t kPresentAllowTearing = 0x200;
constexpr uint32_t kSwapEffectDiscard = 0;
constexpr uint32_t kSwapEffectFlipDiscard = 4;
constexpr uint32_t kFlagAllowModeSwitch = 0x2;
constexpr uint32_t kFlagAllowTearing = 0x800;
constexpr uint32_t kcBufferMax = 16;

// Colour spaces (DXGI numbering).
constexpr uint32_t kColorSpaceRgbG22P709 = 0;
constexpr uint32_t kColorSpaceRgbG10P709 = 1;
constexpr uint32_t kColorSpaceRgbG2084P2020 = 12;

struct SModeDesc
{
    uint32_t width, height;
    uint32_t refreshNumerator, refreshDenominator;
    uint32_t format;
};

class COutput
{
public:
    std::string deviceName;
    uintptr_t hMonitor = 0;
    // Modes of the output in the driver's order.
    HRESULT GetDisplayModeList(uint32_t format, std::vector<SModeDesc> *pmodes) const;
    // The DXGI 1.6 description; kErrNoInterface when the knob removes it.
    struct SDesc1
    {
        uint32_t colorSpace;
        float redPrimary[2], greenPrimary[2], bluePrimary[2], whitePoint[2];
        float minLuminance, maxLuminance, maxFullFrameLuminance;
        uint32_t bitsPerColor;
    };
    HRESULT GetDesc1(SDesc1 *pdesc) const;
};

struct SHdrMetadata
{
    uint16_t redPrimary[2], greenPrimary[2], bluePrimary[2], whitePoint[2];
    uint32_t maxMasteringLuminance, minMasteringLuminance;
    uint16_t maxContentLightLevel, maxFrameAverageLightLevel;
};

struct SSwapChainDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = d3d12::kFormatR8G8B8A8;
    uint32_t cBuffer = 2; // 1..16
    uint32_t swapEffect = kSwapEffectFlipDiscard;
    uint32_t flags = 0;
    uint32_t refreshNumerator = 0, refreshDenominator = 1;
    bool fStereo = false;
    uint32_t scaling = 0;
    void *hwnd = nullptr;
};

class CSwapChain
{
public:
    uint32_t AddRef() { return ++m_cRef; }
    uint32_t Release();
    HRESULT GetDesc(SSwapChainDesc *pdesc) const;
    HRESULT GetBuffer(uint32_t index, d3d12::CResource **ppbuffer);
    uint32_t GetCurrentBackBufferIndex() const { return m_iBack; }
    HRESULT Present(uint32_t syncInterval, uint32_t flags);
    HRESULT ResizeBuffers(uint32_t cBuffer, uint32_t width, uint32_t height, uint32_t format, uint32_t flags);
    HRESULT ResizeTarget(const SModeDesc &mode);
    HRESULT SetFullscreenState(bool fFullscreen, const COutput *poutput);
    HRESULT GetFullscreenState(bool *pfFullscreen) const;
    HRESULT CheckColorSpaceSupport(uint32_t colorSpace, uint32_t *psupport) const;
    HRESULT SetColorSpace1(uint32_t colorSpace);
    HRESULT SetHDRMetaData(const SHdrMetadata *pmetadata); // null: none
    uint32_t ColorSpace() const { return m_colorSpace; }
    bool FHasMetadata() const { return m_fMetadata; }
    const SHdrMetadata &Metadata() const { return m_metadata; }
    uint64_t PresentCount() const { return m_cPresent; }
    uint64_t TestCount() const { return m_cTest; }
    d3d12::CCommandQueue *PQueue() const { return m_pqueue; }
    // Test seam: the buffer that the last present showed.
    d3d12::CResource *PLastPresented() const { return m_pLastPresented; }

private:
    friend class CFactory;
    CSwapChain(d3d12::CDevice *pdevice, d3d12::CCommandQueue *pqueue, const SSwapChainDesc &desc);
    ~CSwapChain();
    HRESULT MakeBuffers();
    void ReleaseBuffers();
    void Dump(d3d12::CResource *pbuffer);

    uint32_t m_cRef = 1;
    d3d12::CDevice *m_pdevice;      // one reference
    d3d12::CCommandQueue *m_pqueue; // one reference
    SSwapChainDesc m_desc;
    std::vector<d3d12::CResource *> m_abuffer; // one reference each
    uint32_t m_iBack = 0;
    bool m_fFullscreen = false;
    uint32_t m_colorSpace = kColorSpaceRgbG22P709;
    bool m_fMetadata = false;
    SHdrMetadata m_metadata{};
    uint64_t m_cPresent = 0;
    uint64_t m_cTest = 0;
    d3d12::CResource *m_pLastPresented = nullptr;
};

class CFactory
{
public:
    uint32_t AddRef() { return ++m_cRef; }
    uint32_t Release();
    // kErrNotFound past the last adapter.
    HRESULT EnumAdapters1(uint32_t index, d3d12::CAdapter **ppadapter) const;
    // The outputs wired to the adapter, in desktop order; kErrNotFound past the last.
    HRESULT EnumOutputs(const d3d12::CAdapter *padapter, uint32_t index, COutput *poutput) const;
    bool IsCurrent() const;
    bool FTearingSupported() const;
    bool FHasFactory2() const { return m_level >= 2; }
    int Level() const { return m_level; }
    // The flip-model creation (DXGI_SWAP_CHAIN_DESC1) and the plain one; both on a device's queue.
    HRESULT CreateSwapChainForHwnd(d3d12::CCommandQueue *pqueue, const SSwapChainDesc &desc,
                                   CSwapChain **ppswap);
    HRESULT CreateSwapChain(d3d12::CCommandQueue *pqueue, const SSwapChainDesc &desc, CSwapChain **ppswap);
    HRESULT MakeWindowAssociation(void *hwnd, uint32_t flags);

private:
    friend HRESULT CreateFactoryOfLevel(int level, void **ppfactory);
    explicit CFactory(int level);
    ~CFactory() = default;
    uint32_t m_cRef = 1;
    int m_level;
    uint64_t m_generation;
};

// The library's three entry points ("CreateDXGIFactory2", "CreateDXGIFactory1", "CreateDXGIFactory").
HRESULT CreateDXGIFactory2(uint32_t flags, d3d12::Iid iid, void **ppfactory);
HRESULT CreateDXGIFactory1(d3d12::Iid iid, void **ppfactory);
HRESULT CreateDXGIFactory(d3d12::Iid iid, void **ppfactory);
using PfnCreateFactory2 = HRESULT (*)(uint32_t, d3d12::Iid, void **);
using PfnCreateFactory = HRESULT (*)(d3d12::Iid, void **);

// Test seam.
void SetOccluded(bool fOccluded);
void InvalidateFactories(); // factories made so far report that they are no longer current
void SetTearingSupported(bool fSupported);
void SetOutput6Available(bool fAvailable);
// The colour space outputs of HDR monitors are driven in (12 by default).
void SetHdrColorSpace(uint32_t colorSpace);
int LiveSwapChainCount();
void Reset();

} // namespace dxgi
