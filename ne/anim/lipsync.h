#pragma once

#include "ne/core/walklist.h"

#include <cstdint>

class CLo;
class CSound;

namespace Lipsync {

// A spoken line: who speaks it, its sound, and the lip animation that moves the speaker's face.
struct SVoiceLine
{
    SVoiceLine *m_pNext = nullptr;
    SVoiceLine *m_pPrev = nullptr;
    CLo *m_ploSpeaker = nullptr; // weak
    uint64_t m_hashLine = ~0ull;
    CSound *m_psound = nullptr;  // counted
    CLo *m_ploLipAnim = nullptr; // weak
};

// The speech lines: those waiting for their sound to start and those playing. So far the lists
// and the removals; lines join them with the speech requests of characters. Main thread.
class CLineManager
{
public:
    // A walk over a list moves on when its next line is removed.
    using SList = TWalkList<SVoiceLine, &SVoiceLine::m_pNext, &SVoiceLine::m_pPrev>;

    CLineManager() = default;
    CLineManager(const CLineManager &) = delete;
    CLineManager &operator=(const CLineManager &) = delete;
    ~CLineManager() { Clear(); }

    // Appends the line to the list, taking over its references; the speaker's and the lip
    // animation's pointers are registered as weak ones.
    static void Append(SList *plist, SVoiceLine *pline);

    // Every playing line of the speaker.
    void RemoveLinesOfSpeaker(const CLo *ploSpeaker);
    // Every playing line without a speaker whose line hash is the hash.
    void RemoveLinesByHash(uint64_t hash);
    // Every line of both lists.
    void Clear();

    SList m_listWaiting;
    SList m_listPlaying;

private:
    // Unlinks the line, fades its sound out over 0.1 s while it still plays, destroys its lip
    // animation, lets go of its references and frees it.
    static void RemoveLine(SList *plist, SVoiceLine *pline);
};

extern CLineManager g_linemanager;

} // namespace Lipsync
