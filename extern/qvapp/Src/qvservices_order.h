#pragma once

#include "extern/qvapp/Src/qvservices.h"

// The fixed orders in which the table is filled and emptied.
namespace qv {

// The log first, so that every later constructor can log; slot 4 is never created.
constexpr QvServiceSlot kaSlotCreateOrder[] = {
    kSlotLog,
    kSlotBCrypt,
    kSlotSystemInformation,
    kSlotResourceLoader,
    kSlotApp,
    kSlotExceptions,
    kSlotSettings,
    kSlotInput,
    kSlotMovie,
    kSlotActions,
    kSlotLocalization,
    kSlotDXGI,
    kSlotD3D,
    kSlotNvidia,
    kSlotMem12,
    kSlotADL,
    kSlotSwapChain,
    kSlotMonitor,
    kSlotSteam,
    kSlotEpic,
    kSlotMiniDump,
    kSlotFailDialog,
    kSlotAssert,
    kSlotGameWindow,
    kSlotGameState,
    kSlotLauncher,
    kSlotBenchmark,
    kSlotConfigDialog,
    kSlotUpscaler,
    kSlotReflex,
    kSlotModulePrefetch,
    kSlotNRD,
    kSlotSave,
    kSlotVoice,
    kSlotFfx,
};

// The exceptions service and the log outlive all others, so that the other destructors can
// still log and a crash report can still be written.
constexpr QvServiceSlot kaSlotDestroyOrder[] = {
    kSlotConfigDialog, kSlotBenchmark,    kSlotLauncher,
    kSlotGameState,    kSlotActions,      kSlotGameWindow,
    kSlotAssert,       kSlotFailDialog,   kSlotMiniDump,
    kSlotUpscaler,     kSlotSwapChain,    kSlotBCrypt,
    kSlotMem12,        kSlotNvidia,       kSlotSystemInformation,
    kSlotD3D,          kSlotADL,          kSlotDXGI,
    kSlotMonitor,      kSlotLocalization, kSlotInput,
    kSlotMovie,        kSlotSteam,        kSlotEpic,
    kSlotSettings,     kSlotVoice,        kSlotModulePrefetch,
    kSlotUnused,       kSlotApp,          kSlotResourceLoader,
    kSlotReflex,       kSlotSave,         kSlotNRD,
    kSlotFfx,          kSlotExceptions,   kSlotLog,
};

} // namespace qv
