#pragma once

#include <cstdint>

class CAiJob;
class CLo;
class CView;

// The distance and delay (seconds) of an unspawn deferred without its own.
inline float g_defaultUnspawnDistance = 7000.0f;
inline float g_defaultUnspawnDelay = 0.0f;

// Caps four categories of transient objects: above a category's cap the oldest locally owned
// objects are destroyed, every frame. It also keeps the deferred-unspawn lists: objects, and
// spawn groups (each stood for by its first object), that go once their delay has passed and
// the view is at least their distance away and cannot see them. Main thread.
class CLimitUnspawnManager
{
public:
    // The capped categories: objects spawned by character animation events, gadgets dropped
    // by characters, and two for scripts.
    static constexpr int kcCategory = 4;
    // Tracks the object as the newest of the category; nothing for null or a category above 3.
    // An object that dies leaves its category at once.
    static void AddToCategory(CLo *plo, int32_t category);
    static int CInCategory(int32_t category);
    // The per-frame cap pass: in each category above its cap (lower in the co-op mode) the
    // oldest locally owned objects are destroyed until it is back at its cap.
    static void EnforceLimits();
    // Lets go of every tracked object (the engine shuts down).
    static void ClearCategories();
    // The frame's budget pass after the first frame-stage list, its distance pass (the
    // deferred pass) after the late lists, and the compaction of its lists when a world unloads.
    static void UpdateBudgets()
    {
        ++s_cBudgetPass;
        UpdateJobSleep();
    }
    static void UpdateDistances()
    {
        ++s_cDistancePass;
        UpdateDeferred();
    }
    static void Compact() { ++s_cCompact; }

    static inline int32_t s_cBudgetPass = 0;
    static inline int32_t s_cDistancePass = 0;
    static inline int32_t s_cCompact = 0;

    // Lists the object (weakly) with its minimum view distance and an expiry of now + delay x
    // 1440 game ticks, then runs its "OnAddToDeferUnspawn"; nothing for null or an object
    // already listed.
    static void AddToDeferUnspawn(CLo *plo, float distMin, float secDelay);
    // With the default distance and delay.
    static void AddToDeferUnspawn(CLo *plo);
    // The same for a spawn group, stood for by its first object; the callback runs on it.
    static void AddGroupToDeferUnspawn(CLo *plo, float distMin, float secDelay);
    // Takes the group out of the list (later entries move down) and runs
    // "OnRemoveFromDeferUnspawn" on a transform object; false when it was not listed.
    static bool RemoveGroupFromDefer(const CLo *plo);
    static bool FIsDeferred(const CLo *plo);
    static bool FIsDeferredObject(const CLo *plo);
    static int CDeferredObjects();

    // The deferred pass: with a current view, groups and then objects whose expiry has passed
    // and that FCanUnspawn lets go are unspawned, from the last entry to the first; entries
    // whose object died are dropped.
    static void UpdateDeferred();
    // Whether the object may go now: removed objects and UI not kept alive at once; never a
    // horse with a rider, a character that must stay or one busy with a gadget; else when the
    // view is at least distMin away and cannot see it (outside the frustum, or hidden by the
    // occlusion grid). In a crowd a character that may go goes 3 seconds after tickStamp even
    // near and in sight.
    static bool FCanUnspawn(CLo *plo, float distMin, const CView *pview, int32_t tickStamp);
    // Unspawns now: groups whose first object is gone or locally owned, and every object.
    static void FlushDeferred();
    // Forgets both lists without unspawning (the world unloads).
    static void ClearDeferred();

    // A job that starts running joins the active jobs; one that stops leaves whichever list
    // holds it (the last job of the list takes its place).
    static void AddJob(CAiJob *pjob);
    static void RemoveJob(CAiJob *pjob);
    static int CActiveJobs();
    static int CSleepingJobs();
    // The sleep and wake pass, without a pause menu and with a current view: an active job
    // whose members are all far (or fairly far and well out of sight) sleeps; a sleeping job
    // whose members are all near (or in sight) wakes. A member on a horse or carrying a rider
    // keeps its job awake.
    static void UpdateJobSleep();
};
