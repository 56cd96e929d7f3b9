#pragma once

#include "ne/object/socomponent.h"

#include <cstdint>
#include <vector>

class CBasic;
class CLo;
class CSo;
class CXo;
struct SBreakTable;
struct SXform;

// The run-time state of one break part: its state index (0..state count, moving only forward),
// its persistent id (0 unless the part is persistent), the lock that stops every further
// transition, and whether full demolition is no longer written to the player profile.
struct SBreakPartEntry
{
    int32_t m_iState = 0;
    int32_t m_idPersist = 0;
    uint8_t m_fLocked = 0;
    uint8_t m_fCleared = 0;
    // The state whose commands are running further up the stack, -1 none: a command that moves
    // its own part treats that state as left instead of running its list again.
    int32_t m_iStateLeaving = -1;
};

// The run-time state of one split group: a link-intact flag per link, a weak reference per
// spawned piece object, and whether the group has split. Sized once; the piece slots never move
// while they hold a reference.
struct SBreakGroupEntry
{
    std::vector<uint8_t> m_afLinkIntact;
    std::vector<CBasic *> m_apPiece; // weak
    uint8_t m_fSplit = 0;
};

// The frame a break runs in: a position, a rotation quaternion (real part last) and a scale.
struct SBreakFrameXform
{
    float m_aflPos[3];
    float m_aflRot[4];
    float m_aflScale[3];

    // Rotation rows scaled by the scale, translation from the position, w = 1.
    void ToXform(SXform *pxf) const;
};

// A break running on behalf of something, pushed on the affected object's context stack for as
// long as the break runs. It lives on the caller's stack and holds plain pointers.
struct SBreakContext
{
    // Takes the head record off the stack of the object the record names; it does not search.
    static void Pop(SBreakContext *prec);

    CSo *m_psoOwner = nullptr;
    uint8_t m_fSilent = 0;
    CXo *m_pxoFrame = nullptr; // may be null
    const SBreakFrameXform *m_pxfFrame = nullptr;
    SBreakContext *m_pNext = nullptr;
};

// The break state of a solid object whose definition has a break table: an entry per part, a
// broken flag per node of the break graph, an entry per split group, the damage owner and the
// context stack. Built at spawn from a table that passed FBreakTableValid; lives as long as the
// object. Main thread.
class SBreakInstance : public CSoComponentOf<SBreakTable>
{
public:
    using CSoComponentOf::CSoComponentOf;
    ~SBreakInstance() override;

    // Sizes the entries from the table and gives persistent parts their ids.
    void Init(CSo *pso, const SSpawnArgs *pargs) override;
    // Lets go of the damage owner and the piece objects.
    void Release() override;

    // The entry of a part; null outside the table.
    SBreakPartEntry *PEntry(int32_t iPart);
    const SBreakPartEntry *PEntry(int32_t iPart) const;
    // The part is final (state index at its state count) or locked.
    bool FPartBroken(int32_t iPart) const;

    std::vector<SBreakPartEntry> m_aentry;
    std::vector<uint8_t> m_afNodeBroken;
    std::vector<SBreakGroupEntry> m_agroup;
    CBasic *m_pDamageOwner = nullptr; // weak
    SBreakContext *m_pctxHead = nullptr;
};
