#pragma once

#include <cstdint>
#include <vector>

// The swap-chain service (service slot 15): turns the graphics configuration into a swap chain on
// the game window and into the sizes every renderer reads (back buffer, display viewport with its
// bars, output and render sizes, Surround tiles); each frame it draws the scene image, the black
// bars and the fade overlay into the back buffer. Create, ApplyConfig and Present run on the
// application's internal render thread while the posting thread waits; BeginFrame, the fades and
// the record getters on the main thread. The service takes no lock.
namespace qv {

struct SQvGraphicsConfig;
struct QvDisplayModeList;

constexpr int32_t kGraphicsApiKindD3D11 = 2;
constexpr int32_t kGraphicsApiKindD3D12 = 3;

// Aspect limits of the game image.
constexpr float kAspectMinWindowed = 1.0f;
constexpr float kAspectMinFullscreen = 1.0f;
constexpr float kAspectMaxGrid = 16.0f / 3.0f;
constexpr float kAspectMax = 16.0f / 3.0f;

// A rectangle or size with its render bounds and aspect range.
struct QvSurfaceRect
{
    int32_t x = 0, y = 0; // top-left corner in back-buffer pixels; 0 for pure sizes
    uint32_t width = 0, height = 0;
    uint32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0; // 0: no bounds
    float aspect = 0.0f; // width over height, corrected for non-square pixels
    float minAspect = 0.0f, maxAspect = 0.0f;
};

// The forced aspect ratio of a "ForcedAspectRatio" code (1 and up); 16:9 for 3 and unknown codes.
float ForcedAspect(int32_t code);
// The gamma exponent of "NormalizedGammaDecodingPower" (clamped to 0..1): 2.0, 1.0, 0.8 at 0, 0.5, 1.
float GammaExponent(float power);

// Every size the service computes for a configuration, as pure data.
struct QvSurfaceLayout
{
    QvSurfaceRect backBuffer;
    QvSurfaceRect displayViewport;
    QvSurfaceRect outputSize;
    QvSurfaceRect renderSize;
    uint32_t primaryTile = 0;
    std::vector<QvSurfaceRect> sourceTiles;
    std::vector<QvSurfaceRect> displayTiles;
    bool hasGrid = false;
    bool gridMatch = false;
};
// The layout of a configuration on a monitor (its record as the monitor service keeps it).
void ComputeSurfaceLayout(const SQvGraphicsConfig &c, const QvDisplayModeList &monitor,
                          QvSurfaceLayout *pLayout);

class IQvSwapChain
{
public:
    virtual ~IQvSwapChain() = default;
    // The flag of "-d3ddebug"; kept, read nowhere.
    virtual bool Init(bool fDebug) = 0;
    virtual bool FIsInitialized() = 0;
    virtual bool Create(const SQvGraphicsConfig &config) = 0;
    virtual bool Recreate(const SQvGraphicsConfig &config) = 0;
    virtual void Destroy() = 0;
    virtual bool FIsCreated() = 0;
    virtual bool ApplyConfig(const SQvGraphicsConfig &config) = 0;
    virtual void SetLetterboxFade(bool fFadeIn, float seconds, float minAspect, float maxAspect) = 0;
    virtual void SetSideDisplayFade(bool fFadeIn, float seconds) = 0;
    virtual void BeginFrame(bool fVrSplit, bool fSkipFade) = 0;
    virtual void BeginEye(uint32_t eye, bool fFullFrame, bool fVrSplit, bool fBackBufferFlag, bool fSkipScene,
                          bool fSkipFade) = 0;
    // Presents the frame that the 80-byte present record describes.
    virtual bool Present(const void *pvPresentRecord) = 0;
    virtual bool WaitForGpu() = 0;
    virtual int32_t GraphicsApiKind() = 0;
    virtual uint32_t TileCount() = 0;
    virtual uint32_t PrimaryTileIndex() = 0;
    virtual const QvSurfaceRect *POutputSize() = 0;
    virtual const QvSurfaceRect *PSourceTile(uint32_t i) = 0;
    virtual const QvSurfaceRect *PDisplayTile(uint32_t i) = 0;
    virtual const QvSurfaceRect *PBackBufferSize() = 0;
    virtual const QvSurfaceRect *PDisplayViewport() = 0;
    virtual const QvSurfaceRect *PRenderSize() = 0;
    // The configuration in force.
    virtual const SQvGraphicsConfig &Applied() = 0;
    virtual float FadeAlpha() = 0;
};

IQvSwapChain *NewSwapChain();

} // namespace qv
