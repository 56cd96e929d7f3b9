#include "ne/input/hapticssink.h"

#include "extern/standin/audioendpoint/audioendpoint.h"
#include "ne/core/servicelinks.h"
#include "ne/core/utf.h"
#include "ne/input/hapticsmgr.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kBuildVersion = (2019 << 8) + 2;
constexpr int64_t khnsBufferDuration = 0x100000; // 100 ns units, about 105 ms
constexpr size_t kcchEndpointIdMax = 258;
constexpr size_t kcbSampleAlign = 16;
constexpr char16_t kszAudioEndpointClass[] = u"AudioEndpoint";

sndeng::SPluginRegistration s_regHapticsSink = {sndeng::kPluginTypeSink, kHapticsSinkCompany,
                                                kHapticsSinkPlugin,      CreateHapticsSink,
                                                CreateHapticsSinkParams, nullptr};
// Linked at the head of the sound engine's plug-in list before main.
const sndeng::CPluginRegistrar s_registrarHapticsSink(&s_regHapticsSink);

template <class T> T *PNewFrom(sndeng::IPluginMemAlloc *palloc)
{
    void *pv = palloc->Malloc(sizeof(T));
    return pv ? new (pv) T : nullptr;
}

template <class T> void DeleteFrom(sndeng::IPluginMemAlloc *palloc, T *p)
{
    p->~T();
    palloc->Free(p);
}

std::u16string Upper(std::u16string str)
{
    for (char16_t &ch : str)
        if (ch >= u'a' && ch <= u'z')
            ch = char16_t(ch - u'a' + u'A');
    return str;
}

std::string Utf8(const std::u16string &str)
{
    std::string out(str.size() * 3 + 1, '\0');
    out.resize(Utf8FromUtf16(str.size(), str.data(), out.size(), out.data()));
    return out;
}

} // namespace

uint32_t HashEndpointId(const std::u16string &id)
{
    return sndeng::GetIDFromString(id.substr(0, kcchEndpointIdMax).c_str());
}

CAudioEndpointHaptics *CAudioEndpointHaptics::Create(sndeng::IPluginMemAlloc *palloc, uint32_t id)
{
    CAudioEndpointHaptics *pdev = PNewFrom<CAudioEndpointHaptics>(palloc);
    if (!pdev)
        return nullptr;
    audep::IMMDeviceEnumerator *penum = nullptr;
    std::vector<audep::IMMDevice *> apdev;
    if (audep::CreateDeviceEnumerator(&penum) == audep::kOk) {
        penum->EnumAudioEndpoints(audep::kDataFlowRender, audep::kStateAll, &apdev);
        penum->Release();
    }
    for (audep::IMMDevice *pmm : apdev) {
        std::u16string idEndpoint;
        if (!pdev->m_pdevice && pmm->GetId(&idEndpoint) == audep::kOk && HashEndpointId(idEndpoint) == id) {
            pdev->m_pdevice = pmm;
            continue;
        }
        pmm->Release();
    }
    if (!pdev->m_pdevice) {
        pdev->Term(palloc);
        DeleteFrom(palloc, pdev);
        return nullptr;
    }
    return pdev;
}

int32_t CAudioEndpointHaptics::Term(sndeng::IPluginMemAlloc *palloc)
{
    if (m_prender)
        m_prender->Release();
    if (m_pclient) {
        m_pclient->Stop();
        m_pclient->Release();
    }
    if (m_pdevice)
        m_pdevice->Release();
    m_prender = nullptr;
    m_pclient = nullptr;
    m_pdevice = nullptr;
    if (m_pflSamples)
        palloc->FreeAligned(m_pflSamples);
    m_pflSamples = nullptr;
    m_cFrameBuffered = 0;
    return sndeng::kResultSuccess;
}

int32_t CAudioEndpointHaptics::Start()
{
    if (m_pclient)
        m_pclient->Start();
    return sndeng::kResultSuccess;
}

void CAudioEndpointHaptics::Consume(sndeng::SAudioBuffer *pbuffer, float gainBegin, float gainEnd)
{
    // Never more than the endpoint's planes hold, whatever the engine's buffer says.
    const uint32_t cFrame = std::min<uint32_t>(pbuffer->cValidFrames, m_cFrameCapacity);
    if (cFrame == 0 || !m_pflSamples)
        return;
    const float *apflIn[2] = {pbuffer->PChannel(0), pbuffer->PChannel(1)};
    float *apflOut[2] = {m_pflSamples, m_pflSamples + m_cFrameCapacity};
    const float dGain = gainBegin == gainEnd ? 0.0f : (gainEnd - gainBegin) / float(pbuffer->cValidFrames);
    for (uint32_t i = 0; i < cFrame; ++i) {
        const float gain = gainBegin + float(i) * dGain;
        apflOut[0][i] = apflIn[0][i] * gain;
        apflOut[1][i] = apflIn[1][i] * gain;
    }
    m_cFrameBuffered = uint16_t(cFrame);
    if (cFrame < m_cFrameCapacity) {
        std::fill(apflOut[0] + cFrame, apflOut[0] + m_cFrameCapacity, 0.0f);
        std::fill(apflOut[1] + cFrame, apflOut[1] + m_cFrameCapacity, 0.0f);
        m_cFrameBuffered = m_cFrameCapacity;
    }
}

int32_t CAudioEndpointHaptics::Submit()
{
    if (!m_prender)
        return audep::kErrNotInitialized;
    uint8_t *pb = nullptr;
    int32_t hr;
    if (m_cFrameBuffered > 0) {
        hr = m_prender->GetBuffer(m_cFrameBuffered, &pb);
        if (hr == audep::kOk) {
            // The haptic pair goes to the endpoint's third and fourth channels; an endpoint with
            // fewer channels gets silence rather than a write past its frames.
            float *pfl = reinterpret_cast<float *>(pb);
            const size_t cStride = m_cChannelEndpoint;
            for (uint32_t i = 0; i < m_cFrameBuffered; ++i) {
                std::fill(pfl + cStride * i, pfl + cStride * (i + 1), 0.0f);
                if (cStride >= 4) {
                    pfl[cStride * i + 2] = m_pflSamples[i];
                    pfl[cStride * i + 3] = m_pflSamples[m_cFrameCapacity + i];
                }
            }
            std::fill(m_pflSamples, m_pflSamples + 2 * size_t(m_cFrameCapacity), 0.0f);
            hr = m_prender->ReleaseBuffer(m_cFrameBuffered, 0);
        }
    } else {
        hr = m_prender->GetBuffer(m_cFrameCapacity, &pb);
        if (hr == audep::kOk)
            hr = m_prender->ReleaseBuffer(m_cFrameCapacity, audep::kBufferFlagSilent);
    }
    m_cFrameBuffered = 0;
    return hr;
}

void CHapticsSink::DropDevice(sndeng::IPluginMemAlloc *palloc)
{
    if (!m_pdevice)
        return;
    m_pdevice->Term(palloc);
    auto *pdev = static_cast<CAudioEndpointHaptics *>(m_pdevice);
    DeleteFrom(palloc, pdev);
    m_pdevice = nullptr;
}

int32_t CHapticsSink::Term(sndeng::IPluginMemAlloc *palloc)
{
    DropDevice(palloc);
    DeleteFrom(palloc, this);
    return sndeng::kResultSuccess;
}

int32_t CHapticsSink::Reset()
{
    m_aLevel[0] = m_aLevel[1] = 0.0f;
    return m_pdevice ? m_pdevice->Start() : sndeng::kResultSuccess;
}

int32_t CHapticsSink::GetPluginInfo(sndeng::SPluginInfo *pinfo)
{
    pinfo->type = sndeng::kPluginTypeSink;
    if (m_pdevice)
        pinfo->buildVersion = kBuildVersion;
    return sndeng::kResultSuccess;
}

namespace {

// The id of the last active render endpoint that one of the pad's audio-endpoint records names.
bool FFindPadEndpoint(const SHapticsPadInfo &padinfo, uint32_t *pid)
{
    audep::IMMDeviceEnumerator *penum = nullptr;
    std::vector<audep::IMMDevice *> apdev;
    if (audep::CreateDeviceEnumerator(&penum) == audep::kOk) {
        penum->EnumAudioEndpoints(audep::kDataFlowRender, audep::kStateActive, &apdev);
        penum->Release();
    }
    bool fFound = false;
    for (audep::IMMDevice *pmm : apdev) {
        std::u16string idEndpoint;
        if (pmm->GetId(&idEndpoint) == audep::kOk) {
            const std::u16string idUpper = Upper(idEndpoint);
            for (const SHapticsDeviceProps &props : padinfo.m_adevprops) {
                if (props.setupClass != kszAudioEndpointClass ||
                    Upper(props.instanceId).find(idUpper) == std::u16string::npos)
                    continue;
                *pid = sndeng::GetIDFromString(idEndpoint.c_str());
                fFound = true;
                CoreLog("Audio", "Trying to initialize Audio Haptics on device %s with audioendpoint %s",
                        Utf8(props.displayName).c_str(), Utf8(idEndpoint).c_str());
                break;
            }
        }
        pmm->Release();
    }
    return fFound;
}

// Sets up the endpoint's client; false when a step fails. *pfOutOfMemory on a failed buffer.
bool FSetUpDevice(CAudioEndpointHaptics *pdev, sndeng::IPluginMemAlloc *palloc, uint32_t channelConfig,
                  bool *pfOutOfMemory)
{
    if (pdev->m_pdevice->Activate(&pdev->m_pclient) != audep::kOk)
        return false;
    int64_t hnsPeriod = 0;
    const audep::SWaveFormat *pformat = nullptr;
    uint32_t cFrameBuffer = 0;
    if (pdev->m_pclient->GetDevicePeriod(&hnsPeriod, nullptr) != audep::kOk ||
        pdev->m_pclient->GetMixFormat(&pformat) != audep::kOk ||
        pdev->m_pclient->Initialize(audep::kShareModeShared, 0, khnsBufferDuration, hnsPeriod, pformat,
                                    nullptr) != audep::kOk ||
        pdev->m_pclient->GetService(&pdev->m_prender) != audep::kOk ||
        pdev->m_pclient->GetBufferSize(&cFrameBuffer) != audep::kOk || pformat->cChannels == 0)
        return false;
    pdev->m_cFrameCapacity = uint16_t(cFrameBuffer / pformat->cChannels);
    pdev->m_cChannelEndpoint = pformat->cChannels;
    const size_t cb = size_t(pdev->m_cFrameCapacity) * sndeng::ChannelCount(channelConfig) * sizeof(float);
    pdev->m_pflSamples = static_cast<float *>(palloc->MallocAligned(cb, kcbSampleAlign));
    if (!pdev->m_pflSamples) {
        *pfOutOfMemory = true;
        return false;
    }
    std::memset(pdev->m_pflSamples, 0, cb);
    pdev->m_cFrameBuffered = 0;
    pdev->m_channelConfig = channelConfig;
    return true;
}

} // namespace

int32_t CHapticsSink::Init(sndeng::IPluginMemAlloc *palloc, sndeng::ISinkContext *, sndeng::IPluginParam *,
                           sndeng::SAudioFormat *pformat)
{
    DropDevice(palloc);
    pformat->channelConfig = sndeng::kChannelConfigStereo;
    m_channelConfig = sndeng::kChannelConfigStereo;
    CHapticsManager *pmgr = PHapticsManager();
    SHapticsPadInfo padinfo;
    {
        std::lock_guard<std::mutex> lockPadInfo(pmgr->m_mutexPadInfo);
        padinfo = pmgr->m_padinfo;
    }
    int32_t result = sndeng::kResultSuccess;
    uint32_t id = 0;
    if (padinfo.m_fValid && FFindPadEndpoint(padinfo, &id)) {
        if (CAudioEndpointHaptics *pdev = CAudioEndpointHaptics::Create(palloc, id)) {
            m_pdevice = pdev;
            bool fOutOfMemory = false;
            if (FSetUpDevice(pdev, palloc, m_channelConfig, &fOutOfMemory)) {
                const uint32_t cChannel = uint32_t(padinfo.m_cChannel);
                pformat->channelConfig =
                    sndeng::ChannelConfig(cChannel, sndeng::kChannelConfigTypeStandard, (1u << cChannel) - 1);
            } else {
                DropDevice(palloc);
                if (fOutOfMemory)
                    result = sndeng::kResultInsufficientMemory;
            }
        }
    }
    std::lock_guard<std::mutex> lockFlags(pmgr->m_mutexFlags);
    pmgr->m_fUpdatePending = true;
    pmgr->m_fAudioHapticsActive = m_pdevice != nullptr;
    return result;
}

int32_t CHapticsSink::FramesNeeded(uint32_t *pcFrames)
{
    *pcFrames = 0;
    return PHapticsManager()->m_fChanged.exchange(0) ? sndeng::kResultFail : 0;
}

void CHapticsSink::Consume(sndeng::SAudioBuffer *pbuffer, float gainBegin, float gainEnd)
{
    if (m_pdevice)
        m_pdevice->Consume(pbuffer, gainBegin, gainEnd);
}

void CHapticsSink::EndFrame()
{
    if (m_pdevice)
        m_pdevice->Submit();
}

sndeng::IPluginParam *CHapticsSinkParams::Clone(sndeng::IPluginMemAlloc *palloc)
{
    return PNewFrom<CHapticsSinkParams>(palloc);
}

int32_t CHapticsSinkParams::Term(sndeng::IPluginMemAlloc *palloc)
{
    DeleteFrom(palloc, this);
    return sndeng::kResultSuccess;
}

void *CreateHapticsSink(sndeng::IPluginMemAlloc *palloc)
{
    return static_cast<sndeng::ISinkPlugin *>(PNewFrom<CHapticsSink>(palloc));
}

void *CreateHapticsSinkParams(sndeng::IPluginMemAlloc *palloc)
{
    return static_cast<sndeng::IPluginParam *>(PNewFrom<CHapticsSinkParams>(palloc));
}
