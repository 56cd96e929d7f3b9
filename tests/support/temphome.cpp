#include "tests/support/temphome.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace qmtest {

static std::string s_home;

void SetTempHome(const std::string &home) { s_home = home; }

const std::string &TempHome() { return s_home; }

std::string MakeTempDir(const char *prefix)
{
    static std::atomic<int> s_next{0};
    std::filesystem::path dir =
        std::filesystem::path(s_home) / (std::string(prefix) + "-" + std::to_string(s_next++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace qmtest
