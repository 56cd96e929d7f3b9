#pragma once

#include "ne/script/basic.h"

#include <cstdint>

// Change sections of the profile: what a commit copies and a save covers.
enum ProfileSectionk : uint8_t
{
    PROFILESECTIONK_Progress = 1, // slots, worlds and the rest of the progress
    PROFILESECTIONK_Gear = 2,
    PROFILESECTIONK_Options = 4,
    PROFILESECTIONK_Sagewind = 8,
    PROFILESECTIONK_All = 15,
};

// The saved record of the profile, kept as a live and a committed copy.
struct SProfileData
{
    // The option members, copied as one block.
    int32_t m_iTextLanguage = -1; // language index, -1 not set
    int32_t m_iAudioLanguage = -1;
    // Controller options.
    int32_t m_btnmapk = 0;        // button layout 0..3
    int32_t m_contork = 0;        // held orientation 0..3
    int32_t m_stusk = 0;          // stick option 0..1
    int32_t m_nStickResponse = 0; // stick response option 0..4
    int32_t m_rumpref = 0;        // rumble preference 0..2
};

// The pad options GetPadOption answers.
enum padoptk : int32_t
{
    PADOPTK_StickOption = 0,   // stusk
    PADOPTK_StickResponse = 1, // 0..4
    PADOPTK_Rumble = 2,        // rumpref
};

// The game modes of the profile's mode byte; 255 is none.
constexpr uint8_t kGamemodeNone = 255;

// The one player profile. Gameplay reads and writes m_dataLive; saves write
// m_dataCommitted. Constructed by a static initialiser; main thread only.
class CGameState : public CBasic
{
public:
    CGameState() { refcount = 1; }

    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // Stores both languages (-1 = not set) in the options; false when neither
    // changed. An index outside the language table counts as not set.
    bool SetLanguages(int textLanguage, int audioLanguage);

    // Rebuilds both copies of the profile data for a mode: 0 start-up (not
    // live afterwards), 1 new game, 2 New Game Plus (both keep the committed
    // options), 3 a world-manager reset before a warp. Other modes are ignored.
    void Reset(int mode);
    void ResetForStartup() { Reset(0); }

    // The controller options of the live copy.
    int32_t GetButtonLayout() const { return m_dataLive.m_btnmapk; }
    int32_t GetButtonLayoutVariant() const { return m_dataLive.m_contork; }
    int32_t GetPadOption(int32_t padoptk) const;

    // The game mode the next warp applies (0 story, 1 co-op, 2 New Game Plus).
    void SetPendingGameMode(int gamemode);

    // Once per frame.
    void UpdateSaveLoad();

    // Counts a change of the sections in the low byte of grfSection, while live.
    void MarkChanged(uint32_t grfSection);

    SProfileData m_dataLive;
    SProfileData m_dataCommitted;
    uint8_t m_fLive = 0; // set once a save is loaded or a game reset; no change counts before
    int32_t m_nChangeGeneration = 0;
    int32_t m_nChange = 0;
    uint8_t m_grfChanged = 0; // ProfileSectionk bits changed since the last commit
    uint8_t m_gamemodePending = kGamemodeNone;
};

extern CGameState g_gamestate;
