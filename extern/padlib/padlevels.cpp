#include "extern/padlib/padlib_impl.h"

// Level tables: the device byte for each volume level 0-127 the caller asks for.
namespace padlib {

const uint8_t g_hapticorHeadphoneLevels[128] = {
#include "extern/padlib/levels/hapticor_headphone.inc"
};
const uint8_t g_hapticorSpeakerLevels[128] = {
#include "extern/padlib/levels/hapticor_speaker.inc"
};
// The microphone table is the same for both pad families.
const uint8_t g_microphoneLevels[128] = {
#include "extern/padlib/levels/microphone.inc"
};
const uint8_t g_jolticorHeadphoneLevels[128] = {
#include "extern/padlib/levels/jolticor_headphone.inc"
};
const uint8_t g_jolticorSpeakerLevels[128] = {
#include "extern/padlib/levels/jolticor_speaker.inc"
};

uint8_t PadScaleMotor(uint8_t v, int percent)
{
    if (v == 1)
        return 1;
    const unsigned scale = percent == 75 ? 192 : 128;
    return uint8_t(unsigned(v) * scale / 255);
}

} // namespace padlib
