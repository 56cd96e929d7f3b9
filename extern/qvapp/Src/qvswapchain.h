#pragma once

#include <cstdint>

// The swap-chain service (service slot 15): turns the graphics configuration into a swap chain
// on the game window's device. Create, ApplyConfig and Present run on the application's internal
// render thread while the requesting thread waits; the others on the main thread.
namespace qv {

struct SQvGraphicsConfig;

constexpr int32_t kGraphicsApiKindD3D11 = 2;
constexpr int32_t kGraphicsApiKindD3D12 = 3;

class IQvSwapChain
{
public:
    virtual ~IQvSwapChain() = default;
    // The flag of "-d3ddebug"; kept, read nowhere.
    virtual bool Init(bool fDebug) = 0;
    virtual bool FIsInitialized() = 0;
    virtual bool Create(const SQvGraphicsConfig &config) = 0;
    virtual bool FIsCreated() = 0;
    // Takes a configuration; the buffers follow a changed size.
    virtual bool ApplyConfig(const SQvGraphicsConfig &config) = 0;
    // Presents the frame that the GPU backend's 80-byte record describes.
    virtual bool Present(const void *pvPresentRecord) = 0;
    virtual int32_t GraphicsApiKind() = 0;
    // The aspect range allowed for the game image (a letterbox when narrower than the screen).
    virtual void SetLetterboxFade(bool fFadeIn, float seconds, float minAspect, float maxAspect) = 0;
};

IQvSwapChain *NewSwapChain();

} // namespace qv
