#pragma once

#include "extern/standin/soundengine/soundengine.h"

#include <cstdint>
#include <string>

namespace audep {
class IMMDevice;
class IAudioClient;
class IAudioRenderClient;
} // namespace audep

// The program's output sink of the sound engine's motion output: plays the two haptic channels
// on the rear channel pair of the main pad's audio endpoint when there is one, else drops them.
// Called from the sound engine's threads, one call at a time per sink; the pad information and
// the flags it shares are the haptics manager's, under its locks.

constexpr uint32_t kHapticsSinkCompany = 1011;
constexpr uint32_t kHapticsSinkPlugin = 190;

// A haptics output device, in slot order.
class IHapticsDevice
{
public:
    virtual ~IHapticsDevice() = default;
    virtual int32_t Init() = 0;
    virtual int32_t Term(sndeng::IPluginMemAlloc *palloc) = 0;
    virtual int32_t Start() = 0;
    virtual void Consume(sndeng::SAudioBuffer *pbuffer, float gainBegin, float gainEnd) = 0;
    virtual int32_t Submit() = 0;
};

// Plays on one audio endpoint.
class CAudioEndpointHaptics final : public IHapticsDevice
{
public:
    // The first render endpoint (any state) whose identifier hashes to id; null when none.
    static CAudioEndpointHaptics *Create(sndeng::IPluginMemAlloc *palloc, uint32_t id);

    int32_t Init() override { return sndeng::kResultSuccess; }
    int32_t Term(sndeng::IPluginMemAlloc *palloc) override;
    int32_t Start() override;
    void Consume(sndeng::SAudioBuffer *pbuffer, float gainBegin, float gainEnd) override;
    int32_t Submit() override;

    audep::IMMDevice *m_pdevice = nullptr;
    audep::IAudioClient *m_pclient = nullptr;
    audep::IAudioRenderClient *m_prender = nullptr;
    float *m_pflSamples = nullptr; // planar: channel 0, then channel 1 at m_cFrameCapacity
    uint32_t m_channelConfig = 0;
    uint16_t m_cFrameCapacity = 0;
    uint16_t m_cFrameBuffered = 0;
    uint16_t m_cChannelEndpoint = 0; // the mix format's channels: the stride of a frame
};

// Forwards to its device.
class CMotionSink : public sndeng::ISinkPlugin
{
public:
    IHapticsDevice *m_pdevice = nullptr;
};

class CHapticsSink final : public CMotionSink
{
public:
    int32_t Term(sndeng::IPluginMemAlloc *palloc) override;
    int32_t Reset() override;
    int32_t GetPluginInfo(sndeng::SPluginInfo *pinfo) override;
    bool FSupportMediaRelocation() const override { return false; }
    int32_t RelocateMedia(uint8_t *, uint8_t *) override { return 0; }
    int32_t Init(sndeng::IPluginMemAlloc *palloc, sndeng::ISinkContext *pctx, sndeng::IPluginParam *pparams,
                 sndeng::SAudioFormat *pformat) override;
    int32_t FramesNeeded(uint32_t *pcFrames) override;
    void Consume(sndeng::SAudioBuffer *pbuffer, float gainBegin, float gainEnd) override;
    void EndFrame() override;
    bool FIsStarved() override { return false; }
    void ResetStarvation() override {}

    float m_aLevel[2] = {}; // reset, read by nothing
    uint32_t m_channelConfig = 0;

private:
    void DropDevice(sndeng::IPluginMemAlloc *palloc);
};

class CHapticsSinkParams final : public sndeng::IPluginParam
{
public:
    int32_t SetParam(uint16_t, const void *, uint32_t) override { return sndeng::kResultInvalidParameter; }
    sndeng::IPluginParam *Clone(sndeng::IPluginMemAlloc *palloc) override;
    int32_t Init(sndeng::IPluginMemAlloc *, const void *pvBlock, uint32_t cb) override
    {
        return SetParamsBlock(pvBlock, cb);
    }
    int32_t Term(sndeng::IPluginMemAlloc *palloc) override;
    int32_t SetParamsBlock(const void *, uint32_t) override { return sndeng::kResultSuccess; }
};

void *CreateHapticsSink(sndeng::IPluginMemAlloc *palloc);
void *CreateHapticsSinkParams(sndeng::IPluginMemAlloc *palloc);

// The id the sound engine gives an endpoint identifier (at most 258 characters of it).
uint32_t HashEndpointId(const std::u16string &id);
