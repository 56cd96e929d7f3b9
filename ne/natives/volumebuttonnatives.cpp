#include "ne/object/volumebutton.h"

#include <cstdint>

// The natives of the volume buttons. Main thread.

// WAIT_FOR_TRIGGER
void VolumeButtonWaitForTriggerNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CVolumeButton *>(pbasic)->TriggerWait();
}
