#include "extern/qvapp/Src/qvcmdline.h"
#include "extern/qvapp/Src/qvwinmain.h"

#include <string>
#include <vector>

namespace {

constexpr int kShowNormal = 1;

} // namespace

// The system hands the program one command line; rebuild it from the arguments.
int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::string commandLine = qv::JoinCommandLine(args);
    return WinMain(reinterpret_cast<void *>(&WinMain), nullptr, commandLine.c_str(), kShowNormal);
}
