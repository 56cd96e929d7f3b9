#pragma once

#include "ne/reflect/datalist.h"
#include "ne/reflect/loadable.h"
#include "ne/script/signallistener.h"

#include <cstdint>
#include <vector>

constexpr int32_t kcidWqActivitySetData = 1225;

// The platform activities as authored: activities, their tasks and the tasks' sub-tasks, in
// three arrays that index each other, and the activities tied to a co-op mode. Read-only.
struct SWqActivitySetData : SLoadable
{
    // The record form shared by activities, tasks and sub-tasks.
    struct SRecord
    {
        const char *m_pszName; // the platform's activity id
        SDataList<uint64_t> m_pathStart; // task-graph path of the task that starts it
        SDataList<uint64_t> m_pathEnd;   // may be empty
        uint16_t m_iFirstChild;          // activity: its first task
        uint16_t m_iSecond;              // activity: one past its last task; task: first sub-task
        union {
            uint8_t m_fDefaultAvailable; // activity
            uint16_t m_iSubTaskEnd;      // task
        };
    };
    using SActivity = SRecord;
    using STask = SRecord;
    using SSubTask = SRecord;

    struct SModeActivity
    {
        uint64_t m_id; // name hash of an activity, task or sub-task
        int32_t m_mode;
    };

    SDataList<SActivity> m_aactivity;
    SDataList<STask> m_atask;
    SDataList<SSubTask> m_asubtask;
    SDataList<SModeActivity> m_amodeactivity;
    uint64_t m_idLobbyActivity = 0;
};

enum activityentryk : int32_t
{
    ACTIVITYENTRYK_Activity = 0,
    ACTIVITYENTRYK_Task = 1,
    ACTIVITYENTRYK_SubTask = 2,
};

// The run-time state of one authored record.
class CActivityEntry
{
public:
    CActivityEntry(activityentryk kind, uint64_t id, const SWqActivitySetData::SRecord *pdata);
    virtual ~CActivityEntry() = default;

    virtual const SWqActivitySetData::SRecord *PData() const { return m_pdata; }
    // Availability back to the record's default (activities) or off, not started, no outcome.
    virtual void Reset();

    activityentryk m_kind;
    uint64_t m_id;
    uint8_t m_fAvailable = 0;
    uint8_t m_fStarted = 0;
    int32_t m_outcome = -1; // ACTOUTCOME; -1 none
    int16_t m_iinstStart = -1;
    int16_t m_iinstEnd = -1;
    const SWqActivitySetData::SRecord *m_pdata;
};

// The one activity set: the first loaded activity data and an entry per record. So far its load
// and unload hooks and its lookups; binding to the task graph, publishing and the signal
// handler's refreshes come with the platform activity reports. Main thread.
class CActivitySet : public CSignalListener
{
public:
    // The load hook: keeps the first data it is given, builds the entries (each name registered
    // for reverse lookup) and subscribes to the four signals it follows. Later data is ignored.
    static void Init(SLoadable *pload);
    // The unload hook of the data in use: drops it and every entry, and unsubscribes.
    static void Unload(SLoadable *pload);

    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override;

    // The entry of an id among activities, then tasks, then sub-tasks; null when none.
    CActivityEntry *PFind(uint64_t id);
    // The id of the first mode activity of a co-op mode; -1 when none or without data.
    uint64_t ModeActivityId(int32_t mode) const;

    // A warp starts: the set reports nothing until the warp has ended.
    void Disable() { m_fPublished = 0; }
    // A warp has ended: the set reports again, unless it has no data or the world is the
    // title world.
    void Publish();
    // Launches the pending launch and answers true; false when none is pending.
    bool EndPending();
    // An available activity whose start task is bound becomes the tracked mission, outside
    // the co-op mode.
    void LaunchActivity(uint64_t id);

    const SWqActivitySetData *m_pdata = nullptr;
    std::vector<CActivityEntry> m_aryactivity;
    std::vector<CActivityEntry> m_arytask;
    std::vector<CActivityEntry> m_arysubtask;
    uint64_t m_idPendingLaunch = ~0ull;
    int16_t m_inodeFocus = -1;
    uint8_t m_fBound = 0;
    uint8_t m_fPublished = 0;
};

extern CActivitySet g_activityset;
