#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicewaitable.h"

#include <cstdint>

class CSnapshotAuthorityThunk;

constexpr int32_t kcidSnapshotAuthorityThunk = 689;

// States of an authority request.
enum : int32_t
{
    kstateAuthorityRefused = 0,
    kstateAuthorityPending = 1,
    kstateAuthorityGranted = 2,
};

// Waits for the answer to an authority request. It holds its handle counted while attached and
// is linked in the handle's list until it is told the answer or destroyed. Main thread.
class CSnapshotAuthorityListener
{
public:
    CSnapshotAuthorityListener() = default;
    CSnapshotAuthorityListener(const CSnapshotAuthorityListener &) = delete;
    CSnapshotAuthorityListener &operator=(const CSnapshotAuthorityListener &) = delete;
    // Leaves the handle's list when still linked, then drops the handle.
    virtual ~CSnapshotAuthorityListener();
    virtual void OnAuthorityResult(int32_t state) = 0;

    // Takes the handle (dropping any earlier one); a decided handle answers at once and the
    // listener is not linked, a pending one links it first in its list.
    static void Attach(CSnapshotAuthorityThunk *phandle, CSnapshotAuthorityListener *plistener);
    // The handle's state; refused without a handle.
    int32_t HandleState() const;

    CSnapshotAuthorityThunk *m_phandle = nullptr; // counted
    CSnapshotAuthorityListener *m_plistenerNext = nullptr;
};

// "SNAP_AUTHORITY_THUNK": one authority request over a replicated object, counted. A handle
// that dies pending tells its listeners it was refused. Main thread.
class CSnapshotAuthorityThunk final : public CBasic
{
public:
    CSnapshotAuthorityThunk(int32_t idObject, int32_t state) : m_idObject(idObject), m_state(state) {}
    ~CSnapshotAuthorityThunk() override;
    QM_CLASS_IDENTITY(kcidSnapshotAuthorityThunk)

    // Stores a changed state and tells every linked listener, most recently attached first,
    // unlinking each before its call. The same state again tells nobody.
    void SetState(int32_t state);

    static void AddRef(CSnapshotAuthorityThunk *phandle) { ++phandle->refcount; }
    // Count - 1; the last reference deletes the handle. Null is ignored.
    static void Release(CSnapshotAuthorityThunk *phandle);

    int32_t m_idObject = -1;         // net id of the replicated object; -1 for an unreplicated one
    int32_t m_cWrongOwnerReply = 0;
    int32_t m_state = kstateAuthorityPending;
    CSnapshotAuthorityListener *m_plistenerFirst = nullptr;

private:
    void NotifyAll(int32_t state);
};

// A script thread's wait for the answer to a pending authority request: it completes with the
// handle as its result (the script reads the state from it) and deletes itself once completed
// or once its last waiting thread has left. Main thread.
class CSnapshotAuthorityWait final : public CSpliceWaitable
{
public:
    explicit CSnapshotAuthorityWait(CSnapshotAuthorityThunk *phandle);

    // "FIsReady": no longer pending (or the handle is gone).
    bool FPoll() override;
    void OnLastWaiterLeft() override { delete this; }
    int32_t OnCompleted() override
    {
        delete this;
        return 0;
    }

private:
    struct SListener final : CSnapshotAuthorityListener
    {
        void OnAuthorityResult(int32_t state) override;
        CSnapshotAuthorityWait *m_pwait = nullptr;
    };
    SListener m_listener;
};
