#pragma once

#include <cstdint>

namespace dxgi {
class CFactory;
class CSwapChain;
} // namespace dxgi
namespace d3d12 {
class CCommandQueue;
}

// The DXGI service (service slot 9): the DXGI factory and the one swap chain of the game window;
// creation, resize, exclusive fullscreen, HDR colour space and metadata, and the present with its
// tearing, occlusion and pacing rules. It also tells every other part which GPU vendor it runs on.
// Its swap-chain work runs on the application's internal render thread, one call at a time.
namespace qv {

struct SQvGraphicsConfig;
struct QvSurfaceRect;

// GPU vendor classes.
constexpr int32_t kVendorClassOther = 0;
constexpr int32_t kVendorClassAmd = 1;
constexpr int32_t kVendorClassIntel = 2;
constexpr int32_t kVendorClassNvidia = 3;

// The HDR request of a configuration.
struct QvColorSpaceRequest
{
    int32_t kind = 0;      // 0 none (SDR), 1 HDR10, 2 linear scRGB
    int32_t transfer = 0;  // 2 ST.2084, 1 linear
    int32_t primaries = 0; // 1 BT.2020, 0 BT.709
    float minLuminance = 0, maxLuminance = 0, maxContentLight = 0, maxFrameAverageLight = 0; // nits
};
QvColorSpaceRequest ColorSpaceRequest(const SQvGraphicsConfig &config);

// The record the swap-chain service hands to Present: 80 bytes.
struct QvPresentImage
{
    void *presource;
    uint32_t state;
};
struct QvPresentRecord
{
    uint32_t frameId;
    uint32_t ffxValue;
    QvPresentImage motionVectors, depth, hudless, ui;
    void *pcommandList;
};
static_assert(sizeof(QvPresentRecord) == 80, "the present record is 80 bytes");

class IQvDXGI
{
public:
    virtual ~IQvDXGI() = default;
    virtual bool Init() = 0;
    // The third argument is the Direct3D 12 direct queue of node 0.
    virtual bool CreateSwapChain(const QvSurfaceRect &size, const SQvGraphicsConfig &config,
                                 d3d12::CCommandQueue *pqueue) = 0;
    virtual void DestroySwapChain() = 0;
    virtual bool Resize(const QvSurfaceRect &size, const SQvGraphicsConfig &config) = 0;
    virtual bool FIsFullscreen() = 0;
    virtual bool SetExclusiveFullscreen(const SQvGraphicsConfig &config, const QvSurfaceRect &size) = 0;
    virtual bool FIsInFullscreenTransition() = 0;
    virtual bool SetColorSpace(const QvColorSpaceRequest &request) = 0;
    virtual const QvColorSpaceRequest &PColorSpace() = 0;
    virtual bool Present(const QvPresentRecord &record) = 0;
    virtual bool RecreateFactory() = 0;
    virtual bool FPresentTest() = 0;
    virtual void SetPacingIndex(uint32_t index) = 0;
    virtual void RefreshAdapterIds() = 0;
    virtual void SetPacingDelay(uint32_t us) = 0;
    virtual dxgi::CFactory *PFactory() = 0;
    virtual dxgi::CFactory *PFactory1() = 0;
    virtual dxgi::CSwapChain *PSwapChain() = 0;
    virtual bool FFactoryStale() = 0;
    virtual int32_t VendorClass() = 0;
    virtual uint32_t VendorId() = 0;
    virtual uint32_t DeviceId() = 0;
    virtual bool FIsListedAmdGpu() = 0;
    virtual uint32_t BufferCount() = 0;
    virtual bool FTearingSupported() = 0;
};

IQvDXGI *NewDXGI();

// Pure rules of the service.
int32_t VendorClassOf(uint32_t vendorId);
bool FIsListedAmdDevice(uint32_t vendorId, uint32_t deviceId);
// The swap chain's buffer count for a configuration (fD3D12: the driver; cNode: its node count).
uint32_t SwapChainBufferCount(const SQvGraphicsConfig &config, bool fSteamDeck, bool fD3D12, uint32_t cNode,
                              uint32_t cAmdGpu);
uint32_t SyncInterval(const SQvGraphicsConfig &config);

} // namespace qv
