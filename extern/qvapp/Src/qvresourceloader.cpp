#include "extern/qvapp/Src/qvresourceloader.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/standin/gdi/gdi.h"
#include "extern/standin/window/window.h"

#include <cstring>
#include <dlfcn.h>

namespace qv {
namespace {

constexpr char kszChannel[] = "ResourceLoader";
constexpr size_t kcchNameMax = 127;
constexpr int32_t kidConfigHeader = 1002;
constexpr int32_t kcxConfigHeader = 600; // pixels
constexpr int32_t kcyConfigHeader = 62;

struct SDefaultEntry
{
    const char *pszName;
    bool fProgramModule; // else the system's predefined resources
    int32_t idResource;
};

constexpr SDefaultEntry kaDefault[] = {
    {"Native_Cursor", false, gdi::kidArrow},
    {"Dialog_Assert_Icon", false, gdi::kidErrorIcon},
    {"Dialog_Exception_Icon", false, gdi::kidErrorIcon},
    {"Launcher_Icon", false, gdi::kidArrow},
    {"Launcher_Cursor_Arrow", false, gdi::kidArrow},
    {"Config_Bitmap_Header", true, kidConfigHeader},
    {"Game_Icon", false, gdi::kidArrow},
    {"Game_Cursor_Arrow", false, gdi::kidArrow},
    {"Game_Cursor_Hand", false, gdi::kidHandCursor},
};

// The table the platform layer brings along; names compare exactly.
class DefaultLoader final : public ResourceLoader::GameInterface
{
public:
    bool FFindResourceByName(const char *pszName, void **ppvModule, int32_t *pidResource) override
    {
        for (const SDefaultEntry &entry : kaDefault) {
            if (std::strncmp(entry.pszName, pszName, kcchNameMax + 1) != 0)
                continue;
            *ppvModule = entry.fProgramModule ? PProgramModule() : nullptr;
            *pidResource = entry.idResource;
            return true;
        }
        return false;
    }
};

class QvResourceLoaderImpl final : public IQvResourceLoader
{
public:
    QvResourceLoaderImpl()
    {
        // The platform layer's own resource: the options dialog's header picture.
        gdi::RegisterResource(PProgramModule(), kidConfigHeader, gdi::ResourceKind::Bitmap, kcxConfigHeader,
                              kcyConfigHeader);
    }

    void SetGameInterface(ResourceLoader::GameInterface *pgame) override { m_pgame = pgame; }

    bool HasGameResource(const char *pszName) override
    {
        void *pvModule = nullptr;
        int32_t id = 0;
        return pszName && m_pgame && m_pgame->FFindResourceByName(pszName, &pvModule, &id);
    }

    gdi::SObject *LoadImage(const char *pszName, uint32_t type, int32_t cx, int32_t cy, uint32_t) override
    {
        void *pvModule = nullptr;
        int32_t id = 0;
        if (!FResolve(pszName, &pvModule, &id))
            return nullptr;
        const gdi::ResourceKind kind =
            type == kImageCursor ? gdi::ResourceKind::Cursor : gdi::ResourceKind::Icon;
        gdi::SObject *p = gdi::LoadImage(pvModule, id, kind, cx, cy);
        if (!p) {
            const uint32_t error = gdi::GetLastError();
            LogChannel(kszChannel, "Failed to load image \"%s\": \"%s\" (0x%08x)", pszName,
                       wnd::ErrorText(error).c_str(), error);
        }
        return p;
    }

    gdi::SObject *LoadBitmap(const char *pszName) override
    {
        void *pvModule = nullptr;
        int32_t id = 0;
        if (!FResolve(pszName, &pvModule, &id))
            return nullptr;
        gdi::SObject *p = gdi::LoadBitmap(pvModule, id);
        if (!p)
            LogChannel(kszChannel, "Failed to load bitmap \"%s\".", pszName);
        return p;
    }

    gdi::SObject *LoadIcon(const char *pszName) override
    {
        return LoadWhole(pszName, gdi::ResourceKind::Icon, "Failed to load icon \"%s\".");
    }

    gdi::SObject *LoadCursor(const char *pszName) override
    {
        return LoadWhole(pszName, gdi::ResourceKind::Cursor, "Failed to load cursor \"%s\".");
    }

    gdi::SFontResource *LoadFont(const char *pszName) override
    {
        void *pvModule = nullptr;
        int32_t id = 0;
        if (!FResolve(pszName, &pvModule, &id))
            return nullptr;
        return gdi::AddFontMemResource(pvModule, id);
    }

private:
    // The game's answer first, then the built-in table.
    bool FResolve(const char *pszName, void **ppvModule, int32_t *pid)
    {
        if (!pszName)
            return false;
        if (m_pgame && m_pgame->FFindResourceByName(pszName, ppvModule, pid))
            return true;
        if (m_default.FFindResourceByName(pszName, ppvModule, pid))
            return true;
        LogChannel(kszChannel, "Failed to resolve resource \"%s\".", pszName);
        return false;
    }

    gdi::SObject *LoadWhole(const char *pszName, gdi::ResourceKind kind, const char *pszFailFormat)
    {
        void *pvModule = nullptr;
        int32_t id = 0;
        if (!FResolve(pszName, &pvModule, &id))
            return nullptr;
        gdi::SObject *p = gdi::LoadImage(pvModule, id, kind, 0, 0);
        if (!p)
            LogChannel(kszChannel, pszFailFormat, pszName);
        return p;
    }

    DefaultLoader m_default;
    ResourceLoader::GameInterface *m_pgame = nullptr;
};

} // namespace

SQvClassIcons LoadClassIcons(IQvResourceLoader *ploader, const char *pszName)
{
    if (!ploader)
        return {};
    return {ploader->LoadImage(pszName, kImageIcon, wnd::GetSystemMetrics(wnd::kSmCxIcon),
                               wnd::GetSystemMetrics(wnd::kSmCyIcon), 0),
            ploader->LoadImage(pszName, kImageIcon, wnd::GetSystemMetrics(wnd::kSmCxSmIcon),
                               wnd::GetSystemMetrics(wnd::kSmCySmIcon), 0)};
}

void *PProgramModule()
{
    // The handle of the running program stays valid for the process's life.
    static void *const s_pvModule = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    return s_pvModule;
}

IQvResourceLoader *NewResourceLoader()
{
    return new QvResourceLoaderImpl;
}

} // namespace qv
