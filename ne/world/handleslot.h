#pragma once

#include <cstdint>

class CBasic;

// The world's frame-stage lists: fourteen lists, 0..9 the early ones and 10..13 the late ones.
constexpr int kcStageList = 14;
constexpr int kiStageListFocus = 8;      // each view's focus update
constexpr int kiStageListCamera = 11;    // the camera modes that place the views
constexpr int kiStageListLodScales = 12; // each view's detail scales

// A client of one of the world's frame-stage lists: it joins its list when it needs a call at
// that point of the frame and leaves it in constant time. Only the client's own field knows
// its slot, because the list runner rewrites it when it closes holes. Main thread; no lock.
class CHandleSlot
{
public:
    explicit CHandleSlot(int32_t iList) : m_iList(iList) {}
    CHandleSlot(const CHandleSlot &) = delete;
    CHandleSlot &operator=(const CHandleSlot &) = delete;
    virtual ~CHandleSlot() { ReleaseSlot(); }

    // The call of the list run.
    virtual void Run() = 0;
    // The object this client works for (the paused camera list asks it).
    virtual CBasic *POwner() = 0;

    // Joins the list unless already in it.
    void Register();
    // Leaves the list: the slot becomes null and the runner closes the hole later.
    void ReleaseSlot();
    bool FRegistered() const { return m_iSlot >= 0; }

    int32_t m_iSlot = -1; // position in the list; -1 while not in it
    int32_t m_iList;      // 0..13; -1 for a client that never joins a list
};
