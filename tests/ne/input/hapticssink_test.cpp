#include "extern/standin/audioendpoint/audioendpoint.h"
#include "ne/core/servicelinks.h"
#include "ne/input/hapticsmgr.h"
#include "ne/input/hapticssink.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr char16_t kszEndpoint[] = u"{0.0.0.00000000}.{pad-endpoint}";
constexpr char16_t kszOther[] = u"{0.0.0.00000000}.{speakers}";

// The main pad's information as the haptics manager holds it, the machine's endpoints, the
// sound engine's allocator and the log lines of the sink.
class HapticsSinkTest : public testing::Test
{
protected:
    HapticsSinkTest() : m_logsinkOld(g_corelogsink)
    {
        audep::Reset();
        s_lines.clear();
        g_corelogsink.pfnLogV = [](const char *pszChannel, const char *pszFormat, va_list args) {
            char sz[512];
            std::vsnprintf(sz, sizeof(sz), pszFormat, args);
            s_lines.push_back(std::string(pszChannel) + "|" + sz);
        };
        SetPadInfo(false, {});
        PHapticsManager()->m_fChanged.exchange(0);
        m_psink =
            static_cast<CHapticsSink *>(static_cast<sndeng::ISinkPlugin *>(CreateHapticsSink(&m_alloc)));
    }
    ~HapticsSinkTest() override
    {
        if (m_psink)
            m_psink->Term(&m_alloc);
        EXPECT_EQ(m_alloc.cLive, 0);
        g_corelogsink = m_logsinkOld;
        SetPadInfo(false, {});
        audep::Reset();
    }

    static void SetPadInfo(bool fValid, std::vector<SHapticsDeviceProps> adevprops)
    {
        CHapticsManager *pmgr = PHapticsManager();
        std::lock_guard<std::mutex> lock(pmgr->m_mutexPadInfo);
        pmgr->m_padinfo = {fValid, 12, 2, std::move(adevprops)};
    }
    static SHapticsDeviceProps EndpointRecord(const std::u16string &id)
    {
        return {u"AudioEndpoint", u"Pad speaker", u"SWD\\MMDEVAPI\\" + id};
    }

    int32_t Init()
    {
        m_format = {48000, 0};
        return m_psink->Init(&m_alloc, nullptr, nullptr, &m_format);
    }

    static inline std::vector<std::string> s_lines;
    SCoreLogSink m_logsinkOld;
    sndeng::CCountingAlloc m_alloc;
    sndeng::SAudioFormat m_format = {};
    CHapticsSink *m_psink = nullptr;
};

TEST_F(HapticsSinkTest, RegisteredAtTheHeadOfThePluginList)
{
    ASSERT_NE(sndeng::g_pAKPluginList, nullptr);
    const sndeng::SPluginRegistration *preg =
        sndeng::PFindPlugin(sndeng::kPluginTypeSink, kHapticsSinkCompany, kHapticsSinkPlugin);
    ASSERT_EQ(preg, sndeng::g_pAKPluginList);
    EXPECT_EQ(preg->pfnCreate, &CreateHapticsSink);
    auto *pparams = static_cast<sndeng::IPluginParam *>(preg->pfnCreateParams(&m_alloc));
    EXPECT_EQ(pparams->SetParam(0, nullptr, 0), sndeng::kResultInvalidParameter);
    sndeng::IPluginParam *pclone = pparams->Clone(&m_alloc);
    ASSERT_NE(pclone, nullptr);
    EXPECT_EQ(pclone->Term(&m_alloc), sndeng::kResultSuccess);
    EXPECT_EQ(pparams->Term(&m_alloc), sndeng::kResultSuccess);
}

TEST_F(HapticsSinkTest, WithoutAPadTheSignalIsDroppedAndTheChangeFlagIsTakenOnce)
{
    EXPECT_EQ(Init(), sndeng::kResultSuccess);
    EXPECT_EQ(m_psink->m_pdevice, nullptr);
    EXPECT_EQ(m_format.channelConfig, sndeng::kChannelConfigStereo);
    EXPECT_FALSE(PHapticsManager()->FIsActive());
    uint32_t cFrames = 7;
    EXPECT_EQ(m_psink->FramesNeeded(&cFrames), 0);
    EXPECT_EQ(cFrames, 0u);
    PHapticsManager()->Refresh(); // the pad changed: the next query fails once
    EXPECT_EQ(m_psink->FramesNeeded(&cFrames), sndeng::kResultFail);
    EXPECT_EQ(m_psink->FramesNeeded(&cFrames), 0);
    sndeng::SPluginInfo info = {};
    m_psink->GetPluginInfo(&info);
    EXPECT_EQ(info.type, sndeng::kPluginTypeSink);
}

TEST_F(HapticsSinkTest, PadsShortBuffersAndPlaysOnTheRearPair)
{
    audep::AddEndpoint(kszOther);
    audep::SEndpoint *pend = audep::AddEndpoint(kszEndpoint, 4, 1920); // capacity 1920 / 4 = 480
    SetPadInfo(true, {EndpointRecord(kszEndpoint)});
    ASSERT_EQ(Init(), sndeng::kResultSuccess);
    ASSERT_NE(m_psink->m_pdevice, nullptr);
    EXPECT_TRUE(PHapticsManager()->FIsActive());
    EXPECT_EQ(m_format.channelConfig, sndeng::ChannelConfig(2, sndeng::kChannelConfigTypeStandard, 0x3));
    EXPECT_EQ(s_lines,
              std::vector<std::string>{"Audio|Trying to initialize Audio Haptics on device Pad speaker "
                                       "with audioendpoint {0.0.0.00000000}.{pad-endpoint}"});
    EXPECT_TRUE(pend->fInitialized);
    m_psink->Reset();
    EXPECT_TRUE(pend->fStarted);

    // 100 valid frames of a 512-frame buffer: the endpoint gets 480, the last 380 silent.
    std::vector<float> afl(2 * 512, 0.5f);
    sndeng::SAudioBuffer buffer = {afl.data(), sndeng::kChannelConfigStereo, 100, 512};
    m_psink->Consume(&buffer, 1.0f, 1.0f);
    m_psink->EndFrame();
    ASSERT_EQ(pend->played.size(), size_t(480) * 4);
    EXPECT_EQ(pend->played[0], 0.0f);
    EXPECT_EQ(pend->played[2], 0.5f);
    EXPECT_EQ(pend->played[99 * 4 + 3], 0.5f);
    EXPECT_EQ(pend->played[100 * 4 + 2], 0.0f);

    // A gain ramp from 0 to 1 over 4 frames.
    pend->played.clear();
    buffer.cValidFrames = 4;
    m_psink->Consume(&buffer, 0.0f, 1.0f);
    m_psink->EndFrame();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(pend->played[size_t(i) * 4 + 2], 0.5f * 0.25f * float(i)) << i;

    // Nothing consumed: a full capacity of silence.
    m_psink->EndFrame();
    EXPECT_EQ(pend->cSilentFrames, 480u);

    // A buffer longer than the endpoint holds is cut to its capacity.
    std::vector<float> aflLong(2 * 4096, 0.25f);
    sndeng::SAudioBuffer bufferLong = {aflLong.data(), sndeng::kChannelConfigStereo, 4096, 4096};
    pend->played.clear();
    m_psink->Consume(&bufferLong, 1.0f, 1.0f);
    m_psink->EndFrame();
    EXPECT_EQ(pend->played.size(), size_t(480) * 4);
}

TEST_F(HapticsSinkTest, TheLastMatchingEndpointIsUsedAndEveryMatchLogged)
{
    audep::AddEndpoint(u"{first}", 4, 960);
    audep::SEndpoint *pendSecond = audep::AddEndpoint(u"{second}", 4, 960);
    SetPadInfo(
        true, {EndpointRecord(u"{FIRST}"), EndpointRecord(u"{Second}"), {u"Media", u"Pad", u"SWD\\{THIRD}"}});
    ASSERT_EQ(Init(), sndeng::kResultSuccess);
    EXPECT_EQ(s_lines.size(), 2u);
    EXPECT_TRUE(pendSecond->fInitialized);
    EXPECT_FALSE(audep::PEndpoint(u"{first}")->fInitialized);
}

TEST_F(HapticsSinkTest, AFailedStepLeavesNoDeviceAndAFailedBufferIsReported)
{
    audep::SEndpoint *pend = audep::AddEndpoint(kszEndpoint);
    SetPadInfo(true, {EndpointRecord(kszEndpoint)});
    pend->fFailActivate = true;
    EXPECT_EQ(Init(), sndeng::kResultSuccess);
    EXPECT_EQ(m_psink->m_pdevice, nullptr);
    EXPECT_FALSE(PHapticsManager()->FIsActive());
    pend->fFailActivate = false;
    m_alloc.cFailNext = 0;
    // The device object allocates first, then the sample buffer: fail the second.
    struct SFailSecond final : sndeng::IPluginMemAlloc
    {
        explicit SFailSecond(sndeng::CCountingAlloc *p) : palloc(p) {}
        void *Malloc(size_t cb) override { return palloc->Malloc(cb); }
        void Free(void *pv) override { palloc->Free(pv); }
        void *MallocAligned(size_t, size_t) override { return nullptr; }
        void FreeAligned(void *pv) override { palloc->FreeAligned(pv); }
        sndeng::CCountingAlloc *palloc;
    } allocFail(&m_alloc);
    m_format = {48000, 0};
    EXPECT_EQ(m_psink->Init(&allocFail, nullptr, nullptr, &m_format), sndeng::kResultInsufficientMemory);
    EXPECT_EQ(m_psink->m_pdevice, nullptr);
    EXPECT_EQ(pend->cRef, 0);
}

TEST(HapticsSink, EndpointIdsHashAsTheSoundEngineNamesThem)
{
    EXPECT_EQ(HashEndpointId(u"AbC"), sndeng::GetIDFromString(u"abc"));
    EXPECT_EQ(sndeng::GetIDFromString(u""), 0x811c9dc5u);
    const std::u16string idLong(300, u'x');
    EXPECT_EQ(HashEndpointId(idLong), sndeng::GetIDFromString(idLong.substr(0, 258).c_str()));
    EXPECT_NE(HashEndpointId(idLong), sndeng::GetIDFromString(idLong.c_str()));
}

} // namespace
