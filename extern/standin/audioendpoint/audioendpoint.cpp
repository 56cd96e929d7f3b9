#include "extern/standin/audioendpoint/audioendpoint.h"

#include <memory>

namespace audep {

namespace {

class CRenderClient;

// One endpoint's audio client; lives as long as the endpoint.
class CClient final : public IAudioClient
{
public:
    explicit CClient(SEndpoint *pend) : m_pend(pend) { m_format = {pend->cChannels, 48000, 32}; }

    int32_t Initialize(int32_t shareMode, uint32_t, int64_t, int64_t, const SWaveFormat *pformat,
                       const void *) override
    {
        if (shareMode != kShareModeShared || !pformat || pformat->cChannels != m_pend->cChannels)
            return kErrFail;
        m_pend->fInitialized = true;
        return kOk;
    }
    int32_t GetDevicePeriod(int64_t *phnsDefault, int64_t *phnsMinimum) override
    {
        if (phnsDefault)
            *phnsDefault = 100000;
        if (phnsMinimum)
            *phnsMinimum = 30000;
        return kOk;
    }
    int32_t GetMixFormat(const SWaveFormat **ppformat) override
    {
        *ppformat = &m_format;
        return kOk;
    }
    int32_t GetBufferSize(uint32_t *pcFrames) override
    {
        if (!m_pend->fInitialized)
            return kErrNotInitialized;
        *pcFrames = m_pend->cBufferFrames;
        return kOk;
    }
    int32_t GetService(IAudioRenderClient **pprender) override;
    int32_t Start() override
    {
        if (!m_pend->fInitialized)
            return kErrNotInitialized;
        m_pend->fStarted = true;
        return kOk;
    }
    int32_t Stop() override
    {
        m_pend->fStarted = false;
        return kOk;
    }
    void Release() override { --m_pend->cRef; }

    SEndpoint *m_pend;
    SWaveFormat m_format;
    std::unique_ptr<CRenderClient> m_prender;
};

class CRenderClient final : public IAudioRenderClient
{
public:
    explicit CRenderClient(SEndpoint *pend) : m_pend(pend) {}

    int32_t GetBuffer(uint32_t cFrames, uint8_t **ppb) override
    {
        if (cFrames > m_pend->cBufferFrames)
            return kErrBufferTooLarge;
        m_buffer.assign(size_t(cFrames) * m_pend->cChannels, 0.0f);
        *ppb = reinterpret_cast<uint8_t *>(m_buffer.data());
        return kOk;
    }
    int32_t ReleaseBuffer(uint32_t cFrames, uint32_t grfFlags) override
    {
        if (grfFlags & kBufferFlagSilent) {
            m_pend->cSilentFrames += cFrames;
            return kOk;
        }
        m_pend->played.insert(m_pend->played.end(), m_buffer.begin(),
                              m_buffer.begin() + ptrdiff_t(cFrames) * m_pend->cChannels);
        return kOk;
    }
    void Release() override { --m_pend->cRef; }

    SEndpoint *m_pend;
    std::vector<float> m_buffer;
};

int32_t CClient::GetService(IAudioRenderClient **pprender)
{
    if (!m_pend->fInitialized)
        return kErrNotInitialized;
    if (!m_prender)
        m_prender = std::make_unique<CRenderClient>(m_pend);
    ++m_pend->cRef;
    *pprender = m_prender.get();
    return kOk;
}

class CDevice final : public IMMDevice
{
public:
    explicit CDevice(std::unique_ptr<SEndpoint> pend) : m_pend(std::move(pend)), m_client(m_pend.get()) {}

    int32_t GetId(std::u16string *pid) override
    {
        *pid = m_pend->id;
        return kOk;
    }
    int32_t Activate(IAudioClient **ppclient) override
    {
        if (m_pend->fFailActivate)
            return kErrFail;
        ++m_pend->cRef;
        *ppclient = &m_client;
        return kOk;
    }
    void AddRef() override { ++m_pend->cRef; }
    void Release() override { --m_pend->cRef; }

    std::unique_ptr<SEndpoint> m_pend;
    CClient m_client;
};

std::vector<std::unique_ptr<CDevice>> &Devices()
{
    static std::vector<std::unique_ptr<CDevice>> s_apdev;
    return s_apdev;
}

class CEnumerator final : public IMMDeviceEnumerator
{
public:
    int32_t EnumAudioEndpoints(int32_t dataFlow, uint32_t grfState, std::vector<IMMDevice *> *papdev) override
    {
        papdev->clear();
        if (dataFlow != kDataFlowRender)
            return kOk;
        for (const auto &pdev : Devices()) {
            if (pdev->m_pend->state & grfState) {
                pdev->AddRef();
                papdev->push_back(pdev.get());
            }
        }
        return kOk;
    }
    void Release() override {}
};

} // namespace

int32_t CreateDeviceEnumerator(IMMDeviceEnumerator **ppenum)
{
    static CEnumerator s_enum;
    *ppenum = &s_enum;
    return kOk;
}

SEndpoint *AddEndpoint(const std::u16string &id, uint16_t cChannels, uint32_t cBufferFrames)
{
    auto pend = std::make_unique<SEndpoint>();
    pend->id = id;
    pend->cChannels = cChannels;
    pend->cBufferFrames = cBufferFrames;
    Devices().push_back(std::make_unique<CDevice>(std::move(pend)));
    return Devices().back()->m_pend.get();
}

SEndpoint *PEndpoint(const std::u16string &id)
{
    for (const auto &pdev : Devices())
        if (pdev->m_pend->id == id)
            return pdev->m_pend.get();
    return nullptr;
}

void Reset()
{
    Devices().clear();
}

} // namespace audep
