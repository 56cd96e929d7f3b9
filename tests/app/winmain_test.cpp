#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/qvapp/Src/qvwinmain.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/registry/registry.h"
#include "extern/standin/steam/steam.h"
#include "ne/boot/enginemain.h"
#include "ne/boot/platforminvite.h"
#include "ne/file/archivemgr.h"
#include "tests/extern/qvapp/scopedhome.h"
#include "tools/worldkit/installkit.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned kcsChildLimit = 120; // a hung child is killed rather than hanging the suite
constexpr char kszGraphicsKey[] = "Software\\Corvello\\Quillmarch EMBERFOLD\\Graphics";

struct SRun
{
    int exitCode = -1;
    std::string log;
};

// Runs the program's entry in a forked child, as a separate process would, in the current
// per-user folder. pfnExitCode may replace the child's exit code after WinMain returned.
SRun RunProgram(const char *pszCommandLine, void (*pfnSetup)() = nullptr,
                int (*pfnExitCode)(int rc) = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(kcsChildLimit);
        setenv("QUILLMARCH_FRAMES", "30", 1);
        reg::Unload();
        // Start-up needs the installation's shader pack; the cases add to that installation.
        const std::string strInstall = std::string(getenv("QUILLMARCH_HOME")) + "/Install";
        std::string strError;
        if (!worldkit::FWriteShaderPackInstall(strInstall, &strError))
            _exit(100);
        g_strWorkingDirectory = CStr(strInstall.c_str());
        if (pfnSetup)
            pfnSetup();
        const int rc = WinMain(reinterpret_cast<void *>(&WinMain), nullptr, pszCommandLine, 1);
        _exit(pfnExitCode ? pfnExitCode(rc) : rc);
    }
    SRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.log = qmtest::ReadFile(qv::ProductDocumentsFolder() + qv::kszProductName + ".log");
    return run;
}

void RemoveDirect3D12()
{
    d3d12::SetRuntimePresent(false);
}

// Positions of the lines in the log, in the order given; npos for a missing one.
std::vector<size_t> Positions(const std::string &log, const std::vector<std::string> &lines)
{
    std::vector<size_t> positions;
    for (const std::string &line : lines)
        positions.push_back(log.find(line));
    return positions;
}

// The pad libraries the program loads at run time are absent here: each absence is logged once
// the window exists and the game runs and quits as usual.
TEST(WinMain, HeadlessRunLogsTheAbsentPadBackEndsAndStillQuits)
{
    qmtest::ScopedHome home("winmain");
    const SRun run = RunProgram("-nolauncher");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<std::string> lines = {
        "[QvApp] Creating window...\n",
        "[Input] Could not initialize Windows.Gaming.Input\n",
        "[Input] ERROR: Could not find Xinput library.\n",
        "[Input] ERROR: Could not initilize SteamController library.\n",
        "[App] Quit request confirmed by user\n",
    };
    const std::vector<size_t> positions = Positions(run.log, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_NE(positions[i], std::string::npos) << lines[i] << run.log;
        if (i) {
            EXPECT_LT(positions[i - 1], positions[i]) << lines[i];
        }
    }
}

TEST(WinMain, HeadlessRunStartsRunsQuitsAndStoresItsSettings)
{
    qmtest::ScopedHome home("winmain");
    const SRun run = RunProgram("-nolauncher");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<std::string> lines = {
        "[Startup] Quillmarch\n",
        "[Startup] ==============\n",
        "[Startup] Build: v0.1.0000.0000\n",
        "[Startup] Distribution platform: Steam\n",
        "[Startup] Game directory: ",
        "[Startup] Working directory: ",
        "[Startup] Run ID: ",
        "[Startup] Memory statistics:\n",
        "[QvApp] PreInit\n",
        "[QvApp] PreInit successful.\n",
        "[QvApp] Creating window...\n",
        "[App] Quit request confirmed by user\n",
        "[QvApp] Destroying\n",
    };
    const std::vector<size_t> positions = Positions(run.log, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_NE(positions[i], std::string::npos) << lines[i] << run.log;
        if (i) {
            EXPECT_LT(positions[i - 1], positions[i]) << lines[i];
        }
    }
    // The log goes last: its closing line ends the file, after the graphics services' own.
    const std::string end = "[DXGI] Released.\n" + std::string(qv::kszLogClosedLine) + "\n";
    EXPECT_EQ(run.log.compare(run.log.size() - end.size(), end.size(), end), 0) << run.log;

    // The second run reads the stored configuration back.
    reg::Unload();
    reg::HKey hk = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::CurrentUser(), kszGraphicsKey, &hk), reg::kOk);
    uint32_t sharpness = 0;
    uint32_t cb = sizeof(sharpness);
    ASSERT_EQ(reg::QueryValue(hk, "Sharpness", nullptr, &sharpness, &cb), reg::kOk);
    EXPECT_EQ(sharpness, 1000u);
    sharpness = 250;
    ASSERT_EQ(reg::SetValue(hk, "Sharpness", reg::kTypeDword, &sharpness, sizeof(sharpness)), reg::kOk);
    reg::CloseKey(hk);
    const SRun second = RunProgram("-nolauncher");
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_NE(second.log.find("\tSharpness: 0.250000\n"), std::string::npos) << second.log;
}

constexpr int kExitSteamCheckFailed = 99;
constexpr uint64_t kSteamIdLocal = 76561197960265729ull;

// The local Steam client, with a join request already waiting for the game's callback.
void InstallSteamWithJoinRequest()
{
    steam::SLocalClientConfig config;
    config.steamId = kSteamIdLocal;
    steam::InstallLocalClient(config);
    steam::GameRichPresenceJoinRequested_t join = {};
    join.m_steamIdFriend = 11;
    std::snprintf(join.m_rgchConnect, sizeof(join.m_rgchConnect),
                  "-join:0123456789abcdefABCDEF-0123456789abc");
    steam::PostCallback(steam::kidGameRichPresenceJoinRequested, &join, sizeof(join));
}

// The run's exit code, replaced when the account link's ticket was not given back exactly once.
int CheckTicketCancelledOnce(int rc)
{
    return rc == 0 && steam::CancelledTicketCount() != 1 ? kExitSteamCheckFailed : rc;
}

TEST(WinMain, LocalSteamClientGivesPerUserSavesJoinRequestsAndTheAccountLink)
{
    qmtest::ScopedHome home("steamlocal");
    const SRun run = RunProgram("-nolauncher", &InstallSteamWithJoinRequest, &CheckTicketCancelledOnce);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char *psz :
         {"[Steam] Successfully initialized.\n",
          "[PlatformInvite] Received platform join request: 0123456789abcdefABCDEF-0123456789abc\n",
          "[PlatformInvite] Sagewind mode unavailable for the current user, boot to title in an attempt to "
          "recover (0)\n"})
        EXPECT_NE(run.log.find(psz), std::string::npos) << psz << run.log;
    EXPECT_TRUE(std::filesystem::is_directory(qv::ProductDocumentsFolder() + std::to_string(kSteamIdLocal)));
    EXPECT_FALSE(std::filesystem::exists(qv::ProductDocumentsFolder() + "Saves"));
}

void InstallSteamDeckInBigPicture()
{
    steam::SLocalClientConfig config;
    config.fSteamDeck = true;
    config.fBigPicture = true;
    config.language = "french";
    steam::InstallLocalClient(config);
}

TEST(WinMain, SteamDeckInBigPictureSkipsTheLauncherAndStreamline)
{
    qmtest::ScopedHome home("steamdeck");
    const SRun run = RunProgram("-launcher", &InstallSteamDeckInBigPicture);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char *psz : {"[Steam] Big Picture mode active.\n", "[Steam] Running on Steam Deck.\n",
                            "[QvApp] Streamline was disabled by the application.\n"})
        EXPECT_NE(run.log.find(psz), std::string::npos) << psz << run.log;
    EXPECT_EQ(run.log.find("No launcher in this build"), std::string::npos) << run.log;
}

TEST(WinMain, WithoutSteamTheGameRunsWithSharedSavesAndDropsJoinRequests)
{
    qmtest::ScopedHome home("nosteam");
    const SRun run = RunProgram("-nolauncher -join:0123456789abcdefABCDEF-0123456789abc");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char *psz :
         {"[Steam] Not running.\n", "[Steam] Failed to initialize Steam. Make sure your Steam "
                                    "client is running before launching the game.\n"})
        EXPECT_NE(run.log.find(psz), std::string::npos) << psz << run.log;
    EXPECT_EQ(run.log.find("[PlatformInvite]"), std::string::npos) << run.log;
    EXPECT_TRUE(std::filesystem::is_directory(qv::ProductDocumentsFolder() + "Saves"));
}

void RemoveShaderPack()
{
    std::filesystem::remove(std::string(getenv("QUILLMARCH_HOME")) + "/Install/" + worldkit::kpszShaderArchive);
}

// A start-up phase that fails ends the process at once, though the pad library's threads are
// still running then.
TEST(WinMain, WithoutTheShaderPackStartUpFailsAndTheProcessEndsWithOne)
{
    qmtest::ScopedHome home("noshaders");
    const SRun run = RunProgram("-nolauncher", &RemoveShaderPack);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("[Startup] Startup phase 1 done"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("[Startup] Startup phase 2 done"), std::string::npos) << run.log;
}

TEST(WinMain, WithoutDirect3D12TheStartFailsWithItsMessageAndExitCodeOne)
{
    qmtest::ScopedHome home("nod3d12");
    const SRun run = RunProgram("-nolauncher", &RemoveDirect3D12);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("[QvApp] D3D12 not supported\n"), std::string::npos) << run.log;
    EXPECT_NE(
        run.log.find("[MessageBox] \"Quillmarch\": ?Launcher_D3D12NotInstalled_Message Halvane Headless "
                     "Adapter (type 0x10, answer 1)\n"),
        std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("Creating window"), std::string::npos);
    EXPECT_NE(run.log.find(qv::kszLogClosedLine), std::string::npos);
}

// The installation's archive folder, made the working directory's.
std::string InstallArchiveFolder()
{
    const std::string dir = std::string(getenv("QUILLMARCH_HOME")) + "/Install";
    std::filesystem::create_directories(dir + "/cache_pc/tbarc");
    g_strWorkingDirectory = CStr(dir.c_str());
    return dir + "/cache_pc/tbarc";
}

// An installation whose one archive is damaged.
void InstallDamagedArchive()
{
    std::ofstream(InstallArchiveFolder() + "/gapack_world.tbarc", std::ios::binary) << "not an archive";
}

// Bytes of address space the process has mapped.
rlim_t CbAddressSpace()
{
    unsigned long long cPage = 0;
    std::ifstream("/proc/self/statm") >> cPage;
    return rlim_t(cPage) * rlim_t(sysconf(_SC_PAGESIZE));
}

// A 48-byte archive whose header claims a table of almost 4 GiB, mounted with far less address
// space than that left to the process.
void InstallHugeTableArchiveUnderAMemoryLimit()
{
    std::string header(48, '\0');
    header.replace(0, 4, "TBAR");
    header[5] = 3;                             // major version 3
    header.replace(12, 4, "\xff\xff\xff\xf0"); // table length
    header[39] = 48;                           // table offset
    std::ofstream(InstallArchiveFolder() + "/gapack_huge.tbarc", std::ios::binary) << header;
    constexpr rlim_t kcbHeadroom = rlim_t(2560) << 20; // well above what a run needs, below the claim
    const rlimit limit{CbAddressSpace() + kcbHeadroom, CbAddressSpace() + kcbHeadroom};
    setrlimit(RLIMIT_AS, &limit);
}

// A named pipe where an archive belongs: nobody ever writes to it.
void InstallPipeAsArchive()
{
    mkfifo((InstallArchiveFolder() + "/gapack_pipe.tbarc").c_str(), 0600);
}

// An archive that cannot be mounted is logged and the game runs on to its quit: a damaged one,
// one whose table would not fit in the memory left to the process, and a pipe that would block
// a reader forever.
TEST(WinMain, AnArchiveThatCannotBeMountedIsLoggedAndTheGameStillRunsToItsQuit)
{
    const struct
    {
        const char *pszCase;
        void (*pfnSetup)();
    } kaCase[] = {
        {"damaged", &InstallDamagedArchive},
        {"hugetable", &InstallHugeTableArchiveUnderAMemoryLimit},
        {"pipe", &InstallPipeAsArchive},
    };
    for (const auto &c : kaCase) {
        qmtest::ScopedHome home(c.pszCase);
        const SRun run = RunProgram("-nolauncher", c.pfnSetup);
        EXPECT_EQ(run.exitCode, 0) << c.pszCase << run.log;
        const size_t ichArchives = run.log.find("[Archives] Not all archives loaded successfully\n");
        EXPECT_NE(ichArchives, std::string::npos) << c.pszCase << run.log;
        EXPECT_LT(ichArchives, run.log.find("[Startup] Startup phase 2 done")) << c.pszCase << run.log;
        EXPECT_NE(run.log.find("[App] Quit request confirmed by user"), std::string::npos)
            << c.pszCase << run.log;
    }
}

TEST(EngineMain, JobThreadsSwitchTakesTheNextArgumentAsANumber)
{
    const struct
    {
        const char *pszLine;
        int32_t c;
    } kaCase[] = {
        {"", -1},
        {"-job-threads 6", 6},
        {"-nolauncher -JOB-THREADS 3 -benchmark", 3},
        {"-job-threads", -1},
        {"-job-threads six", -1},
        {"-job-threads 4x", -1},
        {"-job-threads 99999999999", -1},
        {"-job-threadsx 4", -1},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(ParseJobThreadsOverride(c.pszLine), c.c) << c.pszLine;
}

TEST(JoinRequest, ConnectTextIsCheckedBeforeItReachesTheEngine)
{
    qmtest::ScopedHome home("join");
    ASSERT_TRUE(qv::CreateServices());
    ASSERT_TRUE(qv::GetLog()->Open());
    // Join requests count only while Steam runs.
    qv::SQvSteamApiTable api;
    steam::FillEntries(api.apfn);
    steam::InstallLocalClient(steam::SLocalClientConfig());
    qv::GetSteam()->Init(480, &api);
    const struct
    {
        std::string connect;
        const char *pszLogged;
    } kaCase[] = {
        {"-JOIN:0123456789abcdefABCDEF-0123456789abc",
         "Received platform join request: 0123456789abcdefABCDEF-0123456789abc"},
        {"-join:0123456789abcdefABCDEF-0123456789ab", "Received malformed platform join request"},
        {"-join:0123456789abcdefABCDEF-0123456789abcd", "Received malformed platform join request"},
        {"-join:0123456789abcdefABCDEF_0123456789abc", "Received malformed platform join request"},
        {"+join:0123456789abcdefABCDEF-0123456789abc", "Received malformed platform join request"},
        // Longer than the record holds: cut at 256 characters, then refused.
        {"-join:" + std::string(300, 'a'), "Received malformed platform join request"},
    };
    const char16_t *pwszPath = qv::GetLog()->GetLogPath();
    const std::u16string path(pwszPath);
    const std::string logPath = qv::WideToMultiByte(path.data(), int(path.size()), qv::kcpUtf8);
    for (const auto &c : kaCase) {
        std::vector<char> param(qv::kibJoinRequestConnect + c.connect.size() + 1, '\0');
        std::memcpy(param.data() + qv::kibJoinRequestConnect, c.connect.data(), c.connect.size());
        const size_t cchBefore = qmtest::ReadFile(logPath).size();
        qv::HandleJoinRequest(nullptr, param.data());
        const std::string added = qmtest::ReadFile(logPath).substr(cchBefore);
        EXPECT_NE(added.find(std::string("[PlatformInvite] ") + c.pszLogged + "\n"), std::string::npos)
            << c.connect << ": " << added;
    }
    qv::DestroyServices();
    steam::RemoveLocalClient();
}

TEST(StartupString, BothFormsHaveTheirLengths)
{
    SetShortStartupString(false);
    EXPECT_EQ(std::strlen(PszScrambledStartupString()), 149u);
    SetShortStartupString(true);
    EXPECT_EQ(std::strlen(PszScrambledStartupString()), 135u);
    SetShortStartupString(false);
}

} // namespace
