#pragma once

#include "extern/qvapp/Src/qvresourceloader.h"

#include <cstdint>

// The engine's side of the platform's resource loader: the program's named resources (icons and
// bitmaps of the launcher and the game window). Any thread.
class CResourceCallbacks final : public qv::ResourceLoader::GameInterface
{
public:
    // The first resource whose name equals pszName byte for byte: the program's own module handle
    // and the resource id. False, outputs untouched, for any other name.
    bool FFindResourceByName(const char *pszName, void **ppvModule, int32_t *pidResource) override;
};

CResourceCallbacks *PResourceCallbacks();
