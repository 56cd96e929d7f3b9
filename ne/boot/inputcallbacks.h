#pragma once

#include "extern/qvapp/Src/qvinput.h"

#include <atomic>
#include <cstdint>
#include <string>

// The engine's side of the platform input service: key and mouse reports become events of the
// keyboard and mouse event queue, and button names are passed through. A static object without
// state; it runs on the input service's thread (the game thread) and reaches the queue only
// through the queue's own lock.
class CInputCallbacks : public qv::IQvInputCallbacks
{
public:
    // Writes the name unchanged into the stream; true.
    bool DecorateButtonName(std::string *pstream, int32_t code, const char *pszName) override;
    // Platform codes 300 (middle), 301 (left) and 302 (right); others are ignored.
    void OnMouseButton(int32_t code, bool fDown) override;
    // delta: wheel units, 120 a notch.
    void OnMouseWheel(int32_t delta) override;
    // x, y: normalised to the window.
    void OnPointerMove(float x, float y) override;
    void OnKeyEvent(uint32_t vk, bool fDown, bool fShift, bool fAlt, bool fControl) override;
};

CInputCallbacks *PInputCallbacks();

// The normalised range, inclusive, in which pointer moves are reported: low bound, high bound.
extern float g_avPointerRange[2];
// The last pointer move lay inside that range. Written by the input service.
extern std::atomic<bool> g_fPointerInside;
