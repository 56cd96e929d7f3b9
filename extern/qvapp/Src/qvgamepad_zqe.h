#pragma once

#include <cstdint>
#include <memory>

// The back-end of the maker's own pads, read through the maker's pad library: buttons, sticks,
// triggers, rumble, light bar, adaptive triggers, touch pad, motion and the pad's audio. Four
// pads, library users 1-4 (pad index 0-3). Game thread only; the library locks itself.
namespace qv::Input {

class QvGamepad;

// What GetTouchState writes: the touch pad's size and up to two touches.
struct TouchState
{
    uint32_t width;
    uint32_t height;
    uint32_t count; // 0-2
    struct
    {
        uint32_t id;
        uint32_t x;
        uint32_t y;
    } touches[2];
};

// Installs the platform's HID stack and starts the library with the port's allocator; true when
// it started. StopPadLibrary stops it again when it did.
bool StartPadLibrary();
void StopPadLibrary();

std::unique_ptr<QvGamepad> NewZqeGamepad();

} // namespace qv::Input
