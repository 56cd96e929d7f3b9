#pragma once

#include "ne/math/vec.h"

#include <cstdint>

// A global state record that gates parts of visibility programs.
struct SVisGateRecord
{
    uint8_t bEnable; // non-zero opens the gate
};

// What the render front end publishes of the main camera for the frame's culling: written on
// the main thread between frames, read by the culling jobs.
struct SMainCameraView
{
    SVec4 vPos;
    float fov = 1.0f;                         // radians, full angle
    uint8_t bReset = 0;                       // a camera cut: fades restart
    uint32_t frame = 0;                       // 24-bit frame stamp of fade slots
    int32_t fadeStep = 8;                     // fade levels per frame
    const uint8_t *abOverrideLevel = nullptr; // LOD byte limit per override value
    int32_t cOverrideLevel = 0;
    const uint32_t *aStateBit = nullptr; // global state bit set, 32 bits a word
    int32_t cStateBit = 0;               // bits
    const SVisGateRecord *aGate = nullptr;
    int32_t cGate = 0;
};

extern SMainCameraView g_maincameraview;
