#include "ne/file/archivemgr.h"

#include "ne/core/staticlock.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "ne/file/fapath.h"

#include <atomic>
#include <string>
#include <unistd.h>
#include <vector>

CStr g_strWorkingDirectory;

namespace {

constexpr char kszInArchive[] = "/in_archive";
constexpr char kszGapackPrefix[] = "gapack_";
constexpr char kszArchiveSuffix[] = ".tbarc";
constexpr char kszPackSuffix[] = ".xpps";
constexpr int64_t kusMountDeadline = kusFaClockOrigin;
constexpr int32_t kMountPriority = 35;
constexpr uint32_t kgrfBuildPathNumbered = 0x4;
constexpr uint32_t kgrfBuildPathMakeFolders = 0x2;
constexpr int kcchHostName = 256;

// Owned by the manager: the roots (built once, read by any thread after the
// ready flag is seen set) and the mounted archives (main thread).
struct SArchiveMgrState
{
    CStaticLock lock;
    std::atomic<bool> fReady;
    CStr astrRoot[kcArchiveRoot];
    std::vector<CFaArchive *> aparchive;
};

// Built by this file's initialiser, before main.
SArchiveMgrState s_archivemgrstate;

bool FVirtualRoot(int iRoot)
{
    return iRoot == kiRootPacks || iRoot == kiArchiveRoot || iRoot == 12;
}

CStr Normalised(std::string text, bool fLower)
{
    FaNormalisePath(text.data(), fLower);
    return CStr(text.c_str());
}

const std::string &WorkingDirectory()
{
    static const std::string s_dir = [] {
        if (g_strWorkingDirectory.FEmpty()) {
            char szCwd[4096] = {};
            if (getcwd(szCwd, sizeof(szCwd)))
                g_strWorkingDirectory = CStr(szCwd);
        }
        return std::string(g_strWorkingDirectory.Psz());
    }();
    return s_dir;
}

const std::string &HostName()
{
    static const std::string s_host = [] {
        char szHost[kcchHostName] = {};
        if (gethostname(szHost, sizeof(szHost) - 1) != 0)
            szHost[0] = 0;
        return std::string(szHost);
    }();
    return s_host;
}

struct SGapackNames
{
    std::vector<std::string> aname;
};

// Keeps plain files named "gapack_*.tbarc".
void IsGapackArchiveName(const SFaDirEntry *pentry, void *pvList)
{
    if (pentry->fFolder)
        return;
    if (!FStartsWithNoCase(pentry->pszName, kszGapackPrefix) ||
        !FEndsWithNoCase(pentry->pszName, kszArchiveSuffix))
        return;
    static_cast<SGapackNames *>(pvList)->aname.push_back(pentry->pszName);
}

void ReleaseArchives()
{
    for (CFaArchive *parchive : s_archivemgrstate.aparchive) {
        if (parchive)
            ReleaseUnderOwnerLock(parchive);
    }
    s_archivemgrstate.aparchive.clear();
}

} // namespace

void CArchiveMgr::Init()
{
    EnsureRoots();
}

void CArchiveMgr::EnsureRoots()
{
    SArchiveMgrState &state = s_archivemgrstate;
    if (state.fReady.load(std::memory_order_acquire))
        return;
    state.lock.Enter();
    if (!state.fReady.load(std::memory_order_relaxed)) {
        for (int iRoot = 0; iRoot < kcArchiveRoot; ++iRoot)
            state.astrRoot[iRoot] = BuildRoots(iRoot);
        state.fReady.store(true, std::memory_order_release);
    }
    state.lock.Leave();
}

CStr CArchiveMgr::BuildRoots(int iRoot)
{
    const std::string &dir = WorkingDirectory();
    const std::string dirData = dir + "/cache_pc";
    switch (iRoot) {
    case 1:
        return Normalised(dir + "/scratch", false);
    case 2:
    case 9:
        return Normalised(dir, false);
    case 3:
        return Normalised(dirData, false);
    case 4:
        return Normalised(dir + "/editor", false);
    case 5:
    case 11:
    case 12:
        return Normalised(kszInArchive, true);
    case 6:
        return Normalised(dirData + "/bitmaps", false);
    case 7:
        return Normalised(dirData + "/tbarc", false);
    case 8:
        return Normalised(dirData + "/anim_in_game_capture", false);
    case 10:
        return Normalised(dir + "/crv_stats/" + HostName(), false);
    case 13:
        return Normalised(dir + "/movies", false);
    default:
        return CStr();
    }
}

CStr CArchiveMgr::JoinPath(int iRoot, const char *pszName, const char *pszSuffix)
{
    std::string text;
    if (iRoot != 0) {
        EnsureRoots();
        if (iRoot > 0 && iRoot < kcArchiveRoot)
            text = s_archivemgrstate.astrRoot[iRoot].Psz();
        text += "/";
    }
    text += pszName ? pszName : "";
    text += pszSuffix ? pszSuffix : "";
    return Normalised(text, FVirtualRoot(iRoot));
}

CStr CArchiveMgr::BuildPath(int iRoot, const char *pszName, const char *pszSuffix, uint32_t grf)
{
    if (grf & (kgrfBuildPathNumbered | kgrfBuildPathMakeFolders))
        return CStr();
    return JoinPath(iRoot, pszName, pszSuffix);
}

const char *CArchiveMgr::PszArchiveRoot()
{
    EnsureRoots();
    return s_archivemgrstate.astrRoot[kiArchiveRoot].Psz();
}

const char *CArchiveMgr::PszBelowRoot(int iRoot, const char *pszPath)
{
    const SArchiveMgrState &state = s_archivemgrstate;
    if (!pszPath || iRoot < 0 || iRoot >= kcArchiveRoot || !state.fReady.load(std::memory_order_acquire))
        return nullptr;
    const CStr &strRoot = state.astrRoot[iRoot];
    if (!FStartsWithNoCase(pszPath, strRoot.Psz()))
        return nullptr;
    const int cchRoot = strRoot.Cch();
    const char *pszRest = pszPath + cchRoot;
    // A longer folder name that merely begins with the root's is not below it.
    if (*pszRest != 0 && *pszRest != '\\' && *pszRest != '/')
        return nullptr;
    return *pszRest ? pszRest + 1 : pszRest;
}

bool CArchiveMgr::MountArchives()
{
    ReleaseArchives();
    EnsureRoots();
    const CStr strFolder(s_archivemgrstate.astrRoot[kiRootArchives]);
    SGapackNames names;
    // A missing folder means no archive is installed.
    g_famgr.EnumDir(nullptr, true, strFolder.Psz(), IsGapackArchiveName, &names, nullptr);
    for (const std::string &name : names.aname) {
        const CStr strPath = JoinPath(kiRootArchives, name.c_str(), nullptr);
        s_archivemgrstate.aparchive.push_back(nullptr);
        if (g_famgr.MountArchive(&s_archivemgrstate.aparchive.back(), true, strPath.Psz(), kusMountDeadline,
                                 kMountPriority, nullptr, nullptr) != FASTK_Ok)
            return false;
    }
    return true;
}

bool CArchiveMgr::FPackFileExists(const char *pszName, int kind)
{
    (void)kind;
    const CStr strPath = BuildPath(kiRootPacks, pszName, kszPackSuffix, 0);
    SFaStat stat;
    return g_famgr.Stat(nullptr, true, strPath.Psz(), &stat, nullptr) == FASTK_Ok &&
           !(stat.mode & kgrfFaModeFolder);
}

int CArchiveMgr::CArchiveMounted()
{
    int c = 0;
    for (CFaArchive *parchive : s_archivemgrstate.aparchive)
        c += g_famgr.ArchiveStatus(parchive, false) == FASTK_Ok ? 1 : 0;
    return c;
}
