#include "extern/qvapp/Src/qvlog.h"
#include "ne/aicombat/awarecellset.h"
#include "ne/aicombat/awarenessmgr.h"
#include "ne/aicombat/combatmgr.h"
#include "ne/aijob/dangermgr.h"
#include "ne/aijob/encounterdirector.h"
#include "ne/aijob/jobplanmgr.h"
#include "ne/aijob/standoff.h"
#include "ne/anim/animframe.h"
#include "ne/camera/cameraframe.h"
#include "ne/camera/view.h"
#include "ne/cine/moviemanager.h"
#include "ne/converse/conversereset.h"
#include "ne/core/frameclock.h"
#include "ne/damage/hitchmgr.h"
#include "ne/environ/environunload.h"
#include "ne/input/controllerreset.h"
#include "ne/mission/missionframe.h"
#include "ne/nav/avoidmgr.h"
#include "ne/nav/pathmgr.h"
#include "ne/nav/tacticalmap.h"
#include "ne/object/gametimetimer.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/rangedrejectvolume.h"
#include "ne/phys/breakfragment.h"
#include "ne/render/rendersettings.h"
#include "ne/render/viewfanout.h"
#include "ne/scene/lightlists.h"
#include "ne/scene/shadowmapmgr.h"
#include "ne/skill/heromovetopoint.h"
#include "ne/skill/traitsourcesweep.h"
#include "ne/story/storyfadelock.h"
#include "ne/story/storyframe.h"
#include "ne/ui/uiframe.h"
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
    SceneCullerUnloadHook();
    ThawViews(false);
    // The assault-shape evaluation reads the objects: it must be asleep before they die.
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
    EnvironmentPackRelease();
    DropObjectRef(&m_recPackage.pobjPending);
    DropObjectRef(&m_recWorld.pobjPending);
    g_moviemanager.Flush(true);
    m_joltmanager.Clear(); // the jolts stop at once, without fading
    EnvironmentObjectsRelease();
    AnimationPoolReset();

    g_combatmanager.ClearPersonaSlots();
    g_combatmanager.SetState(CCombatManager::kstateCalm);
    g_dangermanager.ReleaseAll();
    g_awarecellset.ReleaseAll();

    m_xp.Clear();
    m_damagelists.Clear();
    m_damagequeue.Clear();
    m_impactmgr.Clear();
    m_shockwavemgr.Clear();
    DestroyAllBreakableFragments();

    g_standoffhelper.End();
    CTacticalMapManager::ReleaseMaps();
    g_pathmanager.ServiceRequests();
    g_combatmanager.ReleaseAll();
    HeroMoveToPointReset();
    StoryComponentManagerReset();
    g_encounterdirector.Reset();
    CAwarenessManager::Clear();
    CLimitUnspawnManager::ClearDeferred();
    CLimitUnspawnManager::Compact();
    EnvironmentRegionReset();
    UiWorldListsReset();
    CHitchManager::ClearAll();
    SceneWorldCounterReset();
    ResetLightLists();
    for (int i : {kiShadowMapSun, kiShadowMapRain0, kiShadowMapRain1})
        g_ashadowmapmgr[i].ReleaseSlices(); // the grid keeps its slices across worlds
    CameraSetReset();
    PAvoidManager()->Reset();
    MissionTrackerReset();
    UiTimersReset();
    GameTimeTimerRecordReset();
    MissionGraphResetA();
    MissionGraphResetB();
    ConversationManagerReset();
    // Again: the resets above may still have handed maps back.
    CTacticalMapManager::ReleaseMaps();
    g_storyfadelock.Reset();

    CancelAllTimers();
    DropObjectRef(&m_pbasicDefaultLight);
    delete m_pviewCur;
    m_pviewCur = nullptr;
    FlushDespawnQueue();
    m_aryploDeferredDestroy.Clear();
    CTraitSourceSweep::Run();
    m_xp.ProcessQueuedBundles();
}

void CWorldManager::ResetForLoad()
{
    g_frameclock.ResetLayers(false);
    ControllerResetForLoad();
    // A warp keeps the game clock stopped until it has placed the new world.
    if (m_pwprocCur && m_pwprocCur->m_priority == kPriorityWarp)
        g_frameclock.SetScaleFactor(kFactorWarp, 0.0f, nullptr);
    for (int i = 0; i < 4; ++i)
        m_aflLevelBounds[i] = kaflLevelBoundsReset[i];
    ViewFanout().Reset();
    m_xp.Reset();
    g_pathmanager.RebuildDirty();
    g_combatmanager.Reset();
    CAwarenessManager::ResetGlobals();
    g_encounterdirector.StampNow();
    StoryResetForLoad();
    UiResetForLoad();
    g_jobplanmanager.ClearRequests();
    g_awarecellset.Allocate();
    RenderListReset();
    EnvironmentResetForLoad();
    MissionResetForLoad();
    AnimationResetForLoad();
    CRangedCombatRejectVolume::ReleaseRecord();
}
