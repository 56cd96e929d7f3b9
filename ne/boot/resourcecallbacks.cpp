#include "ne/boot/resourcecallbacks.h"

#include "extern/standin/gdi/gdi.h"

#include <cstring>

namespace {

constexpr size_t kcchResourceNameMax = 127;

struct SResourceRecord
{
    char szName[kcchResourceNameMax + 1];
    void *pvModule;
    int32_t idResource;
};

constexpr struct
{
    const char *pszName;
    int32_t idResource;
} kaResource[] = {
    {"Launcher_Icon", 102},
    {"Game_Icon", 102},
    {"Launcher_Bitmap_Background", 105},
    {"Config_Bitmap_Header", 5003},
};

// The program's resource script: what the ids above name, with their sizes in pixels.
constexpr struct
{
    int32_t idResource;
    gdi::ResourceKind kind;
    int32_t cx, cy;
} kaResourceScript[] = {
    {102, gdi::ResourceKind::Icon, 32, 32},
    {105, gdi::ResourceKind::Bitmap, 640, 480},
    {5003, gdi::ResourceKind::Bitmap, 600, 62},
};
constexpr size_t kcResource = sizeof(kaResource) / sizeof(kaResource[0]);

struct SResourceTable
{
    SResourceRecord arec[kcResource];
    SResourceTable()
    {
        void *pvModule = qv::PProgramModule();
        for (const auto &res : kaResourceScript)
            gdi::RegisterResource(pvModule, res.idResource, res.kind, res.cx, res.cy);
        for (size_t i = 0; i < kcResource; ++i) {
            std::strncpy(arec[i].szName, kaResource[i].pszName, kcchResourceNameMax);
            arec[i].szName[kcchResourceNameMax] = '\0';
            arec[i].pvModule = pvModule;
            arec[i].idResource = kaResource[i].idResource;
        }
    }
};

CResourceCallbacks s_resourceCallbacks;

} // namespace

bool CResourceCallbacks::FFindResourceByName(const char *pszName, void **ppvModule, int32_t *pidResource)
{
    if (!pszName)
        return false;
    // Built once, on first use; the runtime makes the construction thread-safe.
    static const SResourceTable s_table;
    for (const SResourceRecord &rec : s_table.arec) {
        if (std::strcmp(rec.szName, pszName) != 0)
            continue;
        *ppvModule = rec.pvModule;
        *pidResource = rec.idResource;
        return true;
    }
    return false;
}

CResourceCallbacks *PResourceCallbacks()
{
    return &s_resourceCallbacks;
}
