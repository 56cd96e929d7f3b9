#pragma once

#include "ne/core/ary.h"
#include "ne/core/jobmgr.h"
#include "ne/core/ptrset.h"
#include "ne/core/refary.h"
#include "ne/math/bounds.h"
#include "ne/object/lohandle.h"
#include "ne/world/handleslot.h"

#include <cstddef>
#include <cstdint>

class CAssaultShape;
class CLo;

// A client's tuning, distances in world units.
struct SAssaultTuning
{
    float m_dObjectMax;     // farthest the curve may be from the character
    float m_dPointMax;      // farthest the curve may be from the reference point
    float m_dObjectRecheck; // the character moving this far re-evaluates a client without a shape
    float m_dPointRecheck;  // the point moving this far re-evaluates
    float m_duMinGap;       // least arc length between the character and the point along the curve
    float m_wCrowding;      // score added per client already on a shape
};
// The values two of the behaviour callers share.
extern const SAssaultTuning g_assaulttuningDefault;

// One character that wants an assault path towards a reference point. Records from the slot
// heap "CAssaultShapeClient" (96 at most); the behaviour code makes and detaches them. Main
// thread.
class CAssaultShapeClient
{
public:
    // Registers with the manager; the point aims at ploRef, or is unset without one.
    CAssaultShapeClient(CLo *plo, CLo *ploRef, const SAssaultTuning &tuning);
    ~CAssaultShapeClient();
    CAssaultShapeClient(const CAssaultShapeClient &) = delete;
    CAssaultShapeClient &operator=(const CAssaultShapeClient &) = delete;

    // A record of the heap, null when the heap is exhausted.
    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    // Leaves the manager and lets go of every link; every weak reference to it is nulled.
    void Detach();
    // The assigned shape (null while none) and, when asked, the direction: 1 when the point
    // lies before the character along the curve.
    CAssaultShape *PShape(uint8_t *pbDir = nullptr) const;
    void SetPointPos(const SVec4 &pos);
    // Aims the point at the object, or unsets it for null.
    void SetPointObject(CLo *plo);
    CLo *PObject() const { return m_plo; }

    int32_t refcount = 0;
    uint32_t liveTag = 0xBEDFAD96;
    CPtrSet referrers;
    CLo *m_plo = nullptr;              // weak: the character
    CAssaultShape *m_pshape = nullptr; // weak
    SObjectPoint m_pt;
    SVec4 m_posObjectLast = {0, 0, 0, 0};
    SVec4 m_posPointLast = {0, 0, 0, 0};
    uint8_t m_bDir = 0;

    friend class CAssaultShapeManager;

private:
    void SetShape(CAssaultShape *pshape);
};

// Gives every client the assault shape whose curve lies near both its character and its
// reference point, is least crowded and leaves enough path between them. The evaluation runs as
// one job on the job workers, 64 curve queries a slice; the main thread applies the results and,
// after a whole sweep, sleeps 1.2 s. Main thread, except the job (see Run).
class CAssaultShapeManager final : public CHandleSlot
{
public:
    enum : int32_t
    {
        STATE_Shutdown = -1,
        STATE_Idle = 0,
        STATE_Waiting = 1,
        STATE_JobStarted = 2,
        STATE_JobRunning = 3,
        STATE_ResultsApplied = 4,
    };
    static constexpr int s_cQuerySlice = 64;
    static constexpr float s_dtSleep = 1.2f;       // seconds after a whole sweep
    static constexpr float s_dtUnloadWait = 10.0f; // seconds before the first run after an unload

    struct SShapeRec
    {
        CAssaultShape *m_pshapeJob; // the job's copy, set only while a job may run
        SAabb m_box;
        int32_t m_cAssigned;
    };
    struct SClientRec
    {
        SAssaultTuning m_tuning;
        SVec4 m_posObject;
        SVec4 m_posPoint;
        int32_t m_iShape; // assigned, -1 none
        uint8_t m_bDir;
        uint8_t m_fDirty;
        int32_t m_iBest; // found by the job, -1 none
        uint8_t m_bBestDir;
    };

    CAssaultShapeManager();
    ~CAssaultShapeManager() override;

    void Run() override;
    CBasic *POwner() override { return nullptr; }

    void AddClient(CAssaultShapeClient *pclient, const SAssaultTuning &tuning);
    void RemoveClient(CAssaultShapeClient *pclient);
    void AddShape(CAssaultShape *pshape);
    // Waits for a running evaluation first: the job must never read a shape that is dying.
    void RemoveShape(CAssaultShape *pshape);
    void Wake();
    void SetState(int32_t state);
    // Once a frame: waits for a running job, helping to run jobs.
    void WaitForJob();
    // At world unload: waits for a running job and puts the next run 10 s away.
    void OnWorldUnload();

    int32_t State() const { return m_state; }
    int32_t NextRunTick() const { return m_tickNextRun; }
    int CClient() const { return m_aryrecClient.C(); }
    int CShape() const { return m_aryrecShape.C(); }
    const SClientRec &ClientRec(int i) const { return m_aryrecClient[i]; }
    const SShapeRec &ShapeRec(int i) const { return m_aryrecShape[i]; }
    CAssaultShape *PShapeAt(int i) const { return m_aryshape[i]; }

    // The job's entry.
    static void EvaluateSliceJob(void *pvManager);
    void EvaluateSlice();

private:
    void SyncClients();
    void SyncShapes();
    void BeginEvaluation();
    void ApplyResults();
    void ScheduleNext(float dt);
    void EvaluateClient(int i, int *pcQuery);
    // Scores shape s for client i; a better score replaces *pscoreBest and its index and
    // direction. False when the shape does not qualify.
    bool ScoreShape(int s, int i, const SSphere &sphereObject, const SSphere &spherePoint, int *pcQuery,
                    float *pscoreBest, int *piBest, uint8_t *pbDirBest);
    bool FHasWork() const;
    bool FJobActive() const { return m_state == STATE_JobStarted || m_state == STATE_JobRunning; }
    void ClearBatch();

    CRefAry<CAssaultShape> m_aryshape{MEMK_Shape};
    CRefAry<CAssaultShapeClient> m_aryclient{MEMK_Shape};
    CRefAry<CAssaultShape> m_aryshapePending{MEMK_Shape};
    // Pending clients and their tuning, index for index; the weak references live in an array
    // that moves their registrations with them when it grows.
    CRefAry<CAssaultShapeClient> m_aryclientPending{MEMK_Shape};
    CAry<SAssaultTuning> m_arytuningPending{MEMK_Shape};
    CAry<SShapeRec> m_aryrecShape{MEMK_Shape};
    CAry<SClientRec> m_aryrecClient{MEMK_Shape};
    int32_t m_iCursor = 0;
    int32_t m_iEnd = 0;
    uint8_t m_fShapeIndicesValid = 0;
    uint8_t m_fCursorValid = 0;
    CJobBatchFixed<1> m_batch;
    uint8_t m_fBatchSubmitted = 0;
    int32_t m_state = STATE_Idle;
    int32_t m_tickNextRun = -14400; // never
};

extern CAssaultShapeManager g_assaultshapemgr;
