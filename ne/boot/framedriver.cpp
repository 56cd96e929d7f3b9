#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/boot/frame.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/jobmgr.h"

// The engine's frame driver: each frame call goes to its subsystem's per-frame function. A
// subsystem that is not part of the engine yet has no entry, and its call does nothing.

namespace {

using PfnFrameCall = void (*)(int64_t arg);

void ResetJobArena(int64_t)
{
    PJobManager()->ResetJobArena();
}
void CloseJobArena(int64_t)
{
    PJobManager()->CloseJobArena();
}
void FrameClockTick(int64_t)
{
    g_frameclock.Tick();
}
void GameTextFrameReset(int64_t)
{
    g_gametextlanguage.FrameReset();
}

struct SFrameCallEntry
{
    FRAMECALL framecall;
    PfnFrameCall pfn;
};

constexpr SFrameCallEntry kaEntry[] = {
    {FRAMECALL_ResetJobArena, ResetJobArena},
    {FRAMECALL_FrameClockTick, FrameClockTick},
    {FRAMECALL_GameTextFrameReset, GameTextFrameReset},
    {FRAMECALL_CloseJobArena, CloseJobArena},
};

struct SFrameCallTable
{
    PfnFrameCall apfn[FRAMECALL_Max] = {};
    constexpr SFrameCallTable()
    {
        for (const SFrameCallEntry &entry : kaEntry)
            apfn[entry.framecall] = entry.pfn;
    }
};

constexpr SFrameCallTable kTable;

class CEngineFrameDriver final : public IFrameDriver
{
public:
    void Call(FRAMECALL framecall, int64_t arg) override
    {
        if (framecall >= 0 && framecall < FRAMECALL_Max && kTable.apfn[framecall])
            kTable.apfn[framecall](arg);
    }
    bool FAppUpdate(float dtFrame) override
    {
        qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr;
        return papp && papp->Update(dtFrame);
    }
    float DtGame() override { return g_frameclock.m_aclk[CLOCKK_Game].m_dt; }
    float DtFrame() override { return g_frameclock.m_aclk[CLOCKK_Frame].m_dt; }
    // No open-menu list, Steam service state, world pack, FSR frame generation or terrain object
    // exists yet: each answers as when absent.
    bool FMenuLatencyOverride() override { return false; }
    bool FSteamInitialized() override { return false; }
    bool FWorldPackLoaded() override { return false; }
    bool FFsrFrameGenOn() override { return false; }
    bool FTerrainExists() override { return false; }
    int32_t PresentationMode() override { return 0; }
};

} // namespace

IFrameDriver *PEngineFrameDriver()
{
    static CEngineFrameDriver s_driver;
    return &s_driver;
}
