#include "extern/standin/modules/modules.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace qv {
namespace {

constexpr char kszToolName[] = "dxdiag.exe";
constexpr int kcTry = 15;
constexpr auto kTryWait = std::chrono::milliseconds(2000);

// A fresh name in the temporary folder; the file itself is removed again so the tool creates it.
std::string TempFileName()
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        dir = ".";
    std::string name = (dir / "qvbXXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return std::string();
    close(fd);
    std::remove(name.c_str());
    return name;
}

// The tool runs from its absolute path in the system folder with an argument vector, never
// through a shell or the search path.
bool FStartTool(const std::string &outPath)
{
    const std::string tool = modules::SystemFolder() + kszToolName;
    const std::string capture = "/t" + outPath;
    std::string arg0 = kszToolName, arg1 = "/whql:on";
    std::vector<char *> argv = {arg0.data(), arg1.data(), const_cast<char *>(capture.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The tool writes its capture on its own; reap it once it ends so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace

// The report's diagnostics section (or the line that says why it is missing).
std::string RunDiagnosticsTool()
{
    const std::string path = TempFileName();
    if (path.empty() || !FStartTool(path))
        return "DxDiag FAILED (1)\r\n";
    for (int i = 0; i < kcTry; ++i) {
        std::this_thread::sleep_for(kTryWait);
        std::ifstream file(path, std::ios::binary);
        if (!file)
            continue;
        file.seekg(0, std::ios::end);
        const std::streamoff cb = file.tellg();
        if (cb <= 0)
            continue;
        file.seekg(0);
        std::string text(size_t(cb), '\0');
        file.read(text.data(), cb);
        if (file.gcount() != cb)
            return "DxDiag FAILED (3)\r\n";
        file.close();
        std::remove(path.c_str());
        return "DxDiag:\r\n\r\n" + text + "\r\n***\r\n";
    }
    return "DxDiag FAILED (2)\r\n";
}

} // namespace qv
