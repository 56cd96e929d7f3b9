#pragma once

#include "ne/core/ary.h"

class CLo;

// The objects that follow world-state flags with lists of their own (region maps, imposters):
// each is listed once while it is in the world. Weak references; an object leaves on its
// despawn. Main thread.
class CWorldStateWatcher
{
public:
    CWorldStateWatcher() = default;
    ~CWorldStateWatcher() { m_aryplo.Free(); }
    CWorldStateWatcher(const CWorldStateWatcher &) = delete;
    CWorldStateWatcher &operator=(const CWorldStateWatcher &) = delete;

    // A registered object is not listed twice.
    void Register(CLo *plo);
    // Nothing for an object that is not registered.
    void Unregister(CLo *plo);
    bool FIsRegistered(const CLo *plo) const;
    int C() const { return m_aryplo.C(); }

private:
    CAry<CLo *> m_aryplo{MEMK_Ary};
};
