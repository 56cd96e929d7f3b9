#pragma once

#include "ne/core/listcursor.h"
#include "ne/object/xodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

struct SParticleEmitterNewData;

constexpr int32_t kcidParticleSystemNewData = 968;

// A script variable that the definition copies into every instance's variable area.
struct SParticleVarBinding
{
    uint64_t hashName;
    int32_t kind; // variable kind code; -1 none
    int32_t ib;   // byte offset in the variable area
};
static_assert(sizeof(SParticleVarBinding) == 16);

// The link by which a run-time object of a definition (a system object or a system instance)
// is registered in one of the definition's lists; embedded in the object.
struct SParticleDefLink
{
    SParticleDefLink *m_pNext = nullptr;
    SParticleDefLink *m_pPrev = nullptr;
};

// One of a definition's lists of run-time objects. Walks register cursors on the list kind's
// chain, so an object may leave while a walk stands on it. Main thread.
struct SParticleDefList
{
    SParticleDefLink *m_pFirst = nullptr;
    SParticleDefLink *m_pLast = nullptr;

    void Append(SParticleDefLink *plink);
    // Takes the link out and clears it; cursors of pcurchain on it move to its neighbours. A
    // link in no list is left alone.
    void Unlink(SParticleDefLink *plink, CListCursorChain *pcurchain);
    // Unlinks every entry, head first; the entries themselves stay.
    void UnlinkAll(CListCursorChain *pcurchain);
};

// A particle-system definition (data class 968), shared by every system object and instance
// made from it: its emitters, the script variables it copies and the lists of the run-time
// objects that use it. Main thread.
struct SParticleSystemNewData : SXoData
{
    SParticleEmitterNewData **m_apemitter = nullptr; // in emitter order
    int32_t m_cEmitter = 0;
    SDataList<SParticleVarBinding> m_abinding;
    SDataList<uint8_t> m_abVarInit;  // seeds each instance's variable area
    SParticleDefList m_listSystem;   // its system objects
    SParticleDefList m_listInstance; // its live instances
    uint8_t m_grf = 0;
    int8_t m_clockk = 0;  // CLOCK_KIND
    float m_dCull = 0.0f; // metres, scaled by the quality's range scale

    // The walks over the two list kinds.
    static inline CListCursorChain s_curchainSystem;
    static inline CListCursorChain s_curchainInstance;

    SParticleSystemNewData() = default;
    SParticleSystemNewData(const SParticleSystemNewData &) = delete;
    SParticleSystemNewData &operator=(const SParticleSystemNewData &) = delete;
    // A definition made at run time deletes its instances and leaves its system objects
    // unregistered.
    ~SParticleSystemNewData();

    static void UnlinkObjects(SParticleDefList *plist) { plist->UnlinkAll(&s_curchainSystem); }

    // Clears the fragment entry that each emitter found, so that it is looked up again.
    void ForgetCachedFragments();

    // Unlink hook, after the definition has left its class's list: the instances still
    // registered are deleted and its emitters forget what they found.
    static void OnParticleDefinitionUnlinked(SLoadable *pload);
};
