#include "ne/sound/soundinstance.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/file/archivemgr.h"
#include "ne/script/basic.h"
#include "ne/sound/slotheaps.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/soundrules.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>

namespace {

constexpr int32_t kticksPerSecond = 1440;
// A released sound that does not loop may finish, but no longer than this.
constexpr int32_t kticksReleasedMax = 60 * kticksPerSecond;
// A stop event or fade that never reports its end is cut off after this.
constexpr int32_t kticksStoppingMax = 20 * kticksPerSecond;
// A fade ends this long after its length at the latest, reported or not.
constexpr int32_t kticksFadeGrace = 144;
// A line past its maximum duration is given this long before it is cut.
constexpr float ksecMaxDurationGrace = 0.5f;
constexpr float ksecPredictAhead = 1.0f / 15.0f;
// The media files of external sources are Vorbis-coded ".wem" files under this archive root.
constexpr uint32_t kcodecVorbis = 4;
constexpr int kirootSoundMedia = 12;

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

float SecondsSince(int32_t tick)
{
    return float(TickNow() - tick) / float(kticksPerSecond);
}

// The sound mode held now, -1 when none is.
int32_t SoundModeHeld()
{
    const int32_t mode = ActiveSoundMode();
    return mode > 0 || CSoundModeHolds(0) > 0 ? mode : -1;
}

// The engine's thread.
void SoundEventCallback(int32_t callbackk, uint32_t idPlaying, void *pvCookie, const char *pszLabel)
{
    auto *pinst = static_cast<CSoundInstance *>(pvCookie);
    if (callbackk == sndeng::CALLBACKK_Marker) {
        pinst->OnMarker(pszLabel);
        return;
    }
    if (callbackk != sndeng::CALLBACKK_EndOfEvent)
        return;
    std::lock_guard lock(s_mutexEndReports);
    if (s_cEndReport < kcEndReportMax)
        s_aendreport[s_cEndReport++] = {pinst, idPlaying};
}

} // namespace

CSoundInstance::CSoundInstance()
    : m_tickRelease(TICK_NEVER), m_tickStop(TICK_NEVER), m_tickFade(TICK_NEVER), m_tickFadeEnd(TICK_NEVER),
      m_tickPlayStart(TICK_NEVER)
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
    pinst->m_modeStamp = SoundModeHeld();
    pinst->m_idEvent = SoundIdFromHash(hashEvent);
    if (pinst->m_idEvent == 0) {
        pinst->m_state = SOUNDINSTS_Failed;
    } else {
        if (const SSoundInfoData::SEventInfo *pinfo = PSoundEventInfo(pinst->m_idEvent)) {
            pinst->m_idStopEvent = pinfo->m_idStop;
            pinst->m_fLooping = pinfo->m_fLooping != 0;
        }
        if (const CSoundRules *prules = g_psoundrules) {
            pinst->m_fOccludable = !prules->FNoOcclusionEvent(hashEvent);
            pinst->m_fWantsHeroDistance = prules->FHeroDistanceEvent(hashEvent);
            pinst->m_fWantsClosingSpeed = prules->FClosingSpeedEvent(hashEvent);
        }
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
    if (m_pemitter->m_emitterk == EMITTERK_MultiPoint && g_psoundrules)
        g_psoundrules->ForgetMultiPointInstance(this);
    ReleaseSpeech();
    delete[] m_astrMarker;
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
    ReleaseSpeech();
}

void CSoundInstance::ReleaseSpeech()
{
    if (m_pspeech)
        DropObjectRef(&m_pspeech);
}

void CSoundInstance::SetSpeechRecord(CBasic *pspeech)
{
    ReleaseSpeech();
    if (pspeech)
        TakeObjectRef(&m_pspeech, pspeech);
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
        StopIds();
        return;
    }
    const float dtFade = dt > 0.0f ? dt : 0.0f;
    sndeng::ExecuteActionOnEvent(m_idEvent, sndeng::EVENTACTION_Stop, m_pemitter->m_gameobj,
                                 int32_t(dtFade * 1000.0f), sndeng::kCurveLinear, m_idPlaying);
    m_tickFade = tickNow;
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

void CSoundInstance::Finalise()
{
    m_state = SOUNDINSTS_Finalised;
    for (uint32_t idPlaying : {m_idPlaying, m_idStopPlaying}) {
        if (idPlaying)
            sndeng::CancelEventCallback(idPlaying);
    }
    m_idPlaying = m_idStopPlaying = 0;
    ReleaseSpeech();
}

float CSoundInstance::GetPlaySeconds() const
{
    return m_secSeek >= 0.0f ? m_secSeek : m_secPlay;
}

float CSoundInstance::GetPlaySecondsPredicted() const
{
    if (m_secSeek >= 0.0f)
        return m_secSeek;
    const float sec = m_secPlay + ksecPredictAhead;
    return m_secMaxDuration > 0.0f ? std::min(sec, m_secMaxDuration) : sec;
}

float CSoundInstance::GetPlaySecondsOrElapsed() const
{
    if (m_secSeek >= 0.0f)
        return m_secSeek;
    if (m_secPlay != 0.0f)
        return m_secPlay;
    return m_tickPlayStart == TICK_NEVER ? 0.0f : SecondsSince(m_tickPlayStart);
}

void CSoundInstance::EnablePlayPosition()
{
    if (m_state == SOUNDINSTS_Created)
        m_fTrackPosition = 1;
}

void CSoundInstance::SetStartDelay(float sec)
{
    if (sec > 0.0f)
        m_tickStart += int32_t(std::lround(sec * float(kticksPerSecond)));
}

int32_t CSoundInstance::AddMarker(const char *pszLabel)
{
    if (m_cMarker >= kcMarkerMax || m_state != SOUNDINSTS_Created || !pszLabel)
        return -1;
    if (!m_astrMarker)
        m_astrMarker = new (std::nothrow) CStr[kcMarkerMax];
    if (!m_astrMarker)
        return -1;
    m_astrMarker[m_cMarker] = CStr(pszLabel);
    return m_cMarker++;
}

bool CSoundInstance::FMarkerHit(int32_t iMarker) const
{
    return iMarker >= 0 && iMarker < kcMarkerMax && (m_grfMarkerHit.load() & (1u << iMarker)) != 0;
}

uint32_t CSoundInstance::ClearMarkerHit(int32_t iMarker)
{
    if (iMarker < 0 || iMarker >= kcMarkerMax)
        return m_grfMarkerHit.load();
    return m_grfMarkerHit.fetch_and(~(1u << iMarker));
}

void CSoundInstance::OnMarker(const char *pszLabel)
{
    // The labels are written before the post only, so the engine's thread may read them.
    for (int32_t i = 0; pszLabel && i < m_cMarker; ++i) {
        if (strcasecmp(m_astrMarker[i].Psz(), pszLabel) != 0)
            continue;
        uint32_t grf = m_grfMarkerHit.load();
        while (!m_grfMarkerHit.compare_exchange_weak(grf, grf | (1u << i))) {
        }
        return;
    }
}

void CSoundInstance::Start()
{
    const int32_t tickNow = TickNow();
    if (g_soundmanager.m_cStartMute > 0 || (m_modeStamp == -1 && SoundModeHeld() != -1) || tickNow < m_tickStart)
        return;
    if (m_fLooping && m_tickRelease != TICK_NEVER) {
        m_state = SOUNDINSTS_Stopped;
        StopIds();
        return;
    }
    uint32_t grfCallback = sndeng::kCallbackEndOfEvent;
    if (m_cMarker > 0)
        grfCallback |= sndeng::kCallbackMarker;
    if (m_fTrackPosition)
        grfCallback |= sndeng::kCallbackEnableGetSourcePlayPosition;
    if (m_idLine != -1 || !m_strFile.FEmpty()) {
        const CStr strPath =
            CArchiveMgr::BuildPath(kirootSoundMedia, m_strFile.Psz(), ".wem", 0);
        const std::u16string wstrPath(CWStr::CWStrFromCStr(strPath).Pwch());
        const sndeng::SExternalSource external = {kcookieExternalSource, kcodecVorbis, wstrPath.c_str()};
        m_idPlaying = sndeng::PostEvent(m_idEvent, m_pemitter->m_gameobj, grfCallback, SoundEventCallback, this, 1,
                                        &external);
    } else {
        m_fSinglePosition = 1;
        m_idPlaying = sndeng::PostEvent(m_idEvent, m_pemitter->m_gameobj, grfCallback, SoundEventCallback, this);
    }
    if (!m_idPlaying) {
        m_state = SOUNDINSTS_Failed;
        StopIds();
        return;
    }
    m_state = SOUNDINSTS_Playing;
    if (m_tickPlayStart == TICK_NEVER)
        m_tickPlayStart = tickNow;
}

void CSoundInstance::TrackPlayPosition()
{
    if (!m_fTrackPosition)
        return;
    if (m_secSeek >= 0.0f) {
        if (sndeng::SeekOnEvent(m_idEvent, m_pemitter->m_gameobj, int32_t(m_secSeek * 1000.0f), false,
                                m_idPlaying) == sndeng::kResultSuccess) {
            m_secPlay = m_secSeek;
            m_tickPlayStart = TickNow() - int32_t(std::lround(m_secSeek * float(kticksPerSecond)));
        }
        m_secSeek = -1.0f;
        return;
    }
    if (m_fSinglePosition) {
        int32_t ms = 0;
        if (sndeng::GetSourcePlayPosition(m_idPlaying, &ms, true) == sndeng::kResultSuccess)
            m_secPlay = float(ms) / 1000.0f;
        return;
    }
    sndeng::SSourcePosition asource[8];
    uint32_t c = 8;
    if (sndeng::GetSourcePlayPositions(m_idPlaying, asource, &c, true) != sndeng::kResultSuccess)
        return;
    for (uint32_t i = 0; i < c && i < 8; ++i) {
        if (asource[i].idMedia == kcookieExternalSource) {
            m_secPlay = float(asource[i].msTime) / 1000.0f;
            return;
        }
    }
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
            StopIds();
        } else if (m_tickRelease != TICK_NEVER && m_fLooping) {
            Stop();
        } else if (m_tickRelease != TICK_NEVER && TickNow() - m_tickRelease >= kticksReleasedMax) {
            m_state = SOUNDINSTS_Failed;
            StopIds();
        } else if (m_secSeek < 0.0f && m_secMaxDuration > 0.0f &&
                   GetPlaySecondsOrElapsed() >= m_secMaxDuration + ksecMaxDurationGrace) {
            FadeOut(0.0f);
        } else {
            TrackPlayPosition();
        }
        break;
    case SOUNDINSTS_Stopping:
        if (!m_idPlaying && !m_idStopPlaying) {
            m_state = SOUNDINSTS_Ended;
            StopIds();
        } else if (TickNow() - m_tickStop >= kticksStoppingMax ||
                   (m_tickFadeEnd != TICK_NEVER && TickNow() >= m_tickFadeEnd)) {
            m_state = SOUNDINSTS_Failed;
            StopIds();
        } else {
            TrackPlayPosition();
        }
        break;
    case SOUNDINSTS_Ended:
    case SOUNDINSTS_Stopped:
    case SOUNDINSTS_Failed:
        Finalise();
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
