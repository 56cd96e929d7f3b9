#include "ne/sound/soundinstance.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/sound/slotheaps.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundinfo.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace {

constexpr int32_t kticksPerSecond = 1440;
// A released sound that does not loop may finish, but no longer than this.
constexpr int32_t kticksReleasedMax = 60 * kticksPerSecond;
// A stop event or fade that never reports its end is cut off after this.
constexpr int32_t kticksStoppingMax = 20 * kticksPerSecond;
// A fade ends this long after its length at the latest, reported or not.
constexpr int32_t kticksFadeGrace = 144;

struct SEndReport
{
    CSoundInstance *pinst;
    uint32_t idPlaying;
};

// End reports from the engine's thread, taken by the main thread once per frame. Reports
// beyond the capacity are dropped: the released-sound limit still ends such a sound.
constexpr int kcEndReportMax = 1024;
std::mutex s_mutexEndReports;
SEndReport s_aendreport[kcEndReportMax];
int s_cEndReport = 0;

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

// The engine's thread.
void SoundEventCallback(int32_t callbackk, uint32_t idPlaying, void *pvCookie)
{
    if (callbackk != sndeng::CALLBACKK_EndOfEvent)
        return;
    std::lock_guard lock(s_mutexEndReports);
    if (s_cEndReport < kcEndReportMax)
        s_aendreport[s_cEndReport++] = {static_cast<CSoundInstance *>(pvCookie), idPlaying};
}

} // namespace

CSoundInstance::CSoundInstance()
    : m_tickRelease(TICK_NEVER), m_tickPlayStart(TICK_NEVER), m_tickStop(TICK_NEVER),
      m_tickFadeEnd(TICK_NEVER)
{
}

CSoundInstance *CSoundInstance::PNew(CSoundEmitter *pemitter, uint64_t hashEvent)
{
    static_assert(sizeof(CSoundInstance) <= 200 && alignof(CSoundInstance) <= 8);
    void *pv = g_slotheapSoundInstance.PvAlloc();
    if (!pv)
        return nullptr;
    auto *pinst = new (pv) CSoundInstance;
    pinst->m_hashEvent = hashEvent;
    pinst->m_tickStart = TickNow();
    pinst->m_idEvent = SoundIdFromHash(hashEvent);
    if (pinst->m_idEvent == 0) {
        pinst->m_state = SOUNDINSTS_Failed;
    } else if (const SSoundInfoData::SEventInfo *pinfo = PSoundEventInfo(pinst->m_idEvent)) {
        pinst->m_idStopEvent = pinfo->m_idStop;
        pinst->m_fLooping = pinfo->m_fLooping;
    }
    pemitter->AppendInstance(pinst);
    return pinst;
}

void CSoundInstance::TakeEndReports()
{
    std::lock_guard lock(s_mutexEndReports);
    for (int i = 0; i < s_cEndReport; ++i) {
        CSoundInstance *pinst = s_aendreport[i].pinst;
        const uint32_t idPlaying = s_aendreport[i].idPlaying;
        if (pinst->m_idPlaying == idPlaying)
            pinst->m_idPlaying = 0;
        if (pinst->m_idStopPlaying == idPlaying)
            pinst->m_idStopPlaying = 0;
    }
    s_cEndReport = 0;
}

void CSoundInstance::Free()
{
    {
        // Reports still waiting for this instance must not reach the slot's next user.
        std::lock_guard lock(s_mutexEndReports);
        SEndReport *pend = std::remove_if(s_aendreport, s_aendreport + s_cEndReport,
                                          [this](const SEndReport &report) { return report.pinst == this; });
        s_cEndReport = int(pend - s_aendreport);
    }
    m_pemitter->UnlinkInstance(this);
    this->~CSoundInstance();
    g_slotheapSoundInstance.Free(this);
}

bool CSoundInstance::FActive() const
{
    return m_state == SOUNDINSTS_Created ||
           ((m_state == SOUNDINSTS_Playing || m_state == SOUNDINSTS_Stopping) &&
            (m_idPlaying != 0 || m_idStopPlaying != 0));
}

void CSoundInstance::ReleaseHandle()
{
    if (--m_cHandle == 0)
        m_tickRelease = TickNow();
}

void CSoundInstance::StopIds()
{
    for (uint32_t idPlaying : {m_idPlaying, m_idStopPlaying}) {
        if (idPlaying)
            sndeng::StopPlayingID(idPlaying);
    }
}

void CSoundInstance::Stop()
{
    if (m_state == SOUNDINSTS_Created || ((m_state == SOUNDINSTS_Playing || m_state == SOUNDINSTS_Stopping) &&
                                          (m_idPlaying != 0 || m_idStopPlaying != 0))) {
        m_state = SOUNDINSTS_Stopped;
        StopIds();
    }
}

void CSoundInstance::FadeOut(float dt)
{
    if (m_state != SOUNDINSTS_Created && m_state != SOUNDINSTS_Playing)
        return;
    const int32_t tickNow = TickNow();
    m_tickStop = tickNow;
    if (m_state == SOUNDINSTS_Created) {
        m_state = SOUNDINSTS_Ended;
        return;
    }
    if (m_idStopEvent) {
        m_idStopPlaying = sndeng::PostEvent(m_idStopEvent, m_pemitter->m_gameobj, sndeng::kCallbackEndOfEvent,
                                            SoundEventCallback, this);
        if (m_idStopPlaying) {
            m_state = SOUNDINSTS_Stopping;
        } else {
            m_state = SOUNDINSTS_Failed;
            StopIds();
        }
        return;
    }
    if (!m_idPlaying) {
        m_state = SOUNDINSTS_Ended;
        return;
    }
    const float dtFade = dt > 0.0f ? dt : 0.0f;
    sndeng::ExecuteActionOnEvent(m_idEvent, sndeng::EVENTACTION_Stop, m_pemitter->m_gameobj,
                                 int32_t(dtFade * 1000.0f), sndeng::kCurveLinear, m_idPlaying);
    m_tickFadeEnd = tickNow + int32_t(dtFade * float(kticksPerSecond)) + kticksFadeGrace;
    m_state = SOUNDINSTS_Stopping;
}

void CSoundInstance::Kill()
{
    if (m_state == SOUNDINSTS_Failed || m_state == SOUNDINSTS_Finalised)
        return;
    m_state = SOUNDINSTS_Failed;
    StopIds();
}

void CSoundInstance::Start()
{
    const int32_t tickNow = TickNow();
    if (tickNow < m_tickStart)
        return;
    if (m_fLooping && m_tickRelease != TICK_NEVER) {
        m_state = SOUNDINSTS_Stopped;
        return;
    }
    m_idPlaying = sndeng::PostEvent(m_idEvent, m_pemitter->m_gameobj, sndeng::kCallbackEndOfEvent,
                                    SoundEventCallback, this);
    if (!m_idPlaying) {
        m_state = SOUNDINSTS_Failed;
        return;
    }
    m_state = SOUNDINSTS_Playing;
    if (m_tickPlayStart == TICK_NEVER)
        m_tickPlayStart = tickNow;
}

bool CSoundInstance::FStep()
{
    const int32_t stateBefore = m_state;
    switch (m_state) {
    case SOUNDINSTS_Created:
        Start();
        break;
    case SOUNDINSTS_Playing:
        if (!m_idPlaying) {
            m_state = m_fLooping ? SOUNDINSTS_Failed : SOUNDINSTS_Ended;
        } else if (m_tickRelease != TICK_NEVER) {
            if (m_fLooping) {
                Stop();
            } else if (TickNow() - m_tickRelease >= kticksReleasedMax) {
                m_state = SOUNDINSTS_Failed;
                StopIds();
            }
        }
        break;
    case SOUNDINSTS_Stopping:
        if (!m_idPlaying && !m_idStopPlaying) {
            m_state = SOUNDINSTS_Ended;
        } else if (TickNow() - m_tickStop >= kticksStoppingMax ||
                   (m_tickFadeEnd != TICK_NEVER && TickNow() >= m_tickFadeEnd)) {
            m_state = SOUNDINSTS_Failed;
            StopIds();
        }
        break;
    case SOUNDINSTS_Ended:
    case SOUNDINSTS_Stopped:
    case SOUNDINSTS_Failed:
        m_state = SOUNDINSTS_Finalised;
        for (uint32_t idPlaying : {m_idPlaying, m_idStopPlaying}) {
            if (idPlaying)
                sndeng::CancelEventCallback(idPlaying);
        }
        m_idPlaying = m_idStopPlaying = 0;
        break;
    default:
        break;
    }
    return m_state != stateBefore;
}

void CSoundInstance::Update()
{
    while (FStep()) {
    }
}
