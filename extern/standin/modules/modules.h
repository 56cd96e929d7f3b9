#pragma once

#include <map>
#include <string>

// Stand-in for libraries the program loads at run time and for the check of their publisher's
// signature. Libraries are found only by absolute path: a relative name is refused, never
// searched for. The system folder holds the Direct3D 12 runtime (present while the d3d12
// stand-in is), the graphics infrastructure and the window system's "user32.dll" with the entry
// points looked up by name; the program's folder holds nothing by default, so optional libraries (the
// frame-generation interposer and the like) are absent and their callers take their fallback
// paths. Tests install fake libraries through the seam. Any thread may call; one lock guards
// the table.
namespace modules {

struct SModule;
using HModule = SModule *;
using PfnProc = void (*)();

// A library image: its exported entry points. Its signatures are checked by the trust
// provider's stand-in (extern/standin/wintrust) over the file's real bytes.
struct SImage
{
    std::map<std::string, PfnProc> procs;
};

// Absolute folders, each ending in "/".
std::string ProgramFolder();
std::string SystemFolder();

// The file of the module that contains the address (null: the program itself); empty when
// the address belongs to no module.
std::string ModuleFileName(const void *pvInModule);

// Loads the library at this absolute path; null when the path is relative or nothing is there.
// Each load takes a reference that Free gives back.
HModule Load(const std::string &path);
// Loads the library from a file the caller has opened (as a loader maps /proc/self/fd/N), so
// the bytes the caller checked are the ones loaded; path names the module. Null when the
// descriptor is not an open regular file or nothing is installed under that path.
HModule LoadOpened(int fd, const std::string &path);
PfnProc GetProc(HModule hmod, const char *pszName);
void Free(HModule hmod);
// Loads that are not freed yet, over all libraries.
int LoadedCount();

// Test seam.
void Install(const std::string &path, const SImage &image);
void Uninstall(const std::string &path);
// Puts the program's folder elsewhere (an absolute folder ending in "/"); empty restores it.
void SetProgramFolderForTest(const std::string &folder);
void Reset(); // only the defaults: the Direct3D 12 runtime in the system folder

} // namespace modules
