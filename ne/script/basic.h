#pragma once

#include "ne/core/ptrset.h"

#include <cstdint>

class CSpliceEnv;
struct SClassRecord;

constexpr uint32_t kLiveTagBasic = 0xBEDFAD96; // from construction until the destructor

// Root of the engine's reflected objects. So far only its header: the
// reference count, the live tag, the back-pointer set that weak references
// register in, and the script environment chain. Main thread.
class CBasic
{
public:
    CBasic() = default;
    CBasic(const CBasic &) = delete;
    CBasic &operator=(const CBasic &) = delete;

    // The head of every engine class's virtual table, in this order.
    virtual void Trigger() {}
    virtual void Untrigger() {}
    // Clears the live tag and every weak reference to the object.
    virtual ~CBasic();
    // The record and id of the object's own class (a constant per class).
    virtual const SClassRecord *PDescriptor() const;
    virtual int32_t ClassId() const { return 0; }
    // True: references register in the back-pointer set and the owner
    // destroys the object; false: references count and the last frees it.
    virtual bool FWeakRefs() const { return false; }

    // The script environment chain: Push makes penv (whose reference it takes over) the
    // head with the old head as its parent; Pop makes the head's parent the head.
    void PushSpliceEnv(CSpliceEnv *penv);
    void PopSpliceEnv();
    // Releases the local storage of every environment of the chain, head first.
    void ReleaseSpliceLocals();
    // Whether the script class of any environment of the chain carries the tag.
    bool FSpliceEnvHasTag(uint64_t tag) const;
    // Runs the script's "OnLabel" callback, when it has one, with the label hash.
    void RunOnLabel(uint64_t hashLabel);

    int32_t refcount = 0;
    uint32_t liveTag = kLiveTagBasic;
    CPtrSet referrers;
    CSpliceEnv *spliceEnv = nullptr; // counted head of the environment chain, or null
};

// The destroy function of every engine class with a factory: the object's
// deleting destructor, which frees the memory unless an arena made the object.
// Null does nothing.
void DeleteVirtualObject(void *pv);

// Takes a reference to pbasic (may be null) into the holder word *ppbasic,
// which must be empty: weakly held objects register the word, others count.
void TakeObjectRef(CBasic **ppbasic, CBasic *pbasic);
// Drops the reference in *ppbasic and empties it: the word leaves the
// back-pointer set, or the count falls and its last release deletes.
void DropObjectRef(CBasic **ppbasic);
