#include "ne/sound/soundpackages.h"

#include "ne/core/namedint.h"

namespace {

constexpr const char *kpszSoundPackageDownloaded = "downloaded.sprig";
constexpr int32_t kvalueSoundPackageDownloaded = 0;

SNamedInt NamedIntSoundPackageDownloaded()
{
    SNamedInt namedint;
    namedint.Init(kpszSoundPackageDownloaded, kvalueSoundPackageDownloaded);
    return namedint;
}

} // namespace

SNamedInt g_namedintSoundPackageDownloaded = NamedIntSoundPackageDownloaded();
