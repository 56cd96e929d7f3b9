#include "extern/standin/window/window.h"

#include <atomic>

namespace wnd {
namespace {

constexpr uint32_t kcVirtualKey = 256;
constexpr int16_t kKeyDownBit = int16_t(0x8000);

std::atomic<bool> s_afDown[kcVirtualKey]; // any thread reads; tests write

} // namespace

int16_t GetKeyState(uint32_t vk)
{
    return vk < kcVirtualKey && s_afDown[vk].load() ? kKeyDownBit : 0;
}

void SetKeyDownForTest(uint32_t vk, bool fDown)
{
    if (vk < kcVirtualKey)
        s_afDown[vk].store(fDown);
}

} // namespace wnd
