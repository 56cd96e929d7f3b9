#include "ne/world/audiolangswitch.h"

#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/file/famgr.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/splicewaitable.h"
#include "ne/sound/worldsound.h"

namespace {

constexpr int32_t kkindPackAudio = 21;
constexpr int32_t kstatePackReleased = 0;
constexpr int32_t kPriorityLanguagePack = 31;

} // namespace

CAudioLanguageSwitch g_audiolangswitch;

CAudioLanguageSwitch::~CAudioLanguageSwitch()
{
    ReleasePackTicket(&m_pticket);
    delete m_pwaitable;
}

bool CAudioLanguageSwitch::Start(CSpliceWaitable *pwaitable, int32_t languageAudio)
{
    if (m_state != kstateIdle)
        return false;
    const int32_t languageOld = g_gametextlanguage.m_languageVoice;
    if (!g_gamestate.SetLanguages(g_gametextlanguage.m_languageText, languageAudio))
        return false;
    m_languageAudioOld = languageOld;
    m_pwaitable = pwaitable;
    g_gametextlanguage.Resolve();
    EnterState(kstateReleasing);
    return true;
}

void CAudioLanguageSwitch::EnterState(int32_t state)
{
    m_state = state;
    CStr strName;
    if (state == kstateReleasing) {
        FormatAudioLangName(&strName, m_languageAudioOld);
        CPack *ppack = g_packset.PPackFind(uint64_t(HashName(strName.Psz())));
        if (!ppack) {
            EnterState(kstateLoading);
            return;
        }
        m_pticket = PPackTicketNew(&g_packset, ppack, kstatePackReleased, kusFaClockOrigin, kPriorityLanguagePack);
        if (!m_pticket)
            EnterState(kstateLoading);
    } else if (state == kstateLoading) {
        ReloadLocalizedSoundArchive(false);
        FormatAudioLangName(&strName, g_gametextlanguage.m_languageVoice);
        CPack *ppack = PPackFindOrCreate(&g_packset, strName.Psz(), kkindPackAudio);
        m_pticket = ppack ? PPackTicketNew(&g_packset, ppack, kstatePackSpawned, kusFaClockOrigin,
                                           kPriorityLanguagePack)
                          : nullptr;
        CBasic *pbasicPack = ppack;
        DropObjectRef(&pbasicPack);
    }
}

void CAudioLanguageSwitch::Update()
{
    if (m_state == kstateIdle)
        return;
    // A ticket that reports any result has finished; no error reaches the waitable.
    if (m_pticket && m_pticket->m_result == CPackTicket::kResultPending)
        return;
    ReleasePackTicket(&m_pticket);
    if (m_state == kstateReleasing) {
        EnterState(kstateLoading);
        return;
    }
    m_state = kstateIdle;
    CSpliceWaitable *pwaitable = m_pwaitable;
    m_pwaitable = nullptr;
    if (pwaitable) {
        pwaitable->Complete(kSpliceOutcomeRunNow);
        delete pwaitable;
    }
}
