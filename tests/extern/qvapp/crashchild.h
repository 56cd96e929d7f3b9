#pragma once

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qmtest {

constexpr int kExitNoCrash = 100; // the child came back from its crash
constexpr char kszCrashTag[] = "tag-1";
constexpr char16_t kwszProductPath[] = u"Corvello\\Quillmarch EMBERFOLD";

// What a crashing child left behind.
struct SCrashRun
{
    bool fExited = false; // false: killed by a signal or by the watchdog
    int exitCode = -1;
    std::string log;
};

// Runs a crash in a forked child, never in the test process. The child starts as the program
// does: the service table, the application's identity, the log, the crash handler (after the
// optional setup), and then crashes. Its working folder is the test's home folder.
inline SCrashRun RunCrashChild(const std::string &home, void (*pfnSetup)(), void (*pfnCrash)())
{
    constexpr auto kWatchdog = std::chrono::seconds(60);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(home.c_str()) != 0 || !qv::CreateServices())
            _exit(kExitNoCrash + 1);
        qv::SQvStartupConfig config;
        config.productPath = kwszProductPath;
        config.crashTag = kszCrashTag;
        if (qv::IQvApp *papp = qv::GetApp()) {
            papp->SetStartupConfig(config);
            papp->ReadVersionInfo(nullptr);
        }
        qv::GetLog()->Start();
        if (pfnSetup)
            pfnSetup();
        qv::GetExceptions()->Init(config);
        pfnCrash();
        _exit(kExitNoCrash);
    }
    SCrashRun run;
    if (pid < 0)
        return run;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > kWatchdog) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.fExited = WIFEXITED(status);
    run.exitCode = run.fExited ? WEXITSTATUS(status) : -1;
    run.log = ReadFile(qv::ProductDocumentsFolder() + qv::kszProductName + ".log");
    return run;
}

inline int CountOf(const std::string &text, const std::string &part)
{
    int c = 0;
    for (size_t ich = text.find(part); ich != std::string::npos; ich = text.find(part, ich + 1))
        ++c;
    return c;
}

} // namespace qmtest
