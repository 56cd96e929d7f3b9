#pragma once

#include "ne/core/str.h"

#include <cstdint>

// The archive manager: where the game's data lives. Fourteen numbered roots,
// most of them folders below the working directory, paths built below them,
// and the installation's archives mounted at start-up. One global object;
// the roots are built once under its lock and read without it afterwards.

constexpr int kcArchiveRoot = 14;
constexpr int kiRootWorkingDir = 2;
constexpr int kiRootData = 3;     // the installed data folder
constexpr int kiRootPacks = 5;    // packs and pack manifests, inside the archives
constexpr int kiRootArchives = 7; // the archive files
constexpr int kiArchiveRoot = 11; // files inside the mounted archives

// The working directory the roots are built from; read from the process when
// still empty at the first root build. Set it before that to place the
// installation elsewhere.
extern CStr g_strWorkingDirectory;

class CArchiveMgr
{
public:
    // Start-up, once: ensures the roots.
    static void Init();
    // Builds roots 0 to 13 unless they exist.
    static void EnsureRoots();
    // The normalised text of a root; empty outside 1 to 13.
    static CStr BuildRoots(int iRoot);
    // Root, "\" (none for root 0), name and suffix (may be null), normalised.
    static CStr JoinPath(int iRoot, const char *pszName, const char *pszSuffix);
    // The joined path. Numbered names (flag 4) and folder creation (flag 2)
    // are not served yet: those flags give the empty string.
    static CStr BuildPath(int iRoot, const char *pszName, const char *pszSuffix, uint32_t grf);
    // The text of the archive root (root 11).
    static const char *PszArchiveRoot();
    // The rest of pszPath below root iRoot, one separator skipped; null before
    // the roots exist or when the path does not lie below it (ASCII case
    // ignored).
    static const char *PszBelowRoot(int iRoot, const char *pszPath);
    // Mounts every "gapack_*.tbarc" of root 7, releasing what an earlier call
    // mounted. False at the first archive that fails (those after it are not
    // tried); true when all opened, also when there are none. Main thread.
    static bool MountArchives();
    // Whether the pack file of that name exists (the kind is not used).
    static bool FPackFileExists(const char *pszName, int kind);
    // The archives mounted now.
    static int CArchiveMounted();
};
