#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

struct STaskInst;
struct STaskNode;

constexpr int32_t kcidTaskThunkBase = 664;
constexpr int32_t kcidTaskThunk = 665;
constexpr int32_t kcidTaskGroupThunk = 666;
constexpr int32_t kcidMissionThunk = 667;

// What scripts, story components and objects hold of a task of the graph: a counted object
// wrapping one instance or one node. A thunk must not outlive a rebind of the graph, whose
// records it points into. Main thread.
class CTaskThunkBase : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidTaskThunkBase)

    // The instance's or node's name hash.
    virtual uint64_t NameHash() const = 0;
    // The instance's committed run state, or the node's phase.
    virtual int GetState() const = 0;
    // Queues the completion of the instance, or of the node's last instance.
    virtual void Complete() = 0;
};

// A thunk of one instance; records from the slot heap "TaskThunk" (null when it cannot grow).
class CTaskThunk final : public CTaskThunkBase
{
public:
    explicit CTaskThunk(const STaskInst *pinst) : m_pinst(pinst) {}
    QM_CLASS_IDENTITY(kcidTaskThunk)
    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    uint64_t NameHash() const override;
    int GetState() const override;
    void Complete() override;

    const STaskInst *m_pinst;
};

// A thunk of a node (an alias node's); records from the default heap.
class CTaskGroupThunk : public CTaskThunkBase
{
public:
    explicit CTaskGroupThunk(const STaskNode *pnode) : m_pnode(pnode) {}
    QM_CLASS_IDENTITY(kcidTaskGroupThunk)

    uint64_t NameHash() const override;
    int GetState() const override;
    void Complete() override;

    const STaskNode *m_pnode;
};

// A thunk of a mission node; records from the slot heap "MissionThunk".
class CMissionThunk final : public CTaskGroupThunk
{
public:
    explicit CMissionThunk(const STaskNode *pnode) : CTaskGroupThunk(pnode) {}
    QM_CLASS_IDENTITY(kcidMissionThunk)
    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    int32_t m_nBound = -1; // -1 until bound
};

// The thunk of an instance, else of a node (a group thunk for an alias node, a mission thunk
// for any other); null for neither, or when its heap cannot grow. Uncounted when made.
CTaskThunkBase *PTaskThunkNew(const STaskInst *pinst, const STaskNode *pnode);
