#include "ne/boot/inputcallbacks.h"

#include "ne/input/inputeventqueue.h"
#include "ne/profile/virtualkey.h"

float g_avPointerRange[2] = {0.0f, 1.0f};
std::atomic<bool> g_fPointerInside{false};

namespace {

constexpr int32_t kCodeMouseMiddle = 300;
constexpr int32_t kCodeMouseLeft = 301;
constexpr int32_t kCodeMouseRight = 302;
constexpr float kWheelPerUnit = 3.2679738e-5f; // 1/30600: a notch of 120 gives 1/255

CInputCallbacks s_inputCallbacks;

uint32_t GrfWith(uint32_t grf, uint32_t grfBit, bool fSet)
{
    return fSet ? grf | grfBit : grf & ~grfBit;
}

bool FInRange(float v)
{
    return v >= g_avPointerRange[0] && v <= g_avPointerRange[1];
}

} // namespace

bool CInputCallbacks::DecorateButtonName(std::string *pstream, int32_t, const char *pszName)
{
    if (pstream && pszName)
        pstream->append(pszName);
    return true;
}

void CInputCallbacks::OnMouseButton(int32_t code, bool fDown)
{
    uint32_t grfBit;
    switch (code) {
    case kCodeMouseMiddle:
        grfBit = kgrfInputMiddle;
        break;
    case kCodeMouseLeft:
        grfBit = kgrfInputLeft;
        break;
    case kCodeMouseRight:
        grfBit = kgrfInputRight;
        break;
    default:
        return;
    }
    const uint32_t grf = GrfWith(g_inputq.ButtonFlags(), grfBit, fDown);
    g_inputq.SetPointer(g_inputq.PointerX(), g_inputq.PointerY(), 0.0f, grf, false);
}

void CInputCallbacks::OnMouseWheel(int32_t delta)
{
    g_inputq.SetPointer(g_inputq.PointerX(), g_inputq.PointerY(), float(delta) * kWheelPerUnit,
                        g_inputq.ButtonFlags(), false);
}

void CInputCallbacks::OnPointerMove(float x, float y)
{
    if (!FInRange(x) || !FInRange(y)) {
        g_fPointerInside = false;
        return;
    }
    g_fPointerInside = true;
    g_inputq.SetPointer(x * float(g_inputq.DxScreen()), y * float(g_inputq.DyScreen()), 0.0f,
                        g_inputq.ButtonFlags(), true);
}

void CInputCallbacks::OnKeyEvent(uint32_t vk, bool fDown, bool fShift, bool fAlt, bool fControl)
{
    uint32_t grf = g_inputq.ButtonFlags();
    grf = GrfWith(grf, kgrfInputShift, fShift);
    grf = GrfWith(grf, kgrfInputAlt, fAlt);
    grf = GrfWith(grf, kgrfInputCtrl, fControl);
    g_inputq.PushKeyEvent(VirtualKeyIndex(vk), fDown, fDown, false, false, grf, 0);
}

CInputCallbacks *PInputCallbacks()
{
    return &s_inputCallbacks;
}
