#pragma once

#include "ne/file/archivemgr.h"
#include "tests/support/temphome.h"

#include <filesystem>
#include <fstream>
#include <string>

// The archive manager builds its roots once per process: every test of this
// program places the installation in one folder below the temporary home
// before the first root is built.
namespace qmtest {

inline const std::string &InstallDir()
{
    static const std::string s_dir = [] {
        const std::string dir = TempHome() + "/Install";
        g_strWorkingDirectory = CStr(dir.c_str());
        CArchiveMgr::EnsureRoots();
        return dir;
    }();
    return s_dir;
}

// The folder of the archive files, created, and emptied of what earlier tests left.
inline std::string CleanArchiveFolder()
{
    const std::string dir = InstallDir() + "/cache_pc/tbarc";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace qmtest
