#pragma once

#include "extern/standin/registry/registry.h"
#include "tests/support/temphome.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qmtest {

// Points the per-user root at a fresh folder for one test (so each test has its own registry
// file and log) and puts the program's root back afterwards.
class ScopedHome
{
public:
    explicit ScopedHome(const char *pszPrefix) : m_dir(MakeTempDir(pszPrefix))
    {
        setenv("QUILLMARCH_HOME", m_dir.c_str(), 1);
        reg::Unload();
    }
    ~ScopedHome()
    {
        setenv("QUILLMARCH_HOME", TempHome().c_str(), 1);
        reg::Unload();
    }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

    const std::string &Dir() const { return m_dir; }

private:
    std::string m_dir;
};

// Makes a folder the working folder for one test and puts the previous one back afterwards:
// without an application-data folder the crash folder is the relative "crs/", which then
// lands in the test's home rather than where the suite runs.
class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder(const std::string &dir)
    {
        char sz[4096];
        m_previous = getcwd(sz, sizeof(sz)) ? sz : ".";
        m_fChanged = chdir(dir.c_str()) == 0;
    }
    ~ScopedWorkingFolder()
    {
        if (m_fChanged && chdir(m_previous.c_str()) != 0)
            std::abort();
    }
    ScopedWorkingFolder(const ScopedWorkingFolder &) = delete;
    ScopedWorkingFolder &operator=(const ScopedWorkingFolder &) = delete;

    bool FChanged() const { return m_fChanged; }

private:
    std::string m_previous;
    bool m_fChanged = false;
};

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace qmtest
