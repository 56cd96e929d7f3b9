// The member natives of jolt objects.

#include "ne/natives/nativeblock.h"
#include "ne/phys/joltobject.h"

// TRIGGER_JOLT (soowner: CSo, anidjolt: ANID, grfjoltp: FJOLTP = BlendUsingVelocity,
// ualpha: float = 1.0, dtfadein: float = 0.2, dtfadeout: float = 0.2) -> JOLTID: the result at
// 0, then the arguments at 8, 16, 24, 28, 32 and 36.
void JoltObjectTriggerJoltNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & (1u << 2)))
        NativeBlock::Put<int32_t>(pb + 24, kgrfjoltpBlendUsingVelocity);
    if (!(grfSupplied & (1u << 3)))
        NativeBlock::Put<float>(pb + 28, 1.0f);
    if (!(grfSupplied & (1u << 4)))
        NativeBlock::Put<float>(pb + 32, 0.2f);
    if (!(grfSupplied & (1u << 5)))
        NativeBlock::Put<float>(pb + 36, 0.2f);
    const int32_t id = static_cast<CJoltObject *>(pbasic)->JoltTrigger(
        NativeBlock::Val<CSo *>(pb + 8), NativeBlock::Val<uint64_t>(pb + 16), NativeBlock::Val<int32_t>(pb + 24),
        NativeBlock::Val<float>(pb + 28), NativeBlock::Val<float>(pb + 32), NativeBlock::Val<float>(pb + 36));
    NativeBlock::Put<int32_t>(pb, id);
}
