#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the system's audio endpoints (device enumerator, endpoint, audio client, render
// client) on a headless host. The machine has no endpoint by default; a test adds one, and the
// endpoint keeps what was played into it. Main thread, or one caller at a time.
namespace audep {

constexpr int32_t kOk = 0;
constexpr int32_t kErrFail = int32_t(0x80004005);
constexpr int32_t kErrNotInitialized = int32_t(0x88890001);
constexpr int32_t kErrBufferTooLarge = int32_t(0x88890006);

constexpr int32_t kDataFlowRender = 0;
constexpr uint32_t kStateActive = 0x1;
constexpr uint32_t kStateAll = 0xf;
constexpr int32_t kShareModeShared = 0;
constexpr uint32_t kBufferFlagSilent = 0x2;

struct SWaveFormat
{
    uint16_t cChannels;
    uint32_t sampleRate;
    uint16_t bitsPerSample; // 32: float samples
};

class IAudioRenderClient
{
public:
    virtual int32_t GetBuffer(uint32_t cFrames, uint8_t **ppb) = 0;
    virtual int32_t ReleaseBuffer(uint32_t cFrames, uint32_t grfFlags) = 0;
    virtual void Release() = 0;

protected:
    ~IAudioRenderClient() = default;
};

class IAudioClient
{
public:
    virtual int32_t Initialize(int32_t shareMode, uint32_t grfStream, int64_t hnsBuffer, int64_t hnsPeriod,
                               const SWaveFormat *pformat, const void *pvSession) = 0;
    virtual int32_t GetDevicePeriod(int64_t *phnsDefault, int64_t *phnsMinimum) = 0;
    // The mix format, owned by the client.
    virtual int32_t GetMixFormat(const SWaveFormat **ppformat) = 0;
    virtual int32_t GetBufferSize(uint32_t *pcFrames) = 0;
    virtual int32_t GetService(IAudioRenderClient **pprender) = 0;
    virtual int32_t Start() = 0;
    virtual int32_t Stop() = 0;
    virtual void Release() = 0;

protected:
    ~IAudioClient() = default;
};

class IMMDevice
{
public:
    virtual int32_t GetId(std::u16string *pid) = 0;
    virtual int32_t Activate(IAudioClient **ppclient) = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~IMMDevice() = default;
};

class IMMDeviceEnumerator
{
public:
    // Each endpoint handed out carries a reference for the caller.
    virtual int32_t EnumAudioEndpoints(int32_t dataFlow, uint32_t grfState,
                                       std::vector<IMMDevice *> *papdev) = 0;
    virtual void Release() = 0;

protected:
    ~IMMDeviceEnumerator() = default;
};

int32_t CreateDeviceEnumerator(IMMDeviceEnumerator **ppenum);

// What a test sees of an endpoint.
struct SEndpoint
{
    std::u16string id;
    uint32_t state = kStateActive;
    uint16_t cChannels = 4;
    uint32_t cBufferFrames = 480;
    bool fFailActivate = false;
    // Played so far: interleaved float samples, and silent frames.
    std::vector<float> played;
    uint32_t cSilentFrames = 0;
    bool fInitialized = false;
    bool fStarted = false;
    int cRef = 0; // references held by callers (endpoint, clients)
};

// Adds an endpoint to the machine; the pointer stays valid until Reset.
SEndpoint *AddEndpoint(const std::u16string &id, uint16_t cChannels = 4, uint32_t cBufferFrames = 480);
SEndpoint *PEndpoint(const std::u16string &id);
// No endpoint again.
void Reset();

} // namespace audep
