#include "ne/ui/uipreload.h"

#include <algorithm>

namespace {

std::vector<uint64_t> &PreloadSet()
{
    static std::vector<uint64_t> s_ahash;
    return s_ahash;
}

} // namespace

void UiPreloadAddHash(uint64_t hash)
{
    std::vector<uint64_t> &ahash = PreloadSet();
    if (std::find(ahash.begin(), ahash.end(), hash) == ahash.end())
        ahash.push_back(hash);
}

const std::vector<uint64_t> &UiPreloadHashes()
{
    return PreloadSet();
}
