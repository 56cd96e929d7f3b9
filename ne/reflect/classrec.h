#pragma once

#include <cstdint>

struct SLoadable;

// Factory of a class: one pointer argument (an arena for engine objects, the
// owning character for the AI component, ignored by data and effect
// classes) and the new, constructed instance.
using PfnClassCreate = void *(*)(void *pvArg);
// Destroys and frees an instance given untyped; null does nothing.
using PfnClassDestroy = void (*)(void *pv);
// A load hook of a data class, called on one instance.
using PfnLoadHook = void (*)(SLoadable *pload);

// The record of one class id. Plain data, fields in this order.
struct SClassRecord
{
    SClassRecord *m_pclassrecParent; // null for a root
    int32_t m_cid;                   // the record's index in the table
    int32_t m_cidLast;               // last descendant id
    SClassRecord *m_pclassrecLinked; // object class <-> definition-data class
    PfnClassCreate m_pfnCreate;      // null for a class never created by id
    PfnClassDestroy m_pfnDestroy;    // null exactly when m_pfnCreate is
    PfnLoadHook m_pmfnPostLoad;      // the four load hooks: set in the data tree,
    PfnLoadHook m_pmfnActivate;      // null elsewhere
    PfnLoadHook m_pmfnUnlink;
    PfnLoadHook m_pmfnDeactivate;
    void (*m_pfnSpare)();  // the shared no-op in data classes; never called
    uint16_t m_wSpareA;    // 0
    uint16_t m_wSpareB;    // 0
    uint8_t m_fFlagA;      // 0 or 1, per class, not inherited
    uint8_t m_fFlagB;      // 0 or 1, per class, not inherited
    uint32_t m_cbInstance; // bytes of one instance
};

constexpr int kcClassRecord = 1352; // class ids 0..1351
constexpr int32_t kcidNil = -1;

// The three roots and their ranges.
constexpr int32_t kcidBasic = 0;
constexpr int32_t kcidBasicLast = 697;
constexpr int32_t kcidLoadable = 698;
constexpr int32_t kcidLoadableLast = 1229;
constexpr int32_t kcidFx = 1230;
constexpr int32_t kcidFxLast = 1351;

// The world objects and their definitions: object class i (1..519) and data
// class i + 710 (711..1229) link to each other; the definitions of the
// engine objects are the data classes 712..1160.
constexpr int32_t kcidSpawnable = 1;
constexpr int32_t kcidSpawnableLast = 519;
constexpr int32_t kcidDataOffset = 710;
constexpr int32_t kcidSpawnableData = kcidSpawnable + kcidDataOffset;
constexpr int32_t kcidLoData = 712;
constexpr int32_t kcidLoDataLast = 1160;

// One record per class id, filled by one static initialiser before the
// program's entry point and read-only afterwards; any thread reads it.
extern SClassRecord g_aclassrec[kcClassRecord];

// The record of a class id; null outside 0..1351.
const SClassRecord *PClassRecordFromClassId(int32_t cid);

// Whether class cid is class cidBase or derives from it: a range test on the
// pre-order ids. Outside the table (-1 among them) either id gives false.
bool FClassIdIsA(int32_t cid, int32_t cidBase);

// The shared no-op of the load hooks: a hook equal to it counts as the
// default, which the pack skips except for Activate.
void LoadHookDefault(SLoadable *pload);
// The shared no-op in every data record's spare slot.
void ClassSpareNoop();
