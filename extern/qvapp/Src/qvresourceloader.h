#pragma once

#include <cstdint>

namespace gdi {
struct SObject;
struct SFontResource;
} // namespace gdi

// The resource loader (service slot 1): turns a resource name such as "Game_Icon" into a loaded
// icon, cursor, bitmap or font. The engine may answer names from its own table through a game
// interface; a built-in table answers the rest. Main thread.
namespace qv {

namespace ResourceLoader {
// Resolves a name to a module and a resource id.
class GameInterface
{
public:
    virtual ~GameInterface() = default;
    // False, outputs untouched, for a name it does not know.
    virtual bool FFindResourceByName(const char *pszName, void **ppvModule, int32_t *pidResource) = 0;
};
} // namespace ResourceLoader

// The kinds LoadImage makes.
enum QvImageType : uint32_t
{
    kImageIcon = 1,
    kImageCursor = 2,
};

class IQvResourceLoader
{
public:
    virtual ~IQvResourceLoader() = default;
    // Not owned; null removes it.
    virtual void SetGameInterface(ResourceLoader::GameInterface *pgame) = 0;
    // True when the game interface resolves the name (the built-in table is not asked).
    virtual bool HasGameResource(const char *pszName) = 0;
    // Null on failure, with a log line.
    virtual gdi::SObject *LoadImage(const char *pszName, uint32_t type, int32_t cx, int32_t cy,
                                    uint32_t flags) = 0;
    virtual gdi::SObject *LoadBitmap(const char *pszName) = 0;
    virtual gdi::SObject *LoadIcon(const char *pszName) = 0;
    virtual gdi::SObject *LoadCursor(const char *pszName) = 0;
    // The added private font; null, without a log line, when there is none.
    virtual gdi::SFontResource *LoadFont(const char *pszName) = 0;
};

IQvResourceLoader *NewResourceLoader();

// A window class's two icons: the resource loaded as icon images at the system's large and small
// icon sizes. Null without a loader or when a load fails.
struct SQvClassIcons
{
    gdi::SObject *pLarge = nullptr;
    gdi::SObject *pSmall = nullptr;
};
SQvClassIcons LoadClassIcons(IQvResourceLoader *ploader, const char *pszName);

// The program's own module, where the loader's built-in resources live.
void *PProgramModule();

} // namespace qv
