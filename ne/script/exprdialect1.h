#pragma once

#include "ne/core/ary.h"
#include "ne/script/exprcontext.h"

#include <cstdint>

class CBasic;
class CGadget;
class CGadgetManager;
class CSo;
class CStep;
struct SAnimClip;

// Types of the character condition dialect.
enum : int32_t
{
    EXPR1TYPE_Bool = 0,
    EXPR1TYPE_Int = 1,
    EXPR1TYPE_Wink = 2,
    EXPR1TYPE_Oid = 3,
    EXPR1TYPE_Gdk = 4,
    EXPR1TYPE_Sek = 5,
    EXPR1TYPE_Archk = 6,
    EXPR1TYPE_Archsk = 7,
    EXPR1TYPE_Grfsek = 8,
    EXPR1TYPE_Count = 9,
};

// The check of "target": compiles its argument with subject predicates turned to the target.
void CheckExprTarget(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs, int32_t *ptype,
                     CExprProgram *pprog);

// The two forms of the dialect: one subject (26 entries) and subject with target (35).
extern const SExprDialect g_exprdialect1Single;
extern const SExprDialect g_exprdialect1Pair;

constexpr int32_t kcExprWindowMax = 64; // windows copied from a character

// A window condition's owner: the kind in the top byte, the owner's identity below it.
struct SAnimWindowOwner
{
    static constexpr uint64_t kkindGadget = 1;  // a gadget or another object driving a slot
    static constexpr uint64_t kkindManager = 2; // the gadget manager itself
    static constexpr uint64_t kkindCurrent = 3; // the manager's current gadget
    static constexpr uint64_t kkindTimed = 4;   // a timed entry of the manager, by id

    static SAnimWindowOwner Make(const void *pv, uint64_t kind)
    {
        return {kind << 56 | (reinterpret_cast<uint64_t>(pv) & 0x00FFFFFFFFFFFFFFull)};
    }
    static SAnimWindowOwner Timed(int32_t id) { return {kkindTimed << 56 | uint32_t(id)}; }
    bool FNone() const { return u == 0; }
    friend bool operator==(SAnimWindowOwner a, SAnimWindowOwner b) { return a.u == b.u; }

    uint64_t u;
};

// One window of a character: its kind (a "WINK" value) and id (a name hash).
struct SExprWindow
{
    int32_t wink;
    uint64_t id;
};

// An interval during which a window condition is predicted to hold (game ticks).
struct SWindowInterval
{
    uint64_t id; // -1 when unknown
    int32_t tickStart;
    int32_t tickEnd;
    SAnimWindowOwner owner;
};

// A window a prediction adds to what the character's animation reports.
struct SExtraAnimWindow
{
    uint64_t id;
    int32_t tickStart;
    int32_t tickEnd; // -14400: unset
    SAnimWindowOwner owner;
};

// The facts of one character that the dialect's predicates read.
struct SExprCharFacts
{
    uint32_t grfStatus;       // bit k: a status effect of kind k
    int32_t archetype;        // -1 none
    uint32_t grfArchetypeSet; // the archetype's set mask
    uint8_t fDying;
    uint8_t fMounted;
    uint8_t fHasRider;
};

// A list of windows: 64 in place, grown on the scratch stack only while a prediction runs.
struct SExprWindowList
{
    SExprWindow *awindow;
    SAnimWindowOwner *aowner; // null for lists without owners
    int32_t c;
    int32_t cMax;
};

// The character condition dialect. Built on the stack for one evaluation (or a few in the same
// frame) and dropped; main thread.
class CExprDialect1Ctx : public CExprContext
{
public:
    // The one-subject form; bind the subject with one of the SetSubject variants.
    CExprDialect1Ctx();
    // The two-subject form: a snapshot of both characters' windows and facts. An object that
    // is not a character counts as absent.
    CExprDialect1Ctx(int32_t difficulty, CSo *psoSubject, CSo *psoTarget);

    // Inside "target", subject predicates become their target twins.
    int32_t RemapFunction(int32_t code) override;

    // Copies at most the first 64 active windows of the object.
    static void GatherAnimWindows(const CSo *pso, SExprWindowList *plist);
    static void GatherSubjectFacts(const CStep *pstep, SExprCharFacts *pfacts);

    // One-subject binding.
    void SetSubjectObject(CStep *pstep);
    void SetSubject(CStep *pstep);
    void SetSubjectFromHandle(CGadget *pgadget);
    void GatherOwnedAnimWindows();
    SAnimWindowOwner FOwnerOfClip(const SAnimClip *pclip) const;
    SAnimWindowOwner FOwnerOfWindowIndex(int32_t iWindow) const;

    // Runs the program once per owner that serves the window classes it queried; all must hold.
    bool Evaluate(const uint8_t *pb, int32_t cb);
    bool Evaluate(const CExprProgram &prog) { return Evaluate(prog.Pb(), prog.Cb()); }
    // The same owner rule for one window test, without a program.
    bool FInAnimWindowAllOwners(int32_t wink, uint64_t id);
    // The intervals ahead in which a window of that kind and id holds for every owner.
    void PredictAnimWindowIntervals(int32_t wink, uint64_t id, const CBasic *pobjExcluded,
                                    const SExtraAnimWindow *aextra, int32_t cextra,
                                    CAry<SWindowInterval> *paryInterval);

    // The one-subject "is_in_anim_window": the window must belong to the owner being evaluated
    // for its scope class.
    bool FInAnimWindowByOwner(int32_t wink, uint64_t id);
    static bool FListHasWindow(const SExprWindowList &list, int32_t wink, uint64_t id);

    int32_t m_difficulty = -1;
    SExprWindowList m_listSubject;
    SExprWindowList m_listTarget;
    SExprCharFacts m_factsSubject;
    SExprCharFacts m_factsTarget;
    uint8_t m_fTargetMode = 0;

    // One-subject binding.
    CStep *m_pstepSubject = nullptr;
    CGadget *m_pgadgetBound = nullptr;
    CGadget *m_pgadgetCurrent = nullptr;
    CGadgetManager *m_pgadgetmgr = nullptr;
    SAnimWindowOwner m_ownerCurrent = {0};
    int32_t m_grfClassQueried = 0;

private:
    void InitBase();
    void AppendWindow(int32_t wink, uint64_t id, SAnimWindowOwner owner);
    void RemoveWindow(int32_t wink, uint64_t id, SAnimWindowOwner owner);
    bool FRunFor(SAnimWindowOwner owner, const uint8_t *pb, int32_t cb);

    SExprWindow m_awindowSubject[kcExprWindowMax];
    SAnimWindowOwner m_aownerSubject[kcExprWindowMax];
    SExprWindow m_awindowTarget[kcExprWindowMax];
};
