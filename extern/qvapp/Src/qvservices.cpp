#include "extern/qvapp/Src/qvservices.h"

#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvassert.h"
#include "extern/qvapp/Src/qvbcrypt.h"
#include "extern/qvapp/Src/qvbenchmark.h"
#include "extern/qvapp/Src/qvconfigdialog.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvfaildialog.h"
#include "extern/qvapp/Src/qvffx.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlauncher.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvminidump.h"
#include "extern/qvapp/Src/qvmoduleprefetch.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvmovie.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvsave.h"
#include "extern/qvapp/Src/qvservices_order.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/qvapp/Src/qvupscaler.h"
#include "extern/qvapp/Src/qvvoice.h"
#include "ne/core/heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qv {
namespace {

constexpr uint64_t kcbAllocAlign = 16;

class QvDefaultAllocator final : public IQvAllocator
{
public:
    void *Alloc(size_t cb) override
    {
        const SAllocDesc desc = {cb, kcbAllocAlign};
        return PvAllocDesc(&desc);
    }
    void Free(void *pv) override { MemFree(pv); }
};

QvDefaultAllocator s_allocatorDefault;
IQvAllocator *s_pAllocator = &s_allocatorDefault; // null once the services are destroyed

// The table; null while none exists. Main thread only (see the header).
void **s_Globals = nullptr;

// Null without a table, so that code running before creation or after destruction (a late
// log line, a record's defaults) finds no service instead of reading through a null table.
template <class T> T *PService(QvServiceSlot slot)
{
    return s_Globals ? static_cast<T *>(s_Globals[slot]) : nullptr;
}

// Makes the service of a slot; null for slots that stay empty and for services not built yet.
void *PvNewService(QvServiceSlot slot)
{
    switch (slot) {
    case kSlotLog:
        return NewLog();
    case kSlotApp:
        return NewApp();
    case kSlotLocalization:
        return NewLocalization();
    case kSlotD3D:
        return NewD3D();
    case kSlotDXGI:
        return NewDXGI();
    case kSlotSystemInformation:
        return NewSystemInformation();
    case kSlotSave:
        return NewSave();
    case kSlotMovie:
        return NewMovie();
    case kSlotVoice:
        return NewVoice();
    case kSlotExceptions:
        return NewExceptions();
    case kSlotMiniDump:
        return NewMiniDump();
    case kSlotSettings:
        return NewSettings();
    case kSlotMonitor:
        return NewMonitor();
    case kSlotSwapChain:
        return NewSwapChain();
    case kSlotGameWindow:
        return NewGameWindow(GetResourceLoader());
    case kSlotGameState:
        return NewGameState(GetResourceLoader());
    case kSlotReflex:
        return NewReflex();
    case kSlotUpscaler:
        return NewUpscaler();
    case kSlotFfx:
        return NewFfx();
    case kSlotModulePrefetch:
        return NewModulePrefetch();
    case kSlotInput:
        return NewInput();
    case kSlotActions:
        return NewActions(GetInput());
    case kSlotSteam:
        return NewSteam();
    case kSlotFailDialog:
        return NewFailDialog(GetResourceLoader());
    case kSlotAssert:
        return NewAssert(GetLog(), GetFailDialog());
    case kSlotBenchmark:
        return NewBenchmark();
    case kSlotResourceLoader:
        return NewResourceLoader();
    case kSlotBCrypt:
        return NewBCrypt();
    case kSlotConfigDialog:
        return NewConfigDialog(GetResourceLoader());
    case kSlotLauncher:
        return NewLauncher(GetResourceLoader());
    default:
        return nullptr;
    }
}

// Takes the service out of its slot first, so nothing reaches it while it is torn down.
void DeleteService(QvServiceSlot slot)
{
    void *pv = s_Globals[slot];
    s_Globals[slot] = nullptr;
    if (!pv)
        return;
    switch (slot) {
    case kSlotLog:
        delete static_cast<IQvLog *>(pv);
        break;
    case kSlotApp:
        delete static_cast<IQvApp *>(pv);
        break;
    case kSlotLocalization:
        delete static_cast<IQvLocalization *>(pv);
        break;
    case kSlotD3D:
        delete static_cast<IQvD3D *>(pv);
        break;
    case kSlotDXGI:
        delete static_cast<IQvDXGI *>(pv);
        break;
    case kSlotFailDialog:
        delete static_cast<IQvFailDialog *>(pv);
        break;
    case kSlotSystemInformation:
        delete static_cast<IQvSystemInformation *>(pv);
        break;
    case kSlotSave:
        delete static_cast<IQvSave *>(pv);
        break;
    case kSlotMovie:
        ::operator delete(pv); // the movie object has no destructor
        break;
    case kSlotVoice:
        delete static_cast<IQvVoice *>(pv);
        break;
    case kSlotExceptions:
        delete static_cast<IQvExceptions *>(pv);
        break;
    case kSlotMiniDump:
        delete static_cast<IQvMiniDump *>(pv);
        break;
    case kSlotSettings:
        delete static_cast<IQvSettings *>(pv);
        break;
    case kSlotMonitor:
        delete static_cast<IQvMonitor *>(pv);
        break;
    case kSlotSwapChain:
        delete static_cast<IQvSwapChain *>(pv);
        break;
    case kSlotGameWindow:
        delete static_cast<IQvGameWindow *>(pv);
        break;
    case kSlotGameState:
        delete static_cast<IQvGameState *>(pv);
        break;
    case kSlotReflex:
        delete static_cast<IQvReflex *>(pv);
        break;
    case kSlotUpscaler:
        delete static_cast<IQvUpscaler *>(pv);
        break;
    case kSlotFfx:
        delete static_cast<IQvFfx *>(pv);
        break;
    case kSlotModulePrefetch:
        delete static_cast<IQvModulePrefetch *>(pv);
        break;
    case kSlotInput:
        delete static_cast<IQvInput *>(pv);
        break;
    case kSlotActions:
        delete static_cast<IQvActions *>(pv);
        break;
    case kSlotSteam:
        delete static_cast<IQvSteam *>(pv);
        break;
    case kSlotAssert:
        delete static_cast<IQvAssert *>(pv);
        break;
    case kSlotBenchmark:
        delete static_cast<IQvBenchmark *>(pv);
        break;
    case kSlotResourceLoader:
        delete static_cast<IQvResourceLoader *>(pv);
        break;
    case kSlotBCrypt:
        delete static_cast<IQvBCrypt *>(pv);
        break;
    case kSlotConfigDialog:
        delete static_cast<IQvConfigDialog *>(pv);
        break;
    case kSlotLauncher:
        delete static_cast<IQvLauncher *>(pv);
        break;
    default:
        break;
    }
}

} // namespace

void *Alloc(size_t cb)
{
    // Without an installed allocator blocks still come from the engine heap, so
    // a block allocated on either side of the table's lifetime is always freed
    // by the heap that made it.
    return s_pAllocator ? s_pAllocator->Alloc(cb) : PvAllocAligned(cb, 16);
}

void Free(void *pv)
{
    if (s_pAllocator)
        s_pAllocator->Free(pv);
    else
        MemFree(pv);
}

bool CreateServices()
{
    if (s_Globals)
        return false;
    const size_t cb = kcServiceSlot * sizeof(void *);
    void *pv = s_pAllocator ? s_pAllocator->Alloc(cb) : ::operator new(cb);
    std::memset(pv, 0, cb);
    s_Globals = static_cast<void **>(pv);
    for (QvServiceSlot slot : kaSlotCreateOrder)
        s_Globals[slot] = PvNewService(slot);
    return true;
}

void *SwapServiceForTest(QvServiceSlot slot, void *pv)
{
    if (!s_Globals)
        return nullptr;
    void *pvOld = s_Globals[slot];
    s_Globals[slot] = pv;
    return pvOld;
}

void DestroyServices()
{
    if (s_Globals) {
        LogChannel("QvApp", "Destroying");
        if (IQvApp *papp = GetApp())
            papp->StopWindowThread();
        for (QvServiceSlot slot : kaSlotDestroyOrder)
            DeleteService(slot);
        ::operator delete(s_Globals);
        s_Globals = nullptr;
    }
    s_pAllocator = nullptr;
}

bool FServicesCreated()
{
    return s_Globals != nullptr;
}

bool PreInitApp(const SQvStartupConfig *pconfig, IQvGameCallbacks *pcallbacks)
{
    IQvApp *papp = GetApp();
    return papp && pconfig ? papp->PreInit(pconfig, pcallbacks) : false;
}

IQvApp *GetApp()
{
    return PService<IQvApp>(kSlotApp);
}
IQvResourceLoader *GetResourceLoader()
{
    return PService<IQvResourceLoader>(kSlotResourceLoader);
}
IQvExceptions *GetExceptions()
{
    return PService<IQvExceptions>(kSlotExceptions);
}
IQvLog *GetLog()
{
    return PService<IQvLog>(kSlotLog);
}
IQvSettings *GetSettings()
{
    return PService<IQvSettings>(kSlotSettings);
}
IQvLocalization *GetLocalization()
{
    return PService<IQvLocalization>(kSlotLocalization);
}
IQvMonitor *GetMonitor()
{
    return PService<IQvMonitor>(kSlotMonitor);
}
IQvDXGI *GetDXGI()
{
    return PService<IQvDXGI>(kSlotDXGI);
}
IQvD3D *GetD3D()
{
    return PService<IQvD3D>(kSlotD3D);
}
IQvADL *GetADL()
{
    return PService<IQvADL>(kSlotADL);
}
IQvNvidia *GetNvidia()
{
    return PService<IQvNvidia>(kSlotNvidia);
}
IQvBCrypt *GetBCrypt()
{
    return PService<IQvBCrypt>(kSlotBCrypt);
}
QvMem12Manager *GetMem12()
{
    return PService<QvMem12Manager>(kSlotMem12);
}
IQvSwapChain *GetSwapChain()
{
    return PService<IQvSwapChain>(kSlotSwapChain);
}
IQvSystemInformation *GetSystemInformation()
{
    return PService<IQvSystemInformation>(kSlotSystemInformation);
}
IQvSteam *GetSteam()
{
    return PService<IQvSteam>(kSlotSteam);
}
IQvEpic *GetEpic()
{
    return PService<IQvEpic>(kSlotEpic);
}
IQvMiniDump *GetMiniDump()
{
    return PService<IQvMiniDump>(kSlotMiniDump);
}
IQvFailDialog *GetFailDialog()
{
    return PService<IQvFailDialog>(kSlotFailDialog);
}
IQvGameWindow *GetGameWindow()
{
    return PService<IQvGameWindow>(kSlotGameWindow);
}
IQvInput *GetInput()
{
    return PService<IQvInput>(kSlotInput);
}
IQvMovie *GetMovie()
{
    return PService<IQvMovie>(kSlotMovie);
}
IQvActions *GetActions()
{
    return PService<IQvActions>(kSlotActions);
}
IQvGameState *GetGameState()
{
    return PService<IQvGameState>(kSlotGameState);
}
IQvLauncher *GetLauncher()
{
    return PService<IQvLauncher>(kSlotLauncher);
}
IQvBenchmark *GetBenchmark()
{
    return PService<IQvBenchmark>(kSlotBenchmark);
}
IQvConfigDialog *GetConfigDialog()
{
    return PService<IQvConfigDialog>(kSlotConfigDialog);
}
IQvUpscaler *GetUpscaler()
{
    return PService<IQvUpscaler>(kSlotUpscaler);
}
IQvReflex *GetReflex()
{
    return PService<IQvReflex>(kSlotReflex);
}
IQvSave *GetSave()
{
    return PService<IQvSave>(kSlotSave);
}
IQvVoice *GetVoice()
{
    return PService<IQvVoice>(kSlotVoice);
}
IQvFfx *GetFfx()
{
    return PService<IQvFfx>(kSlotFfx);
}

} // namespace qv
