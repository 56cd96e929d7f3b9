#pragma once

#include "ne/core/listcursor.h"
#include "ne/object/so.h"
#include "ne/phys/breakinstance.h"
#include "ne/world/handleslot.h"

#include <cstdint>

class CBreakableFragment;
struct SPhysShape;

constexpr int32_t kcidBreakableFragment = 35;
constexpr int32_t kcidDismemberFragment = 36;
// Above this many live fragments only those nearer than the farthest one kept last frame stay.
constexpr int32_t kcFragmentCrowd = 128;

// A fragment spec as the pack holds it: what to spawn, where, how fast it flies off, the effect
// site it carries and how long it lives.
struct SFragmentSpec
{
    const void *const *m_ppdef; // a record whose first word is the definition; may be null
    const void *m_pspawnset;    // spawned through instead of the definition when present
    SBreakFrameXform m_xf; // also the frame of a split group's piece
    int32_t m_nExtra; // the definition path hands on the low half
    float m_flSpeed;
    uint64_t m_hashEffectSite; // -1: none
    float m_dtLife;            // seconds; 0 or less: no fixed lifetime
    uint32_t m_nPad;
};
static_assert(sizeof(SFragmentSpec) == 80);

// A walk over the live-fragment list that fragments may leave while it runs: its cursor is the
// link it reads next, which the list moves on when the fragment that owns the link leaves.
class CFragmentListIter
{
public:
    explicit CFragmentListIter(bool fForward);
    virtual ~CFragmentListIter();
    CFragmentListIter(const CFragmentListIter &) = delete;
    CFragmentListIter &operator=(const CFragmentListIter &) = delete;

    // The fragment under the cursor, then the cursor moves past it; null at the end.
    CBreakableFragment *PNext();

    SListCursor m_cur;
};

// The live fragments in spawn order, the walks over them, their count and the farthest distance
// the cull kept this frame and last frame. Main thread.
struct CFragmentList
{
    void Append(CBreakableFragment *pfrag);
    // Moves every walk that would read the fragment's links on, then unlinks it.
    static void Unlink(CFragmentList *plist, CBreakableFragment *pfrag);

    CBreakableFragment *m_pHead = nullptr;
    CBreakableFragment *m_pTail = nullptr;
    CListCursorChain m_curchain; // the walks over the list
    int32_t m_cLive = 0;
    float m_distKeptThis = 0;
    float m_distKeptPrev = 0;
};
extern CFragmentList g_fraglist;

// Once per frame, before the culls: this frame's farthest kept distance becomes last frame's.
void ResetFragmentCullDistance();
// World unload: every live fragment is destroyed.
void DestroyAllBreakableFragments();

// A loose piece of a break: it flies off, tumbles, collides with neither other fragments nor,
// when asked, characters, and is destroyed when it expires, is discarded, is too far from the
// view for its age, loses to a crowd of fragments, or leaves the view. Main thread.
class CBreakableFragment : public CSo
{
public:
    CBreakableFragment();
    ~CBreakableFragment() override;
    QM_CLASS_IDENTITY(kcidBreakableFragment)

    // The solid object's spawn, then it shows as an object added by a break.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    // The solid object's refresh; then it joins the live list and the cull, and its fade starts
    // after a time that grows with its size.
    void RefreshWorldState() override;
    // Leaves the live list and the cull, then the solid object's despawn.
    void Despawn() override;

    // Contacts with other fragments, and with characters when the fragment ignores them, are
    // rejected.
    static bool FAcceptContact(void *pvFragment, const SPhysShape *pshapeOther);
    // Once per frame: destroys the fragment at the first keep test that fails.
    void UpdateCull();

    class CCullUpdater final : public CHandleSlot
    {
    public:
        explicit CCullUpdater(CBreakableFragment *pfrag) : CHandleSlot(0), m_pfrag(pfrag) {}
        void Run() override { m_pfrag->UpdateCull(); }
        CBasic *POwner() override;
        CBreakableFragment *m_pfrag;
    };

    CCullUpdater m_updater{this};
    CBreakableFragment *m_pNext = nullptr;
    CBreakableFragment *m_pPrev = nullptr;
    CBasic *m_pBreakable = nullptr; // weak; set by a split
    int32_t m_iGroup = -1;
    int32_t m_iPiece = -1;
    int32_t m_nPieceExtra = -1;
    int32_t m_tickFadeStart = -14400;
    int32_t m_tickExpiry = 2147483647;
    uint8_t m_fDiscard = 0;
    uint8_t m_fIgnoreCharacters = 0;

private:
    bool m_fListed = false;
};

// A dismembered limb: a fragment under a class of its own.
class CDismemberFragment final : public CBreakableFragment
{
public:
    QM_CLASS_IDENTITY(kcidDismemberFragment)
};
