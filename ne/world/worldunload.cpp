#include "extern/qvapp/Src/qvlog.h"
#include "ne/aicombat/awarenessmgr.h"
#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/damage/hitchmgr.h"
#include "ne/environ/environunload.h"
#include "ne/object/limitunspawn.h"
#include "ne/render/viewfanout.h"
#include "ne/skill/traitsourcesweep.h"
#include "ne/world/assaultshape.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldprocess.h"

// Emptying the world for a warp, and resetting for the next one.

namespace {

constexpr int32_t kPriorityWarp = 0;
constexpr int kFactorWarp = 9;
constexpr float kaflLevelBoundsReset[4] = {-1000000.0f, 1000000.0f, 1000000.0f, 1000000.0f};

} // namespace

void CWorldManager::UnloadWorld()
{
    ThawViews(false);
    g_assaultshapemgr.OnWorldUnload();
    while (CLo *plo = m_lolistRoot.m_ploFirst) {
        CLo::Destroy(plo);
        if (m_lolistRoot.m_ploFirst == plo) {
            // Destroy leaves an object that is already being destroyed where it is.
            qv::LogChannel("World", "UnloadWorld: object %p stays in the world list\n",
                           static_cast<void *>(plo));
            break;
        }
    }
    DropObjectRef(&m_recPackage.pobjPending);
    DropObjectRef(&m_recWorld.pobjPending);
    m_joltregistry.Clear();
    EnvironmentObjectsRelease();
    m_xp.Reset();
    m_damagelists.Clear();
    m_impactmgr.Clear();
    m_shockwavemgr.ClearAll();
    CAwarenessManager::Clear();
    CLimitUnspawnManager::ClearDeferred();
    CLimitUnspawnManager::Compact();
    CHitchManager::ClearAll();
    CancelAllTimers();
    DropObjectRef(&m_pbasicDefaultLight);
    delete m_pviewCur;
    m_pviewCur = nullptr;
    FlushDespawnQueue();
    m_aryploDeferredDestroy.Clear();
    CTraitSourceSweep::Run();
}

void CWorldManager::ResetForLoad()
{
    g_frameclock.ResetLayers(false);
    // A warp keeps the game clock stopped until it has placed the new world.
    if (m_pwprocCur && m_pwprocCur->m_priority == kPriorityWarp)
        g_frameclock.SetScaleFactor(kFactorWarp, 0.0f, nullptr);
    for (int i = 0; i < 4; ++i)
        m_aflLevelBounds[i] = kaflLevelBoundsReset[i];
    ViewFanout().Reset();
    m_xp.Reset();
    CAwarenessManager::ResetGlobals();
}
