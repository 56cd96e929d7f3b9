#include "extern/standin/modules/modules.h"

#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/dxgi/dxgi.h"
#include "extern/standin/window/window.h"

#include <climits>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

struct modules::SModule
{
    std::string path;
    SImage image;
    int cLoad = 0;
};

namespace modules {
namespace {

constexpr char kszSystemFolder[] = "/usr/lib/halvane-system/";
constexpr char kszD3D12Runtime[] = "d3d12.dll";
constexpr char kszDxgiRuntime[] = "dxgi.dll";
constexpr char kszUser32[] = "user32.dll";

// Installed images by absolute path, and the modules handed out (kept for the process, so a
// stale handle never points at freed memory). Guarded by lock.
struct STable
{
    std::mutex lock;
    std::map<std::string, SImage> images;
    std::map<std::string, std::unique_ptr<SModule>> loaded;
    std::string programFolder; // empty: the executable's own
};

STable &Table()
{
    static STable s_table;
    return s_table;
}

bool FAbsolute(const std::string &path)
{
    return !path.empty() && path[0] == '/';
}

template <class F> PfnProc Proc(F *pfn)
{
    return reinterpret_cast<PfnProc>(pfn);
}

// The image at a path: an installed one first (tests replace the runtimes that way), then the
// runtimes of the system folder; false when nothing is there.
bool FFindImageLocked(STable &table, const std::string &path, SImage *pimage)
{
    if (const auto it = table.images.find(path); it != table.images.end()) {
        *pimage = it->second;
        return true;
    }
    if (path == SystemFolder() + kszD3D12Runtime) {
        if (!d3d12::FRuntimePresent())
            return false;
        *pimage = SImage{{{"D3D12CreateDevice", Proc(&d3d12::D3D12CreateDevice)},
                          {"D3D12SerializeRootSignature", Proc(&d3d12::D3D12SerializeRootSignature)}}};
        return true;
    }
    if (path == SystemFolder() + kszDxgiRuntime) {
        *pimage = SImage{{{"CreateDXGIFactory2", Proc(&dxgi::CreateDXGIFactory2)},
                          {"CreateDXGIFactory1", Proc(&dxgi::CreateDXGIFactory1)},
                          {"CreateDXGIFactory", Proc(&dxgi::CreateDXGIFactory)}}};
        return true;
    }
    if (path == SystemFolder() + kszUser32) {
        *pimage = SImage{{{"GetDpiForSystem", Proc(&wnd::GetDpiForSystem)}}};
        return true;
    }
    return false;
}

} // namespace

std::string ProgramFolder()
{
    {
        STable &table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (!table.programFolder.empty())
            return table.programFolder;
    }
    char sz[PATH_MAX] = {};
    const ssize_t cch = readlink("/proc/self/exe", sz, sizeof(sz) - 1);
    if (cch <= 0)
        return "/";
    std::string path(sz, size_t(cch));
    return path.substr(0, path.rfind('/') + 1);
}

std::string SystemFolder()
{
    return kszSystemFolder;
}

std::string ModuleFileName(const void *pvInModule)
{
    char sz[PATH_MAX] = {};
    Dl_info info{};
    if (pvInModule && dladdr(pvInModule, &info) && info.dli_fname) {
        // The program itself answers with the name it was started by; take its real path.
        Dl_info infoMain{};
        const bool fMain = dladdr(reinterpret_cast<const void *>(&ProgramFolder), &infoMain) &&
                           infoMain.dli_fbase == info.dli_fbase;
        if (!fMain)
            return info.dli_fname;
    } else if (pvInModule) {
        return {};
    }
    const ssize_t cch = readlink("/proc/self/exe", sz, sizeof(sz) - 1);
    return cch > 0 ? std::string(sz, size_t(cch)) : std::string();
}

HModule Load(const std::string &path)
{
    if (!FAbsolute(path))
        return nullptr;
    STable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    SImage image;
    if (!FFindImageLocked(table, path, &image))
        return nullptr;
    std::unique_ptr<SModule> &pmod = table.loaded[path];
    if (!pmod)
        pmod = std::make_unique<SModule>(SModule{path, {}, 0});
    if (pmod->cLoad == 0)
        pmod->image = image;
    ++pmod->cLoad;
    return pmod.get();
}

HModule LoadOpened(int fd, const std::string &path)
{
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return Load(path);
}

PfnProc GetProc(HModule hmod, const char *pszName)
{
    if (!hmod || !pszName)
        return nullptr;
    std::lock_guard<std::mutex> guard(Table().lock);
    if (hmod->cLoad <= 0)
        return nullptr;
    const auto it = hmod->image.procs.find(pszName);
    return it == hmod->image.procs.end() ? nullptr : it->second;
}

void Free(HModule hmod)
{
    if (!hmod)
        return;
    std::lock_guard<std::mutex> guard(Table().lock);
    if (hmod->cLoad > 0)
        --hmod->cLoad;
}

int LoadedCount()
{
    STable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    int c = 0;
    for (const auto &entry : table.loaded)
        c += entry.second->cLoad;
    return c;
}

void Install(const std::string &path, const SImage &image)
{
    STable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.images[path] = image;
}

void Uninstall(const std::string &path)
{
    STable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.images.erase(path);
}

void SetProgramFolderForTest(const std::string &folder)
{
    STable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.programFolder = folder;
}

void Reset()
{
    STable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.images.clear();
    table.programFolder.clear();
    for (auto &entry : table.loaded)
        entry.second->cLoad = 0;
}

} // namespace modules
