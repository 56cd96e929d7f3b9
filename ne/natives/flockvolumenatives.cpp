// The member natives of flock volumes.

#include "ne/natives/nativeblock.h"
#include "ne/world/flockvolume.h"

// REMOVE_BOID_FACTORY (pboidfty: CBoidFactory): the factory at 0.
void FlockVolumeRemoveBoidFactoryNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static_cast<CFlockVolume *>(pbasic)->RemoveBoidFactory(
        NativeBlock::Val<CLo *>(static_cast<uint8_t *>(pvArgs)));
}
