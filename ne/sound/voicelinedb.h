#pragma once

#include "ne/core/str.h"
#include "ne/reflect/datalist.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

constexpr int32_t kcidVldbData = 701;

// A voice-line table as packs carry it: key records sorted by key (signed 64-bit), each with its
// lines sorted by voice. The load hook and the line selection write the play state kept in the
// records (ready times, next variants, play counts). Main thread.
struct SVldbData : SLoadable
{
    struct SVariant
    {
        const char *m_pszFile;
        int32_t m_dtDuration; // hundredths of a second
    };

    struct SLine
    {
        uint64_t m_voice;
        SDataList<SVariant> m_avariant;
        uint64_t m_eventFirst;  // -1 none
        uint64_t m_eventSecond; // -1 none
        uint16_t m_dtCooldown;  // hundredths of a second
        uint8_t m_bProbability; // 255 always
        uint8_t m_cPlayMax;     // 0 unlimited
        int32_t m_ivariantNext;
        int32_t m_tickReady; // -14400 never used
        uint8_t m_cPlay;
    };
    static_assert(sizeof(SLine) == 56);

    struct SKey
    {
        uint64_t m_key;
        uint16_t m_dtCooldown; // hundredths of a second; 0 none
        int32_t m_tickReady;   // -14400 never used
        SLine *m_aline;        // sorted by voice (signed 64-bit, as the keys)
        int32_t m_cline;
    };
    static_assert(sizeof(SKey) == 32);

    SKey *m_akey = nullptr;
    int32_t m_ckey = 0;
    SDataList<uint8_t> m_alistReserved; // a second list the voice-line code does not read

    // The key's record (binary search), or null.
    const SKey *PKeyFind(uint64_t key) const;

    // Load hooks: Activate gives every line of several variants a random starting variant and
    // appends the table to the loaded tables; Deactivate takes it out, the others keeping their
    // order.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The loaded tables in load order.
int CVldbLoaded();
const SVldbData *PVldbLoaded(int i);

// Whether any loaded table has the key.
bool FHasVoiceLineKey(uint64_t key);
// Whether the first loaded table that has the key has a line for the voice.
bool FHasVoiceLine(uint64_t key, uint64_t voice);

class CLo;

// The outcome of a voice-line selection: the two input flags, then what to play, or why nothing
// is said.
struct SVoiceLineResult
{
    uint8_t m_fIgnoreCooldowns = 0;   // input
    uint8_t m_fIgnoreProbability = 0; // input
    CStr m_strFile;                   // empty when nothing was selected
    int64_t m_idLine = -1;            // the file name's hash, -1 when nothing was selected
    float m_secDuration = 0.0f;
    uint64_t m_eventFirst = ~0ull;
    uint64_t m_eventSecond = ~0ull;
    CStr m_strReason; // empty on success
};

// Chooses the line of the key in the voice by the tables' rules (cooldowns, chance, maximum
// plays) and moves those rules on; on failure only the reason is filled and nothing changes.
// A first event other than -1 replaces the line's own.
void SelectVoiceLine(SVoiceLineResult *presult, uint64_t key, uint64_t voice, uint64_t eventFirstOverride,
                     const CLo *pspeaker);
