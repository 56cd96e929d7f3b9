#pragma once

#include "ne/core/ptrset.h"
#include "ne/math/vec.h"

#include <cstdint>

class CLo;

// A world object found by name: the hero's names, the world's name table
// (nearest to the asking object). Null for -1 and for an unknown name.
CLo *PLoFindByName(uint64_t nameid, CLo *ploAsking);

// A name-based handle: keeps the target's name id, holds the target weakly
// (its despawn nulls the object word) and can resolve the id again.
struct SLoHandle
{
    SLoHandle() = default;
    SLoHandle(const SLoHandle &) = delete;
    SLoHandle &operator=(const SLoHandle &) = delete;
    ~SLoHandle() { SetIdQuiet(~0ull); }

    void InitFromObject(CLo *plo) { SetObject(plo); }
    void InitFromId(uint64_t nameid, CLo *ploAsking);
    // Holds plo (re-registering only when it changes); bound when not null.
    void SetObject(CLo *plo);
    // A new id drops the object without resolving.
    void SetIdQuiet(uint64_t nameid);
    // A new id drops the object and resolves the id.
    void SetId(uint64_t nameid, CLo *ploAsking);

    uint64_t m_nameid = ~0ull;
    CLo *m_plo = nullptr; // weak: its address is registered with the target
    bool m_fBound = false;

private:
    void Hold(CLo *plo);
};

// A weak reference with a value carried alongside the target.
struct SLoRef
{
    SLoRef() = default;
    SLoRef(const SLoRef &) = delete;
    SLoRef &operator=(const SLoRef &) = delete;
    ~SLoRef() { Clear(); }

    void SetTarget(CLo *plo, const SVec4 &value, uint8_t flag);
    void Clear();

    void *m_pvUnused = nullptr;
    SVec4 m_value = {0, 0, 0, 0};
    CLo *m_plo = nullptr;                  // weak
    IPtrSetWatcher *m_pwatcher = nullptr;  // null: the target word itself is registered
    uint8_t m_flag = 0;
};

// A point in an object's space that survives the object: when the object
// despawns the point freezes at its last world position.
struct SObjectPoint final : IPtrSetWatcher
{
    SObjectPoint() = default;
    SObjectPoint(const SObjectPoint &) = delete;
    SObjectPoint &operator=(const SObjectPoint &) = delete;
    ~SObjectPoint() { Unregister(); }

    void Init(CLo *plo, const SVec4 &posLocal);
    void Copy(const SObjectPoint &other);
    SVec4 GetPosWorld() const;
    void OnTargetGone(void *pvTarget) override;

    void *m_pvUnused = nullptr;
    SVec4 m_posLocal = {0, 0, 0, 0};
    CLo *m_plo = nullptr;
    uint8_t m_fValid = 0;

private:
    void Unregister();
};

// A pointer word with an int16 slot index, as several owners keep them.
struct SSlotRef
{
    // Null and -1; answers -1.
    static int Clear(void **ppv, int16_t *piSlot)
    {
        *ppv = nullptr;
        *piSlot = -1;
        return -1;
    }
};
