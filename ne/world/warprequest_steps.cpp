#include "ne/aijob/locosolver.h"
#include "ne/boot/staticstr.h"
#include "ne/boot/worldcatalog.h"
#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/cine/cinematicplayer.h"
#include "ne/cine/screenfade.h"
#include "ne/converse/installmgr.h"
#include "ne/coop/coopactivitycheck.h"
#include "ne/coop/netsession.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/environ/environpacks.h"
#include "ne/file/famgr.h"
#include "ne/file/packkind.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/regionpackset.h"
#include "ne/gfx/pipelinebuilder.h"
#include "ne/mission/missionfailure.h"
#include "ne/mission/missionframe.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskprogress.h"
#include "ne/object/limitunspawn.h"
#include "ne/online/activityset.h"
#include "ne/online/leaderboard.h"
#include "ne/online/netconfig.h"
#include "ne/online/networkpacks.h"
#include "ne/online/trophymgr.h"
#include "ne/profile/heroupgrademgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/scene/loadingpulse.h"
#include "ne/script/signalhub.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/soundstatepusher.h"
#include "ne/sound/worldsound.h"
#include "ne/story/storyframe.h"
#include "ne/ui/hud.h"
#include "ne/world/gamemode.h"
#include "ne/world/systemicmgr.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"

#include <algorithm>
#include <iterator>
#include <strings.h>
#include <vector>

// The warp's steps that decide what reloads, unload the old world, load the new one and give
// back what the warp took.

namespace {

constexpr int kSoundModeWarp = 3;
constexpr int kSoundModeWorld = 6;
constexpr int kiFactorWarp = 9;
constexpr float kdtFadeBack = 0.5f;
constexpr int32_t kstatHeroArrivalHealth = 161;
constexpr float kflArrivalHealthMin = 25.0f;
constexpr int32_t kDeathStateDead = 3;
constexpr int32_t kkindWorldSpecial = 22;
constexpr int32_t kkindWorldSpecial3 = 3;
constexpr int32_t kkindBaseLevel = 14;
constexpr uint32_t kidEventLoadingSound = 1339876144;
constexpr uint32_t kidEventLoadingSoundEnd = 0x9855aaa6;
constexpr uint64_t khashLoadingSoundGroup = 884382085;
constexpr uint64_t khashLoadingSoundState = 0xf3c33a07;
constexpr int32_t kSignalWarpEnd = 48;
constexpr int32_t kstateCoopClient = 5;
constexpr int32_t kTickNever = -14400;
constexpr int kiResyncTaskGraph = 0;
// The game-mode mask of the story by game mode: story, co-op, New Game Plus (which also keeps
// the story's own tasks live).
constexpr uint32_t s_agrfStoryGeneration[] = {1, 2, 5};

bool FSameName(const CStr &strA, const CStr &strB)
{
    return strcasecmp(strA.Psz(), strB.Psz()) == 0;
}

const SCatalogWorld *PFindCatalogWorld(const CStr &strName)
{
    return strName.Cch() ? PWorldCatalog()->PFindWorld(strName.Psz()) : nullptr;
}

bool FSpecialKindWorld(int kind)
{
    return kind == kkindWorldSpecial || kind == kkindWorldSpecial3;
}

// The world's loaded levels in load order: the package's, then the world's.
void CollectLevels(std::vector<const SWorldLevel *> *paplevel)
{
    for (const SWorldLevel &level : g_worldmgr.m_recPackage.arylevel)
        paplevel->push_back(&level);
    for (const SWorldLevel &level : g_worldmgr.m_recWorld.arylevel)
        paplevel->push_back(&level);
}

bool FRequested(uint64_t hash)
{
    for (uint64_t hashListed : g_worldmgr.m_recWorld.aryhashPackRequested) {
        if (hashListed == hash)
            return true;
    }
    return false;
}

} // namespace

int32_t CWarpRequest::OnStart()
{
    CWorldManager &world = g_worldmgr;
    if (m_fUnloadOnly || !FSameName(m_params.strSprigName, world.CurrentPackageName()))
        m_grf |= kgrfWarpPackageChange;
    if (m_grf & kgrfWarpHostWorldName) {
        m_grf &= ~kgrfWarpWorldFromStory;
    } else if ((m_grf & kgrfWarpWorldFromStory) && !(m_grf & kgrfWarpPackageChange)) {
        if (ResolveWorldFromStory())
            m_grf &= ~kgrfWarpWorldFromStory;
        else
            m_grf |= kgrfWarpPackageChange;
    }

    // The story starts over from where the warp puts it, not from its last checkpoint.
    if (m_grf & (kgrfWarpClampStory | kgrfWarpClearCheckpoint))
        ClearRespawnCheckpoint();
    g_activityset.Disable();

    const SCatalogWorld *pentryPackage = PFindCatalogWorld(m_params.strSprigName);
    const SCatalogWorld *pentryWorld = PFindCatalogWorld(m_params.strWorldName);
    if (!pentryPackage && !pentryWorld && !m_fUnloadOnly)
        return WARPSTATE_Done;

    if (!FSameName(m_params.strWorldName, world.CurrentWorldName()) && !(m_grf & kgrfWarpPackageChange)) {
        const int kindDest = pentryWorld ? FirstPlayableItemKind(*pentryWorld) : -1;
        // Between two special worlds the story carries on; any other change resets it.
        if (!FSpecialKindWorld(kindDest) || world.FIsOrdinaryWorld())
            m_grf |= kgrfWarpPackageChange;
        else
            m_grf |= kgrfWarpFullReload;
    }

    if (!(m_grf & kgrfWarpNoLoadingSoundMode)) {
        if (m_grf & kgrfWarpPackageChange)
            PostPackageChangeSound();
        else
            PostWorldChangeSound();
    }
    if (m_grf2 & kgrf2WarpLoadingSound) {
        PostGlobalSoundEvent(kidEventLoadingSound);
        CBasic **ppbasicPusher = reinterpret_cast<CBasic **>(&m_ppusherLoading);
        DropObjectRef(ppbasicPusher);
        TakeObjectRef(ppbasicPusher, new CSoundStatePusher(khashLoadingSoundGroup, khashLoadingSoundState, 0));
        m_grfHold |= kholdLoadingSound;
    }
    if ((m_grf & kgrfWarpCoopMode) || (m_grf2 & kgrf2WarpResetSession)) {
        PNetConfigManager()->RequestLatest();
        g_netsession.ResetSpawnRecordState();
    }
    g_leaderboardstate.NoteWarpMode(g_gamemodeCurrent == kGamemodeSagewind, (m_grf & kgrfWarpCoopMode) != 0);
    if (m_grf & (kgrfWarpClampStory | kgrfWarpClearCheckpoint))
        m_grf2 |= kgrf2WarpSkipEnding;
    g_pipelinebuilder.SetBuildMode(0);
    return WARPSTATE_Start;
}

int32_t CWarpRequest::OnUnloadStart()
{
    CWorldManager &world = g_worldmgr;
    if (!(m_grf & kgrfWarpNoFade)) {
        if (!(m_grf & kgrfWarpNoLoadingSoundMode)) {
            AcquireSoundMode(kSoundModeWarp);
            PauseAmbientEmitters();
            m_grfHold |= kholdSoundMode;
        }
        g_frameclock.SetScaleFactor(kiFactorWarp, 0.0f, nullptr);
        m_grfHold |= kholdTimeStop;
    }
    if (!(m_grf & kgrfWarpFullReload)) {
        // Systemic encounters and what waits to unspawn go before the move, unless the move
        // keeps the world as it is.
        if (!(m_grf & kgrfWarpTeleport)) {
            if (CSystemicManager *pmgr = PActiveSystemicManager())
                pmgr->OnWarpUnload();
            CLimitUnspawnManager::FlushDeferred();
        }
        return WARPSTATE_WaitForNetConnection;
    }

    world.PushAiLock();
    g_netsession.MarkWorldNotLoaded();
    g_missionfailuremgr.Reset();
    SetStoryResetFlag();
    HeroDestinationsClear();
    g_pipelinebuilder.Lock();
    m_fPipelineLock = 1;
    m_grfKeep = 0;

    const SCatalogWorld *pentryDest = PFindCatalogWorld(m_params.strWorldName);
    const bool fWorldChanges = !FSameName(m_params.strWorldName, world.CurrentWorldName());
    if ((m_grf & kgrfWarpPackageChange) || (!pentryDest && fWorldChanges)) {
        m_grfKeep |= kgrfPackGroupsKeepOnChange;
    } else if (fWorldChanges) {
        bool fDestHas22 = false;
        for (const SCatalogItem &item : pentryDest->aitem) {
            if (item.kind == kkindWorldSpecial)
                fDestHas22 = true;
            // Kinds of 36 and above name no pack group.
            if (FRequested(item.hash) || item.kind < 0 || item.kind >= kcPackKind)
                continue;
            m_grfKeep |= 1ull << item.kind;
            if (item.kind == kkindWorldSpecial3)
                m_grfKeep |= 1ull << kkindWorldSpecial;
        }
        bool fCurrentIs22 = false;
        for (const SWorldLevel &level : world.m_recWorld.arylevel) {
            if (level.kind == 1 || level.kind == 3 || level.kind == 14 || level.kind == 22) {
                fCurrentIs22 = level.kind == kkindWorldSpecial;
                break;
            }
        }
        if (!fDestHas22 && fCurrentIs22)
            m_grfKeep |= 1ull << kkindWorldSpecial;
    }
    for (uint64_t grfBefore = 0; grfBefore != m_grfKeep;) {
        grfBefore = m_grfKeep;
        for (int kind = 0; kind < kcPackKind; ++kind) {
            if ((m_grfKeep >> kind) & 1)
                m_grfKeep |= PackKindDependMask(kind);
        }
    }

    // The unload list: every level but the base level, last loaded first, then the base level.
    std::vector<const SWorldLevel *> aplevel;
    CollectLevels(&aplevel);
    std::vector<SWarpUnloadEntry> aunload;
    const SWorldLevel *plevelBase = nullptr;
    for (auto it = aplevel.rbegin(); it != aplevel.rend(); ++it) {
        const SWorldLevel &level = **it;
        if (level.kind == kkindBaseLevel) {
            if (!plevelBase)
                plevelBase = &level;
            continue;
        }
        const bool fKeep = level.kind >= 0 && level.kind < kcPackKind && ((m_grfKeep >> level.kind) & 1);
        aunload.push_back(SWarpUnloadEntry{level.strName, level.hashName, level.kind, fKeep ? 0 : 3, 0});
    }
    std::stable_sort(aunload.begin(), aunload.end(),
                     [](const SWarpUnloadEntry &a, const SWarpUnloadEntry &b) { return a.kind > b.kind; });
    if (plevelBase) {
        const bool fKeep = (m_grfKeep >> kkindBaseLevel) & 1;
        aunload.push_back(SWarpUnloadEntry{plevelBase->strName, plevelBase->hashName, plevelBase->kind,
                                           fKeep ? 0 : 3, 1});
    }
    delete[] m_aunload;
    m_cunload = int32_t(aunload.size());
    m_aunload = new SWarpUnloadEntry[aunload.size()];
    std::copy(aunload.begin(), aunload.end(), m_aunload);

    g_cinematicplayer.Reset();
    // Only the warp movie's own locomotion requests outlive the old world.
    CLocoRequestList::Process(m_pmovieWarp);
    g_networkpacks.Reset();
    if (world.m_preqWorld)
        g_packpager.ClearReqEntries(world.m_preqWorld);
    AcquirePackBits(kgrfPackGroupsUnload);
    g_packpager.Update();
    return WARPSTATE_UnloadStart;
}

bool CWarpRequest::UpdateUnloadRestWorld()
{
    CWorldManager &world = g_worldmgr;
    if (g_packset.GetLoadsInFlight() || !g_cinematicplayer.FIsIdle() ||
        g_loadingpulse.m_state != CLoadingPulse::kstateHidden)
        return false;
    if (!(m_grfHold & kholdSoundUnload)) {
        SoundUnloadCounterRaise();
        m_grfHold |= kholdSoundUnload;
    }
    // Every old level leaves the spawned state: an entry's mode is the public state its pack
    // is taken to (0 gone, 3 loaded but not spawned, for the new world to take up again).
    std::vector<SPackWant> awant;
    for (int i = 0; i < m_cunload; ++i) {
        const SWarpUnloadEntry &entry = m_aunload[i];
        awant.push_back(SPackWant{entry.strName, entry.hashName, entry.kind, entry.mode, 0});
    }
    if (!g_packset.ResolveWants(nullptr, awant.data(), int(awant.size())))
        return false;
    SoundUnloadStep();
    if (g_packset.GetLoadsInFlight())
        return false;

    world.m_recWorld.strName = CStr();
    world.m_recWorld.arylevel.clear();
    world.m_recWorld.aryhashPackRequested.m_c = 0;
    world.m_hashWorldName = -1;
    world.ClearPackage();
    StopWorldSounds();
    world.PopAiLock();
    world.UnloadWorld();
    if (m_fUnloadOnly) {
        g_regionpackset.SyncWithWorld(-1);
        g_packset.SetManifest(nullptr);
    }
    if (m_grfHold & kholdSoundUnload) {
        SoundUnloadCounterLower();
        m_grfHold &= ~kholdSoundUnload;
    }
    world.ResetForLoad();
    if (const SCatalogWorld *pentry = PFindCatalogWorld(m_params.strSprigName))
        world.SetPackage(*pentry);
    if (m_fPipelineLock) {
        g_pipelinebuilder.Unlock();
        m_fPipelineLock = 0;
    }
    return true;
}

int32_t CWarpRequest::OnLoadStory()
{
    CWorldManager &world = g_worldmgr;
    if (!(m_grf & kgrfWarpFullReload) || world.CurrentPackageName().Cch() == 0)
        return WARPSTATE_LoadStory + 1;
    for (const SWorldLevel &level : world.m_recPackage.arylevel) {
        CPackTicket *pticket = PPackLoadByName(&g_packset, level.strName.Psz(), level.kind, kstatePackSpawned,
                                               kusFaClockOrigin, 21);
        ReleasePackTicket(&pticket);
    }
    return WARPSTATE_LoadStory;
}

bool CWarpRequest::UpdateLoadStory()
{
    if (g_packset.GetLoadsInFlight())
        return false;
    CTaskGraphMgr &taskgraph = g_taskgraphmgr;
    if (taskgraph.m_cLoad >= 1) {
        if (g_netsession.GetConnectionState() == kstateCoopClient) {
            g_gamestate.SetPendingGameMode(g_netsession.m_gamemodeHost);
        } else {
            const uint8_t gamemodeStory = GetStoryGameMode();
            if (gamemodeStory != kGamemodeNone)
                g_gamestate.SetPendingGameMode(gamemodeStory);
        }
        const uint8_t gamemodeOld = g_gamestate.m_keySlot.bKind;
        const uint8_t gamemode = ApplyPendingGameMode();
        g_gamemodeCurrent = gamemode;
        if (gamemode != gamemodeOld) {
            m_grf |= kgrfWarpModeChanged;
            if (gamemode == kGamemodeSagewind)
                m_fRunCoopChecks = 1;
        }
        // The story's generation is the game-mode mask its tasks are live in. A mode outside
        // the three has no generation and loads nothing.
        if (gamemode < std::size(s_agrfStoryGeneration)) {
            const uint32_t grfGeneration = s_agrfStoryGeneration[gamemode];
            if (grfGeneration != taskgraph.m_grfGameMode)
                m_grf |= kgrfWarpModeChanged;
            // A graph already live is only reloaded, so warps within one story keep its state.
            const SWorldProgress *pblock = g_gamestate.GetTaskBlock();
            if (taskgraph.m_cLoad < 2 && taskgraph.m_nLive < 2)
                taskgraph.GoLive(pblock, grfGeneration);
            else if (m_grf & kgrfWarpModeChanged)
                taskgraph.LoadProgress(pblock, grfGeneration);
        }
        CTrophyManager *ptrophymgr = PTrophyManager();
        if (ptrophymgr->FResyncPending(kiResyncTaskGraph)) {
            if (const SWorldProgress *pblock = g_gamestate.GetTaskBlock())
                ApplySavedTrophies(*pblock);
            ptrophymgr->ClearResync(kiResyncTaskGraph);
        }
    }
    g_installmgr.RefreshTaskItems();
    return true;
}

uint8_t CWarpRequest::GetStoryGameMode() const
{
    const CTaskGraphMgr &taskgraph = g_taskgraphmgr;
    int32_t mode = -1;
    for (const SWarpTaskPath &entry : m_params.arypath) {
        const STaskInst *pinst = taskgraph.PTaskInstByPath(entry.path, nullptr, 1);
        if (!pinst) {
            // A group or mission answers through its first task.
            const STaskNode *pnode = taskgraph.PTaskNodeByPath(entry.path);
            pinst = pnode ? taskgraph.PInst(int16_t(pnode->m_iFirst)) : nullptr;
        }
        if (!pinst || pinst->m_iGameMode == -1)
            continue;
        // The co-op mode wins over whatever the paths before it asked for.
        if (pinst->m_iGameMode == kGamemodeSagewind)
            return kGamemodeSagewind;
        mode = pinst->m_iGameMode;
        break;
    }
    if (g_worldmgr.m_fStoryOverride)
        return kGamemodeSagewind;
    return mode == kGamemodeStory || mode == kGamemodeNewGamePlus ? uint8_t(mode) : kGamemodeNone;
}

bool CWarpRequest::ResolveWorldFromStory()
{
    const CTaskGraphMgr &taskgraph = g_taskgraphmgr;
    // The first load is the title's; only a story loaded since names worlds.
    if (taskgraph.m_cLoad < 2)
        return false;
    const char *pszFound = "";
    for (const SWarpTaskPath &entry : m_params.arypath) {
        const char *pszWorld = "";
        taskgraph.GetWorldOriginOfPath(entry.path, &pszWorld);
        if (!*pszWorld)
            continue;
        if (!*pszFound)
            pszFound = pszWorld;
        else if (strcasecmp(pszFound, pszWorld) != 0)
            break;
    }
    if (*pszFound) {
        m_params.strWorldName = CStr(pszFound);
        return true;
    }
    if (m_state != WARPSTATE_ResolveWorld)
        return false;
    // The slot's own world, unless that is where the game starts up (the title world); else
    // the tracked mission's world.
    const CStr &strSaved = g_gamestate.SavedWorldName();
    if (!strSaved.FEmpty() && !FSameName(strSaved, g_strTitleWorld)) {
        m_params.strWorldName = strSaved;
        return true;
    }
    if (!taskgraph.m_pnodeTracked)
        return false;
    taskgraph.GetWorldOriginOfPath(taskgraph.PathOfNode(taskgraph.m_pnodeTracked), &pszFound);
    if (!*pszFound)
        return false;
    m_params.strWorldName = CStr(pszFound);
    return true;
}

int32_t CWarpRequest::OnResolveWorld()
{
    if (m_grf & kgrfWarpWorldFromStory)
        ResolveWorldFromStory();
    // A world the loaded story never starts in gives way to the first one it does.
    const CTaskGraphMgr &taskgraph = g_taskgraphmgr;
    if (taskgraph.m_cLoad > 1) {
        std::vector<const char *> apszWorld;
        taskgraph.CollectWorldNames(&apszWorld);
        const bool fKnown = std::any_of(apszWorld.begin(), apszWorld.end(), [this](const char *psz) {
            return strcasecmp(psz, m_params.strWorldName.Psz()) == 0;
        });
        if (!fKnown && !apszWorld.empty())
            m_params.strWorldName = CStr(apszWorld.front());
    }
    if (m_params.strWorldName.Cch() == 0)
        return WARPSTATE_Done;
    m_fCharacterPackWait = 1;
    return WARPSTATE_ResolveWorld + 1;
}

int32_t CWarpRequest::OnLoadWorld()
{
    CWorldManager &world = g_worldmgr;
    world.PushLock((m_grf & kgrfWarpUiLock) ? 1 : 0);
    m_grfHold |= kholdWorldLock;
    if (!(m_grf & kgrfWarpFullReload))
        return WARPSTATE_LoadWorld + 1;
    const SCatalogWorld *pentry = PFindCatalogWorld(m_params.strWorldName);
    if (!pentry)
        return WARPSTATE_Done;
    world.SetWorld(*pentry);
    g_regionpackset.SyncWithWorld(world.m_hashWorldName);
    // Timers that fall due while the world's packs bind wait until the world is whole.
    delete m_pscope;
    m_pscope = new SDueTimerScope;
    m_pscope->Push();
    LoadModeSoundPackages(kSoundModeWorld);
    for (const SCatalogItem &item : pentry->aitem) {
        if (!FRequested(item.hash))
            world.m_recWorld.aryhashPackRequested.Append(item.hash);
        CPackTicket *pticket =
            PPackLoadByName(&g_packset, item.strPack.c_str(), item.kind, kstatePackSpawned, kusFaClockOrigin, 21);
        ReleasePackTicket(&pticket);
    }
    InsertWorldBasePackRequest();
    SoundPackageLoadStep(0);
    g_packpager.Update();
    return WARPSTATE_LoadWorld;
}

bool CWarpRequest::UpdateLoadWorld()
{
    if (g_packset.GetLoadsInFlight() != 0)
        return false;
    g_worldmgr.EnsureDefaultLight();
    g_taskgraphmgr.SpawnWorldObjects();
    if (m_pscope) {
        m_pscope->FireAll();
        delete m_pscope;
        m_pscope = nullptr;
    }
    g_netsession.NotifyWorldLoadedToHost();
    g_gamestate.StoreCurrentWorldName(g_worldmgr.CurrentWorldName());
    return true;
}

void CWarpRequest::OnRelease()
{
    CWorldManager &world = g_worldmgr;
    // Nobody arrives dead or nearly so.
    if (g_pHero && FClassIdIsA(g_pHero->ClassId(), kcidStep)) {
        CStep *pstepHero = static_cast<CStep *>(g_pHero);
        const float flStat = g_pfnHeroStatGet ? g_pfnHeroStatGet(kstatHeroArrivalHealth) : 0.0f;
        const float flFloor =
            (m_grf2 & kgrf2WarpFullHealth) ? pstepHero->m_flHealthCap : std::max(flStat, kflArrivalHealthMin);
        // One heal for a dead hero: raising it to the floor afterwards as well would take
        // back whatever health it still had above the floor.
        if (pstepHero->m_deathState == kDeathStateDead) {
            DamageResultApplyDirect(pstepHero, -flFloor, nullptr, 0);
        } else if (pstepHero->m_flHealth < flFloor) {
            pstepHero->HealthAdjust(flFloor - pstepHero->m_flHealth);
        }
    }
    if (m_grfHold & kholdWorldLock) {
        world.PopLock((m_grf & kgrfWarpUiLock) ? 1 : 0);
        m_grfHold &= ~kholdWorldLock;
    }
    if (m_grfHold & kholdSoundMode) {
        ReleaseSoundMode(kSoundModeWarp);
        ResumeAmbientEmitters();
        m_grfHold &= ~kholdSoundMode;
    }
    g_frameclock.SetScaleFactor(kiFactorWarp, 1.0f, nullptr);
    m_grfHold &= ~kholdTimeStop;
    // The view starts afresh where the hero arrived, looking as the arrival asked.
    if (world.m_pviewCur)
        world.m_pviewCur->RequestReset(m_params.viewResetLevel, m_params.vecViewReset);
    world.m_fWarpCamera = 0;
    m_grf &= ~0x10000u;
    g_gamestate.RequestSaveAll(0);
    if (!(m_grf & kgrfWarpNoFade)) {
        CScreenFade::FadeBack(&g_screenfade, (m_grf & kgrfWarpFadeBackNow) ? 0.0f : kdtFadeBack);
        m_grfHold &= ~kholdFaded;
    }
    if (m_fHeroTraitHold) {
        m_fHeroTraitHold = 0;
        if (g_pHero && FClassIdIsA(g_pHero->ClassId(), kcidStep))
            static_cast<CStep *>(g_pHero)->TraitHoldRelease();
    }
}

void CWarpRequest::OnDone()
{
    CWorldManager &world = g_worldmgr;
    GiveBackWarpCounter();
    if (m_grfHold & kholdCovered) {
        g_loadingpulse.RequestHide();
        m_grfHold &= ~kholdCovered;
    }
    if (m_grfHold & kholdFaded) {
        CScreenFade::FadeBack(&g_screenfade, 0.0f);
        m_grfHold &= ~kholdFaded;
    }
    if (m_grfHold & kholdSoundMode) {
        ReleaseSoundMode(kSoundModeWarp);
        ResumeAmbientEmitters();
        m_grfHold &= ~kholdSoundMode;
    }
    if (m_grfHold & kholdTimeStop) {
        g_frameclock.SetScaleFactor(kiFactorWarp, 1.0f, nullptr);
        m_grfHold &= ~kholdTimeStop;
    }
    if (m_grfHold & kholdWorldLock) {
        world.PopLock((m_grf & kgrfWarpUiLock) ? 1 : 0);
        m_grfHold &= ~kholdWorldLock;
    }
    if (m_grfHold & kholdSoundUnload) {
        SoundUnloadCounterLower();
        m_grfHold &= ~kholdSoundUnload;
    }
    if (m_grfHold & kholdLoadingSound) {
        DropObjectRef(reinterpret_cast<CBasic **>(&m_ppusherLoading));
        PostGlobalSoundEvent(kidEventLoadingSoundEnd);
        m_grfHold &= ~kholdLoadingSound;
    }
    // A warp that ended early may still hold the pipeline builder and the AI lock of its
    // unload.
    if (m_fPipelineLock) {
        g_pipelinebuilder.Unlock();
        m_fPipelineLock = 0;
        world.PopAiLock();
    }
    // A New Game Plus game whose story has nothing left to follow goes back to the title, when
    // that was asked for.
    if (g_gamestate.FIsNewGamePlusMode()) {
        const STaskNode *pnodeTracked = g_taskgraphmgr.m_pnodeTracked;
        if (!pnodeTracked || g_taskgraphmgr.ComputeNodeStatus(pnodeTracked) == MISSIONS_Complete)
            world.ReturnToTitleIfRequested();
    }
    HeroDestinationsRefresh();
    WaypointSetRefresh();
    const STaskNode *pnodeTrackedBefore = g_taskgraphmgr.m_pnodeTracked;
    g_activityset.Publish();
    // An activity the request carries is launched only where the request meant to arrive.
    if (!g_activityset.EndPending() && m_activity != -1 &&
        FSameName(m_params.strWorldName, world.CurrentWorldName()) &&
        FSameName(m_params.strSprigName, world.CurrentPackageName()))
        g_activityset.LaunchActivity(uint64_t(m_activity));
    if (g_taskgraphmgr.m_pnodeTracked != pnodeTrackedBefore)
        HeroDestinationObjectsRefresh();
    WindDirectionRefresh();
    ObjectivesRefresh();
    g_hud.RefreshLook();
    // The experience slots (main world and expansion island) start over, then every point kind
    // is counted again from what this world's progress holds.
    if ((m_grf & kgrfWarpResetUpgrades) && PHeroUpgradeMgr()) {
        g_gamestate.ResetHeroUpgradeSlot(0);
        g_gamestate.ResetHeroUpgradeSlot(1);
        g_gamestate.RefreshItemTotals();
    }
    ReleasePackBits(kgrfPackGroupsAll);
    // The host's answer to a spawn-record request of this warp is no longer wanted.
    if (m_tickRetry != kTickNever && m_idSpawnRequest == g_netsession.m_idRequestCur)
        g_netsession.CancelSpawnRecordRequest();
    CCoopActivityCheck::Run();
    if (m_grf2 & kgrf2WarpFireSignal48)
        FireSignalNoArgs(&g_signalhub, kSignalWarpEnd);
}
