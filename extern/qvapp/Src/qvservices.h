#pragma once

#include <cstddef>

// The platform service table: one slot per platform service, filled in a fixed order at start-up
// and emptied in another fixed order at shutdown (the exceptions service and then the log last).
// Created and destroyed on the main thread while no other platform thread runs; the accessors
// take no lock and return whatever the slot holds, null included, and null while no table
// exists. Services that are not built yet keep their slot and hold null.
namespace qv {

class IQvApp;
class IQvResourceLoader;
class IQvExceptions;
class IQvLog;
class IQvSettings;
class IQvLocalization;
class IQvMonitor;
class IQvDXGI;
class IQvD3D;
class IQvADL;
class IQvNvidia;
class IQvBCrypt;
class QvMem12Manager;
class IQvSwapChain;
class IQvSystemInformation;
class IQvSteam;
class IQvEpic;
class IQvMiniDump;
class IQvFailDialog;
class IQvGameWindow;
class IQvInput;
class IQvMovie;
class IQvActions;
class IQvGameState;
class IQvLauncher;
class IQvBenchmark;
class IQvConfigDialog;
class IQvUpscaler;
class IQvReflex;
class IQvSave;
class IQvVoice;
class IQvFfx;
struct SQvStartupConfig;
class IQvGameCallbacks;

constexpr int kcServiceSlot = 36;

// Slot numbers of the table.
enum QvServiceSlot : int
{
    kSlotApp = 0,
    kSlotResourceLoader = 1,
    kSlotAssert = 2,
    kSlotExceptions = 3,
    kSlotUnused = 4, // always null
    kSlotLog = 5,
    kSlotSettings = 6,
    kSlotLocalization = 7,
    kSlotMonitor = 8,
    kSlotDXGI = 9,
    kSlotD3D = 10,
    kSlotADL = 11,
    kSlotNvidia = 12,
    kSlotBCrypt = 13,
    kSlotMem12 = 14,
    kSlotSwapChain = 15,
    kSlotSystemInformation = 16,
    kSlotSteam = 17,
    kSlotEpic = 18, // second storefront; always null
    kSlotMiniDump = 19,
    kSlotFailDialog = 20,
    kSlotGameWindow = 21,
    kSlotInput = 22,
    kSlotMovie = 23,
    kSlotActions = 24,
    kSlotGameState = 25,
    kSlotLauncher = 26,
    kSlotBenchmark = 27,
    kSlotConfigDialog = 28,
    kSlotUpscaler = 29,
    kSlotReflex = 30,
    kSlotModulePrefetch = 31,
    kSlotNRD = 32,
    kSlotSave = 33,
    kSlotVoice = 34,
    kSlotFfx = 35,
};

// True when it made the table; false when one already exists (nothing changes then).
bool CreateServices();
// Destroys every service and the table; harmless without a table. Clears the installed
// allocator either way, so qv::Alloc and qv::Free fall back to the engine heap.
void DestroyServices();
bool FServicesCreated();
// Test seam: puts an object into a slot of the table and returns the one it held (null without a
// table). The caller puts the old one back before the table is destroyed.
void *SwapServiceForTest(QvServiceSlot slot, void *pv);

// False without a table or without an application object; else the application's PreInit.
bool PreInitApp(const SQvStartupConfig *pconfig, IQvGameCallbacks *pcallbacks);

// The platform layer's allocation interface. The built-in one sits on the engine's heap.
class IQvAllocator
{
public:
    virtual ~IQvAllocator() = default;
    virtual void *Alloc(size_t cb) = 0;
    virtual void Free(void *pv) = 0;
};

// Through the installed allocator, or the engine heap once none is installed.
void *Alloc(size_t cb);
void Free(void *pv);

IQvApp *GetApp();
IQvResourceLoader *GetResourceLoader();
IQvExceptions *GetExceptions();
IQvLog *GetLog();
IQvSettings *GetSettings();
IQvLocalization *GetLocalization();
IQvMonitor *GetMonitor();
IQvDXGI *GetDXGI();
IQvD3D *GetD3D();
IQvADL *GetADL();
IQvNvidia *GetNvidia();
IQvBCrypt *GetBCrypt();
QvMem12Manager *GetMem12();
IQvSwapChain *GetSwapChain();
IQvSystemInformation *GetSystemInformation();
IQvSteam *GetSteam();
IQvEpic *GetEpic();
IQvMiniDump *GetMiniDump();
IQvFailDialog *GetFailDialog();
IQvGameWindow *GetGameWindow();
IQvInput *GetInput();
IQvMovie *GetMovie();
IQvActions *GetActions();
IQvGameState *GetGameState();
IQvLauncher *GetLauncher();
IQvBenchmark *GetBenchmark();
IQvConfigDialog *GetConfigDialog();
IQvUpscaler *GetUpscaler();
IQvReflex *GetReflex();
IQvSave *GetSave();
IQvVoice *GetVoice();
IQvFfx *GetFfx();

} // namespace qv
