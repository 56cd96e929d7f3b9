#pragma once

#include <cstdint>

// What the application object hands the frame-generation interposer when it starts it: the
// preferences record and the version of the interface it was written against.
namespace qv {

constexpr char kszStreamlineLibrary[] = "sl.interposer.dll";
constexpr uint32_t kStreamlinePreferencesVersion = 1;
constexpr uint64_t kStreamlineSdkVersion = (uint64_t(2) << 48) | (uint64_t(4) << 32) | 0xfedc; // 2.4.0
constexpr uint32_t kStreamlineAppId = 100001; // the product's id with the GPU vendor

// Features asked for, in this order: frame generation, PC latency, latency reduction, upscaling.
constexpr uint32_t kaStreamlineFeature[] = {1000, 4, 3, 0};

struct SQvStreamlinePreferences
{
    uint32_t structVersion = kStreamlinePreferencesVersion;
    bool showConsole = false;
    uint32_t logLevel = 1;
    const wchar_t **pathsToPlugins = nullptr;
    uint32_t numPathsToPlugins = 0;
    const wchar_t *pathToLogsAndData = nullptr;
    void *allocateCallback = nullptr;
    void *releaseCallback = nullptr;
    void *logMessageCallback = nullptr;
    uint64_t flags = 2;
    const uint32_t *featuresToLoad = kaStreamlineFeature;
    uint32_t numFeaturesToLoad = 4;
    uint32_t applicationId = kStreamlineAppId;
    uint32_t engine = 0;
    const char *engineVersion = nullptr;
    const char *projectId = nullptr;
    uint32_t renderAPI = 1; // Direct3D 12
};

// Identifies a record kind to the interposer (a 128-bit id of our own for each kind).
struct SQvStreamlineStructType
{
    uint32_t a;
    uint16_t b, c;
    uint8_t d[8];
};

constexpr SQvStreamlineStructType kStreamlineAdapterInfoType = {
    0x51a7e3c1, 0x4d2b, 0x4f10, {0x9a, 0x31, 0x6e, 0x02, 0xc4, 0x58, 0xb7, 0x1d}};
constexpr uint32_t kStreamlineAdapterInfoVersion = 1;

// Names the adapter a feature query is about: by its LUID (Direct3D) or its Vulkan device.
struct SQvStreamlineAdapterInfo
{
    const void *next = nullptr;
    SQvStreamlineStructType structType = kStreamlineAdapterInfoType;
    uint32_t structVersion = kStreamlineAdapterInfoVersion;
    const uint8_t *deviceLUID = nullptr;
    uint32_t deviceLUIDSizeInBytes = 0;
    void *vkPhysicalDevice = nullptr;
};

// The camera constants of one frame that frame generation takes for the current view, in the
// interposer's record. Matrices are row-major 4x4 in the engine's row-vector convention. Options
// the view does not set keep the record's defaults.
struct SQvStreamlineConstants
{
    float cameraViewToClip[16] = {}; // the projection without the projection window
    float clipToCameraView[16] = {};
    float clipToPrevClip[16] = {}; // the reprojection
    float prevClipToClip[16] = {};
    float jitterOffset[2] = {}; // this frame's sub-pixel offset
    float mvecScale[2] = {1.0f, 1.0f};
    float cameraPos[3] = {};
    float cameraUp[3] = {};
    float cameraRight[3] = {};
    float cameraFwd[3] = {};
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float cameraFOV = 0.0f;
    float cameraAspectRatio = 0.0f;
    bool reset = false;
    bool orthographicProjection = false;
    bool depthInverted = true;
    bool cameraMotionIncluded = true;
};

using PfnStreamlineInit = int (*)(const SQvStreamlinePreferences *pprefs, uint64_t sdkVersion);
// A new frame token for the frame index into *ppvToken; 0 (eOk) on success.
using PfnStreamlineGetNewFrameToken = int (*)(void **ppvToken, const uint32_t *pframeIndex);
// The frame's camera constants with its token, for a viewport; 0 (eOk) on success.
using PfnStreamlineSetConstants = int (*)(const SQvStreamlineConstants *pconstants, void *pvFrameToken,
                                          uint32_t viewport);
using PfnStreamlineShutdown = int (*)();

// "Result::e…" for a result code of the interposer (0 "Result::eOk"); "Unknown" for others.
const char *PszStreamlineResult(int result);

constexpr int kStreamlineNotLoaded = -1; // no interposer to ask, or it lacks the query

// The interposer's answer whether the feature is supported on the adapter of that monitor:
// 0 (eOk) when it is, another result code when not, kStreamlineNotLoaded without the interposer.
int StreamlineFeatureSupport(uint32_t feature, uint32_t monitor);

} // namespace qv
