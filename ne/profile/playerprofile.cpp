#include "ne/profile/playerprofile.h"

#include "ne/boot/staticstr.h"
#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/core/platform_time.h"
#include "ne/reflect/classrec.h"
#include "ne/script/signalhub.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

CGameState g_gamestate;

namespace {

constexpr int kResetStartup = 0;
constexpr int kResetNewGame = 1;
constexpr int kResetNewGamePlus = 2;
constexpr int kResetWarp = 3;
constexpr int kcRequestReserved = 8;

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

CGameState::CGameState()
{
    refcount = 1;
    m_aprequest.m_memk = MEMK_GameState;
    m_aprequest.Reserve(kcRequestReserved);
}

SSaveSlot *CGameState::PSlot()
{
    if (m_keySlot.id == 0)
        return nullptr;
    for (SSaveSlot &slot : m_dataLive.m_aslot) {
        if (slot.m_bKind == m_keySlot.bKind && slot.m_id == m_keySlot.id)
            return &slot;
    }
    return nullptr;
}

SWorldProgress *CGameState::PWorld()
{
    if (m_keySlot.id == 0)
        return nullptr;
    for (SWorldProgress &world : m_dataLive.m_aworld) {
        if (world.m_id == m_keySlot.id)
            return &world;
    }
    return nullptr;
}

SModeProgress *CGameState::PModeBlock()
{
    if (FIsSagewindMode())
        return &m_dataLive.m_modeSagewind;
    if (FIsNewGamePlusMode())
        return &m_dataLive.m_modeNewGamePlus;
    return &m_dataLive.m_modeStory;
}

void CGameState::AddDemolishedId(int32_t id)
{
    std::vector<int32_t> &aid = PModeBlock()->m_aidDemolished;
    const auto it = std::lower_bound(aid.begin(), aid.end(), id);
    if (it != aid.end() && *it == id)
        return;
    aid.insert(it, id);
    MarkChanged(PROFILESECTIONK_Progress);
    RequestSave(0, PROFILESECTIONK_Progress);
}

void CGameState::RemoveDemolishedId(int32_t id)
{
    std::vector<int32_t> &aid = PModeBlock()->m_aidDemolished;
    const auto it = std::lower_bound(aid.begin(), aid.end(), id);
    if (it != aid.end() && *it == id)
        aid.erase(it);
}

bool CGameState::FHasDemolishedId(int32_t id)
{
    const std::vector<int32_t> &aid = PModeBlock()->m_aidDemolished;
    return std::binary_search(aid.begin(), aid.end(), id);
}

SHeroGearState *CGameState::PGear()
{
    return FIsSagewindMode() ? &m_dataLive.m_gearSagewind : &m_dataLive.m_gearStory;
}

double CGameState::StartTimer() const
{
    if (m_nsStart == 0)
        return -1.0;
    return double(int64_t(ksd::Platform::WallClockNs()) - m_nsStart) * 1e-9;
}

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
    if (mode == kResetNewGame || mode == kResetNewGamePlus)
        static_cast<SProfileOptions &>(m_dataLive) = dataKept;
    // After any reset both copies are equal, so the next save writes the reset state.
    m_dataCommitted = m_dataLive;
    m_strWorldSaved = CStr();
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

uint8_t ApplyPendingGameMode()
{
    constexpr int32_t kSignalProfileWorldChanged = 62;
    CGameState &gamestate = g_gamestate;
    const uint8_t gamemode = gamestate.m_gamemodePending;
    if (gamemode == kGamemodeNone || gamemode == gamestate.m_keySlot.bKind)
        return gamestate.m_keySlot.bKind;
    gamestate.m_keySlot.bKind = gamemode;
    // Between worlds the slot id is 0, which names no record.
    if (gamestate.m_keySlot.id != 0) {
        gamestate.m_dataLive.PSlotFor(gamemode, gamestate.m_keySlot.id);
        gamestate.m_dataLive.PWorldFor(gamestate.m_keySlot.id);
    }
    FireSignalNoArgs(&g_signalhub, kSignalProfileWorldChanged);
    return gamemode;
}

void CGameState::StoreCurrentWorldName(const CStr &strWorld)
{
    if (strcasecmp(strWorld.Psz(), g_strTitleWorld.Psz()) == 0 || strcmp(strWorld.Psz(), m_strWorldSaved.Psz()) == 0)
        return;
    m_strWorldSaved = strWorld;
}

STrackRef CGameState::GetTrackedMission()
{
    const SSaveSlot *pslot = PSlot();
    return pslot ? pslot->m_track : STrackRef();
}

void CGameState::StoreTrackedMission(const STrackRef &track)
{
    SSaveSlot *pslot = PSlot();
    if (!pslot)
        return;
    // Records of the same kind are the same when what they name is.
    const bool fSame = pslot->m_track.m_kind == track.m_kind &&
                       (track.m_kind == 0 ? pslot->m_track.m_chlgk == track.m_chlgk : pslot->m_track.m_id == track.m_id);
    if (fSame)
        return;
    pslot->m_track = track;
    MarkChanged(PROFILESECTIONK_Progress);
    RequestSaveBasic();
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
        return m_dataLive.m_rumprefA;
    default:
        return 0;
    }
}

void CGameState::SetSlotKey(const SSlotKey &key)
{
    constexpr int32_t kSignalProfileWorldChanged = 62;
    if (key.bKind == m_keySlot.bKind && key.id == m_keySlot.id)
        return;
    m_keySlot = key;
    // Id 0 is the time between worlds: it names no record, so none is made for it.
    if (key.id != 0) {
        m_dataLive.PSlotFor(key.bKind, key.id);
        m_dataLive.PWorldFor(key.id);
    }
    FireSignalNoArgs(&g_signalhub, kSignalProfileWorldChanged);
}

void CGameState::SetSavedTimeOfDay(float t)
{
    if (m_dataLive.m_tSavedTimeOfDay == t)
        return;
    m_dataLive.m_tSavedTimeOfDay = t;
    MarkChanged(PROFILESECTIONK_Progress);
}

void CGameState::SetSavedDay(int32_t day)
{
    if (m_dataLive.m_nSavedDay == day)
        return;
    m_dataLive.m_nSavedDay = day;
    MarkChanged(PROFILESECTIONK_Progress);
}

void CGameState::SetPhotoModeOption(bool fOn)
{
    const uint8_t f = fOn ? 1 : 0;
    if (m_dataLive.m_fPhotoModeOption == f)
        return;
    m_dataLive.m_fPhotoModeOption = f;
    MarkChanged(PROFILESECTIONK_Options);
}

int32_t CGameState::LookupRowHashedValue(uint64_t hash, int32_t row) const
{
    if (row < 0 || row >= kcLdk)
        return 0;
    return LookupMapInt(m_dataLive.m_sagewind.m_ampBestByLdk[row], hash, 0);
}

void CGameState::IncBestByLdk(uint64_t key, int32_t row)
{
    if (row < 0 || row >= kcLdk)
        return;
    CHashMap &map = m_dataLive.m_sagewind.m_ampBestByLdk[row];
    UpsertMap(&map, key, uint32_t(LookupMapInt(map, key, 0) + 1));
    MarkChanged(PROFILESECTIONK_Sagewind);
    RequestSave(0, PROFILESECTIONK_Sagewind);
}
