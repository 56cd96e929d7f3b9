#include "ne/profile/playerprofile.h"

#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/reflect/classrec.h"

CGameState g_gamestate;

namespace {

constexpr int kResetStartup = 0;
constexpr int kResetNewGame = 1;
constexpr int kResetNewGamePlus = 2;
constexpr int kResetWarp = 3;

// Settings and saves come from outside: an index the language table lacks must not reach it.
int LanguageChecked(int language)
{
    return (language >= 0 && language < kcLanguage) ? language : -1;
}

// The language record sits below the profile, so the profile hands it its requests before main;
// the record's links are constant-initialised and therefore ready for this.
const bool s_fLinkedToLanguages = [] {
    CGameTextLanguage::s_links.pfnRequestedTextLanguage = [] {
        return int(g_gamestate.m_dataLive.m_iTextLanguage);
    };
    CGameTextLanguage::s_links.pfnRequestedVoiceLanguage = [] {
        return int(g_gamestate.m_dataLive.m_iAudioLanguage);
    };
    return true;
}();

} // namespace

bool CGameState::SetLanguages(int textLanguage, int audioLanguage)
{
    textLanguage = LanguageChecked(textLanguage);
    audioLanguage = LanguageChecked(audioLanguage);
    if (textLanguage == m_dataLive.m_iTextLanguage && audioLanguage == m_dataLive.m_iAudioLanguage)
        return false;
    m_dataLive.m_iTextLanguage = textLanguage;
    m_dataLive.m_iAudioLanguage = audioLanguage;
    MarkChanged(PROFILESECTIONK_Options);
    return true;
}

void CGameState::MarkChanged(uint32_t grfSection)
{
    if (!m_fLive || (grfSection & 0xff) == 0)
        return;
    ++m_nChange;
    m_grfChanged |= uint8_t(grfSection);
    ++m_nChangeGeneration;
}

void CGameState::Reset(int mode)
{
    if (mode < kResetStartup || mode > kResetWarp)
        return;
    const SProfileData dataKept = m_dataCommitted;
    m_dataLive = SProfileData();
    m_dataCommitted = SProfileData();
    if (mode == kResetNewGame || mode == kResetNewGamePlus) {
        m_dataLive.m_iTextLanguage = dataKept.m_iTextLanguage;
        m_dataLive.m_iAudioLanguage = dataKept.m_iAudioLanguage;
        m_dataLive.m_btnmapk = dataKept.m_btnmapk;
        m_dataLive.m_contork = dataKept.m_contork;
        m_dataLive.m_stusk = dataKept.m_stusk;
        m_dataLive.m_nStickResponse = dataKept.m_nStickResponse;
        m_dataLive.m_rumpref = dataKept.m_rumpref;
    }
    // After any reset both copies are equal, so the next save writes the reset state.
    m_dataCommitted = m_dataLive;
    ++m_nChangeGeneration;
    if (mode != kResetStartup) {
        ++m_nChange;
        m_grfChanged = PROFILESECTIONK_All;
        ++m_nChangeGeneration;
        m_fLive = 1;
    }
}

void CGameState::SetPendingGameMode(int gamemode)
{
    // The co-op session learns of it once it keeps the pending mode too.
    m_gamemodePending = uint8_t(gamemode);
}

void CGameState::UpdateSaveLoad()
{
    // No save request can be queued before the save service and the world loader's start-up
    // load exist, so there is nothing to dispatch or finish.
}

namespace {

constexpr int32_t kcidGameState = 663;

} // namespace

extern const uint32_t g_cbCGameState = sizeof(CGameState);

const SClassRecord *CGameState::PDescriptor() const
{
    return &g_aclassrec[kcidGameState];
}

int32_t CGameState::ClassId() const
{
    return kcidGameState;
}

int32_t CGameState::GetPadOption(int32_t padoptk) const
{
    switch (padoptk) {
    case PADOPTK_StickOption:
        return m_dataLive.m_stusk;
    case PADOPTK_StickResponse:
        return m_dataLive.m_nStickResponse;
    case PADOPTK_Rumble:
        return m_dataLive.m_rumpref;
    default:
        return 0;
    }
}
