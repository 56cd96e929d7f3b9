#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvwinmain.h"
#include "extern/standin/registry/registry.h"
#include "ne/boot/staticstr.h"
#include "ne/core/hashname.h"
#include "ne/environ/worldenvironment.h"
#include "ne/file/archivemgr.h"
#include "ne/file/pack.h"
#include "ne/file/pagepools.h"
#include "ne/file/packset.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/script/signallistener.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnset.h"
#include "ne/world/warpparams.h"
#include "ne/world/worldmgr.h"
#include "tests/extern/qvapp/scopedhome.h"
#include "tools/worldkit/installkit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The whole program from a worldkit installation: the start-up phases, the splash sequence's
// warp into the title world, then a warp into the fixture world as the front end will ask for
// it, and the shutdown.

namespace {

constexpr unsigned kcsChildLimit = 120;
constexpr uint32_t kgrfWarpToStoredWorld = 0x103; // what WarpToStoredWorld asks for

// The public state of the pack of that name; -1 when the pack set has none.
int PackState(const char *pszName)
{
    const CPack *ppack = g_packset.PPackFind(uint64_t(HashName(pszName)));
    return ppack ? ppack->m_statePublic : -1;
}

// Pool pages that are not back on their pools' free lists.
int CPoolPagesOut()
{
    int cPageOut = 0;
    for (int iPool = 0; iPool < kcPagePool; ++iPool)
        cPageOut += g_packpagepools.m_acPageBuilt[iPool] - g_packpagepools.m_alistFree[iPool].cPage;
    return cPageOut;
}

// After each finished warp, writes what the world is then into the results file; after the
// title world, asks for the fixture world.
class CWarpWatcher final : public CSignalListener
{
public:
    explicit CWarpWatcher(std::string strPath) : m_strPath(std::move(strPath))
    {
        Subscribe(kSignalWorldProcessDone);
    }

    void OnSignal(int32_t, CSignalArgs *) override
    {
        std::ofstream out(m_strPath, std::ios::app);
        out << "warp world=" << g_worldmgr.CurrentWorldName().Psz()
            << " package=" << g_worldmgr.CurrentPackageName().Psz()
            << " game_common=" << PackState("worldkit/game_common")
            << " title_set=" << PackState("worldkit/wispen_title_set")
            << " fixture_set=" << PackState("worldkit/fixture_a_set")
            << " fixture_props=" << PackState("worldkit/fixture_a_props");
        // The fixture set's placed objects, and how many of them the world's class query finds.
        int cPlaced = 0, cFound = 0;
        const CPack *ppackFixture = g_packset.PPackFind(uint64_t(HashName("worldkit/fixture_a_set")));
        if (ppackFixture && ppackFixture->m_pspawnset) {
            CAry<CLo *> aryplo;
            for (CLo *plo : ppackFixture->m_pspawnset->m_aplo) {
                if (!plo)
                    continue;
                ++cPlaced;
                aryplo.m_c = 0;
                g_worldmgr.QueryObjectsByClass(0, plo->ClassId(), nullptr, nullptr, &aryplo);
                for (CLo *ploFound : aryplo)
                    cFound += ploFound == plo ? 1 : 0;
            }
        }
        out << " placed=" << cPlaced << " found=" << cFound;
        // The environment object: how many the world holds, whether it is the fixture set's own
        // and whether its environment is in place.
        CAry<CLo *> aryploWorld;
        g_worldmgr.QueryObjectsByClass(0, kcidWorld, nullptr, nullptr, &aryploWorld);
        bool fWorldOwn = false;
        for (CLo *plo : aryploWorld) {
            if (ppackFixture && ppackFixture->m_pspawnset) {
                for (CLo *ploPlaced : ppackFixture->m_pspawnset->m_aplo)
                    fWorldOwn = fWorldOwn || (ploPlaced && ploPlaced == plo);
            }
        }
        out << " worlds=" << aryploWorld.C() << " world_own=" << fWorldOwn
            << " waves=" << g_worldenvironment.cWave;
        // The site and the objects of the instance it spawned with its own spawn.
        CAry<CLo *> aryploSite;
        g_worldmgr.QueryObjectsByClass(0, kcidProxySite, nullptr, nullptr, &aryploSite);
        int cSiteObject = 0;
        for (CLo *plo : aryploSite) {
            for (CSpawnSet *pset = static_cast<CProxySite *>(plo)->m_chainSet.m_psetFirst; pset;
                 pset = pset->m_psetSiteNext) {
                for (CLo *ploSpawned : pset->m_aplo)
                    cSiteObject += ploSpawned ? 1 : 0;
            }
        }
        out << " sites=" << aryploSite.C() << " site_objects=" << cSiteObject;
        out << " tasks=" << g_taskgraphmgr.m_cinst << " pages=" << CPoolPagesOut() << "\n";
        if (g_worldmgr.CurrentWorldName().Cch() && !g_worldmgr.FIsTitleWorld() && !m_fUnloadAsked) {
            // The front end's way out before quitting: unload the world and its package.
            m_fUnloadAsked = true;
            g_worldmgr.RequestUnloadWorld();
            out << "unload requested\n";
        }
        if (g_worldmgr.FIsTitleWorld() && !m_fAsked) {
            m_fAsked = true;
            SWarpParams params;
            params.strSprigName = g_worldmgr.CurrentPackageName();
            params.strWorldName = CStr("fixture_a");
            SWarpOptions options;
            options.grf = kgrfWarpToStoredWorld;
            out << "request " << (g_worldmgr.RequestWarp(params, options) ? "taken" : "refused") << "\n";
        }
    }

    std::string m_strPath;
    bool m_fAsked = false;
    bool m_fUnloadAsked = false;
};

CWarpWatcher *g_pwatcher = nullptr;

TEST(WholeProgram, BootsIntoTheTitleWorldThenWarpsIntoTheFixtureWorldAndQuits)
{
    qmtest::ScopedHome home("wholeprogram");
    const std::string strHome = getenv("QUILLMARCH_HOME");
    const std::string strInstall = strHome + "/Install";
    std::string strError;
    ASSERT_TRUE(worldkit::FWriteInstall(strInstall, &strError)) << strError;
    const std::string strResults = strHome + "/warps.txt";

    const pid_t pid = fork();
    if (pid == 0) {
        alarm(kcsChildLimit);
        setenv("QUILLMARCH_FRAMES", "2000", 1);
        reg::Unload();
        g_strWorkingDirectory = CStr(strInstall.c_str());
        g_pwatcher = new CWarpWatcher(strResults);
        const int rc = WinMain(reinterpret_cast<void *>(&WinMain), nullptr, "-nolauncher", 1);
        {
            // What the shutdown left behind: pool pages not back on their pools' free lists,
            // loads still in flight.
 std::ofstream out(strResults, std::ios::app);
            out << "shutdown pages=" << CPoolPagesOut() << " live=" << g_packset.m_cTicketLive << "\n";
        }
        _exit(rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::ifstream in(strResults);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string strLog = ss.str();
    std::istringstream lines(strLog);
    std::vector<std::string> aline;
    for (std::string line; std::getline(lines, line);)
        aline.push_back(line);
    ASSERT_EQ(aline.size(), 6u) << strLog;
    // The title world with its package spawned.
    EXPECT_EQ(aline[0].rfind("warp world=wispen_title package=game.sprig game_common=6 title_set=6", 0), 0u)
        << strLog;
    EXPECT_EQ(aline[1], "request taken");
    // The fixture world's packs spawned, their objects placed and found by the world's class
    // query, the title world's pack gone.
    EXPECT_EQ(aline[2].rfind("warp world=fixture_a package=game.sprig game_common=6 title_set=-1 fixture_set=6 "
                             "fixture_props=6",
                             0),
              0u)
        << strLog;
    int cPlaced = -1, cFound = -2;
    const size_t ichPlaced = aline[2].find(" placed=");
    ASSERT_NE(ichPlaced, std::string::npos) << strLog;
    ASSERT_EQ(std::sscanf(aline[2].c_str() + ichPlaced, " placed=%d found=%d", &cPlaced, &cFound), 2) << strLog;
    EXPECT_GT(cPlaced, 0) << strLog;
    EXPECT_EQ(cFound, cPlaced) << strLog;
    // The fixture set's environment object is the world's only one and its environment is in
    // place; its site spawned its instance with its own spawn. The title world has neither,
    // and the unload takes both away again.
    EXPECT_NE(aline[0].find(" worlds=0 world_own=0 waves=0 sites=0 site_objects=0 "), std::string::npos)
        << strLog;
    EXPECT_NE(aline[2].find(" worlds=1 world_own=1 waves=1 sites=1 site_objects=2 "), std::string::npos)
        << strLog;
    EXPECT_NE(aline[4].find(" worlds=0 world_own=0 waves=0 sites=0 site_objects=0 "), std::string::npos)
        << strLog;
    // The shutdown gave every pack page back and left no load in flight.
    // The fixture world's story is bound while it is current and dropped with its pack.
    EXPECT_NE(aline[0].find(" tasks=0 "), std::string::npos) << strLog;
    EXPECT_NE(aline[2].find(" tasks=2 "), std::string::npos) << strLog;
    EXPECT_NE(aline[4].find(" tasks=0 "), std::string::npos) << strLog;
    EXPECT_EQ(aline[3], "unload requested");
    // The unload leaves no world and no package; the pages come back as their releases run.
    EXPECT_EQ(aline[4].rfind("warp world= package= game_common=0 title_set=-1 fixture_set=0 fixture_props=0", 0),
              0u)
        << strLog;
    EXPECT_EQ(aline[5], "shutdown pages=0 live=0") << strLog;
    const std::string strGameLog = qmtest::ReadFile(qv::ProductDocumentsFolder() + qv::kszProductName + ".log");
    EXPECT_NE(strGameLog.find("[App] Quit request confirmed by user"), std::string::npos) << strGameLog;
}

} // namespace
