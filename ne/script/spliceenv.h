#pragma once

#include <cstdint>

class CBasic;
struct SPropertyDesc;

// What the engine asks of a script class so far: its member names and the
// engine-to-script callbacks it answers. The compiled classes fill the
// callback entry from their members; until the virtual machine lands,
// natives and tests supply it directly.
using PfnSpliceCallback = void (*)(CBasic *pobj, int32_t evid, int cArg, const void *const *apvArg,
                                   void *pvResult);
// A class's spawn function, run with the new object and its owner.
using PfnSpliceSpawn = void (*)(CBasic *pobj, CBasic *pbasicOwner);

struct SpliceClass
{
    const uint64_t *m_amemberHash = nullptr; // HashName of each member's name
    int32_t m_cMember = 0;
    PfnSpliceCallback m_pfnCallback = nullptr; // null: the class answers no callback
    const SPropertyDesc *m_apdesc = nullptr;   // the property descriptors, object variables first
    int32_t m_cdesc = 0;

    int CountEntriesOfKind(int32_t kind) const;

    // True when every member is "OnApplyProps", "OnSpawn" or "OnPostSpawn"
    // (also for a class without members).
    bool FHasOnlySpawnHandlers() const;
};

// One script instance of an object: counted, chained from the object's
// environment list. Main thread.
class CSpliceEnv
{
public:
    int32_t m_cRef = 0;
    const SpliceClass *m_pclass = nullptr;
    CBasic *m_pobj = nullptr; // not counted: the environment lives inside the object's life
    CSpliceEnv *m_pNext = nullptr;
};

// A new environment binding pobj to pclass (count 0); null for a null class.
CSpliceEnv *PSpliceEnvNew(const SpliceClass *pclass, CBasic *pobj, CBasic *pbasicOwner, const void *pvSpawnArgs);
void AddRefSpliceEnv(CSpliceEnv *penv);
// Count - 1; at 0 the environment goes back to its slot heap. Null is ignored.
void ReleaseSpliceEnv(CSpliceEnv *penv);

// Links penv (counted) at the head of the object's environment list.
void PushSpliceEnv(CBasic *pobj, CSpliceEnv *penv);
// Unlinks the head and releases it; nothing for an object without one.
void PopSpliceEnv(CBasic *pobj);
// Releases the whole list.
void ReleaseSpliceEnvList(CBasic *pobj);

// Runs engine callback evid on the object's script class (the head
// environment's); nothing when the object has no script environment or its
// class does not answer callbacks.
void PRunSpliceCallback(CBasic *pobj, int32_t evid, int cArg = 0, const void *const *apvArg = nullptr,
                        void *pvResult = nullptr);
