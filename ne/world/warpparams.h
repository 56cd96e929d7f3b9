#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"
#include "ne/math/xform.h"
#include "ne/mission/taskgraph.h"
#include "ne/world/worldprocess.h"

#include <cstdint>

class CBasic;
class CMovie;

// Request flags of SWarpOptions::grf that callers of this layer use.
constexpr uint32_t kgrfWarpQueue = 0x100; // queued behind running processes instead of starting

// An entry of the first path list: a task path and the run state the warp gives the task.
struct SWarpTaskPath
{
    STaskPath path;
    int32_t value;
};

// An entry of the second path list, copied only.
struct SWarpTaskPath2
{
    STaskPath path;
    int64_t value;
};

// The optional search for a usable point near the arrival.
struct SWarpUsableQuery
{
    float aflPreset[2] = {0.0f, 0.0f}; // with bSelector set, [0] is the distance cap
    int32_t nPreset = 0;
    int32_t nPreset2 = -1;
    float flCap = 0.0f; // distance cap without the selector
    float flSpare = 0.0f;
    uint32_t grfKind = 0; // 0: no search
    uint8_t bSelector = 0;
};

// What the usable search found. The owner link is weak and let go with the record.
struct SWarpUsableResult
{
    SWarpUsableResult() = default;
    ~SWarpUsableResult();
    SWarpUsableResult(const SWarpUsableResult &) = delete;
    SWarpUsableResult &operator=(const SWarpUsableResult &) = delete;

    CBasic *pbasicOwner = nullptr; // weak
    CBasic *pbasicObject = nullptr;
    int32_t iPoint = -1;
    uint32_t grf = 0;
    // The query's preset, copied with the selector byte set.
    float aflPreset[2] = {0.0f, 0.0f};
    int32_t nPreset = 0;
    int32_t nPreset2 = -1;
};

// Where a warp goes: a world of a package ("sprig"), optionally a place in it and missions of the
// story. The warp request keeps its own copy and updates it while it runs. Plain record; main
// thread.
struct SWarpParams
{
    SWarpParams();
    SWarpParams(const SWarpParams &params);
    SWarpParams &operator=(const SWarpParams &) = delete;
    virtual ~SWarpParams();

    // The two path lists. Callers drop -1 hashes from a path before adding it.
    virtual void AddTaskPath(const STaskPath &path, int32_t value);
    virtual void ClearTaskPaths();
    virtual void AddTaskPath2(const STaskPath &path, int64_t value);
    virtual void ClearTaskPaths2();

    void SetSprigName(const CStr &str) { strSprigName = str; }
    void SetWorldName(const CStr &str) { strWorldName = str; }
    // An empty name or "<unnamed>" in any case stores the empty string.
    void SetDestinationName(const CStr &str);

    // An entry with a non-zero count starts with that hash.
    bool FHasTaskPathStartingWith(uint64_t hash) const;
    // A transform counts as set when its first row is non-zero in x, y or z.
    bool FHasViewFrame() const;
    bool FHasArrivalTransform() const;
    bool FHasHorseTransform() const;
    // The usable point nearest the arrival that the usable query accepts, searched in a box of
    // 200 units around the point the query's kind offsets from the arrival; false when the query
    // has no kinds or nothing is accepted.
    bool FindArrivalUsable(SWarpUsableResult *presult, SVec4 *pposWorld) const;
    const SXform &ViewFrame() const { return xfView; }
    const SXform &ArrivalTransform() const { return xfArrival; }

    SXform xfView = {};    // the main view's frame on arrival
    SXform xfArrival = {}; // the hero's arrival transform
    int32_t arrivalMode = 0; // 2: arrive riding; 1: cover style on arrival
    int32_t iArrivalItem = -1;
    SXform xfHorse = {};
    SVec4 vecHorseSpare = {};
    int32_t nReserved1 = 0;
    CStr strDestination;
    CStr strSprigName; // package file of the destination, for example "game.sprig"
    CStr strWorldName; // entry of the world catalog; empty lets the story choose
    int32_t fViewFocus = 0;
    CAry<SWarpTaskPath> arypath{MEMK_DevMisc};
    int64_t hashTrackedMission = -1;
    uint8_t fTrackGivenMission = 0;
    uint8_t bArrival = 1;
    CAry<SWarpTaskPath2> arypath2{MEMK_Ary};
    int32_t iReload = -1; // not -1: accepted while other processes are queued
    CStr strReload;
    int32_t groundSnap = -1; // 1 probe, 0 none, -1 decided on arrival
    SWarpUsableQuery usable;
    CStr strReserved;
    int32_t nReserved2 = 0;
    int32_t viewResetLevel = 1;
    SVec4 vecViewReset = {};
    int32_t nReserved3 = -1;
    float flReserved = -1.0f;
};

// Where the live warp goes, as the UI and the co-op layer ask for it.
struct SWarpDestination
{
    uint8_t fLoading = 0; // clear only until the install wait has passed
    SXform xfArrival = {};
    uint8_t fHasArrival = 0;
    int32_t arrivalMode = 0;
    CStr strSprigName;
    CStr strWorldName;
    int64_t idMission = -1;
    uint8_t gamemode = 255; // 255 none
};

// How a warp request behaves; read once by the request.
struct SWarpOptions
{
    CWorldProcess::PFNCALLBACK pfnCallback = nullptr;
    CBasic *pbasicLink = nullptr; // watched weakly
    int64_t arg = 0;
    uint8_t bCallback = 0;
    uint32_t grf = 0;          // request flags
    uint32_t grf2 = 0;         // second flags word
    CMovie *pmovie = nullptr;  // counted by the request
    int64_t activity = -1;     // activity launched on arrival; -1 none
};
