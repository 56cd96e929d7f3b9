#pragma once

#include <map>
#include <string>

// Stand-in for libraries the program loads at run time and for the check of their publisher's
// signature. Libraries are found only by absolute path: a relative name is refused, never
// searched for. The system folder holds the Direct3D 12 runtime (present while the d3d12
// stand-in is); the program's folder holds nothing by default, so optional libraries (the
// frame-generation interposer and the like) are absent and their callers take their fallback
// paths. Tests install fake libraries through the seam. Any thread may call; one lock guards
// the table.
namespace modules {

struct SModule;
using HModule = SModule *;
using PfnProc = void (*)();

// A library image: its exported entry points and whether its signature verifies.
struct SImage
{
    std::map<std::string, PfnProc> procs;
    bool fSigned = true;
};

// Absolute folders, each ending in "/".
std::string ProgramFolder();
std::string SystemFolder();

// The file of the module that contains the address (null: the program itself); empty when
// the address belongs to no module.
std::string ModuleFileName(const void *pvInModule);

// True when the file exists and its publisher's signature verifies; false for relative paths.
bool FVerifySignature(const std::string &path);

// Loads the library at this absolute path; null when the path is relative or nothing is there.
// Each load takes a reference that Free gives back.
HModule Load(const std::string &path);
PfnProc GetProc(HModule hmod, const char *pszName);
void Free(HModule hmod);
// Loads that are not freed yet, over all libraries.
int LoadedCount();

// Test seam.
void Install(const std::string &path, const SImage &image);
void Uninstall(const std::string &path);
void Reset(); // only the defaults: the Direct3D 12 runtime in the system folder

} // namespace modules
