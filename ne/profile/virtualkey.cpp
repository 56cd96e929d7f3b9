#include "ne/profile/virtualkey.h"

#include "ne/input/inputeventqueue.h"

#include <array>

namespace {

struct SVirtualKeyTable
{
    std::array<uint8_t, kcInputKey> a{}; // position = key index
    int c = 0;
};

constexpr SVirtualKeyTable MakeVirtualKeyTable()
{
    SVirtualKeyTable table;
    auto &a = table.a;
    int &i = table.c;
    for (uint8_t vk :
         {0x1B, 0x0D, 0x09, 0x20, 0x08, 0x2D, 0x2E, 0x24, 0x23, 0x21, 0x22, 0x27, 0x25, 0x28, 0x26})
        a[i++] = vk;
    for (int vk = 0x41; vk <= 0x5A; ++vk) // letters A..Z
        a[i++] = uint8_t(vk);
    for (int vk = 0x30; vk <= 0x39; ++vk) // digits 0..9
        a[i++] = uint8_t(vk);
    for (uint8_t vk : {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE})
        a[i++] = vk;
    for (int vk = 0x70; vk <= 0x7B; ++vk) // F1..F12
        a[i++] = uint8_t(vk);
    for (uint8_t vk : {0x2C, 0x91, 0x13})
        a[i++] = vk;
    for (int vk = 0x60; vk <= 0x6F; ++vk) // numeric pad 0..9, then its operator keys
        a[i++] = uint8_t(vk);
    a[i++] = 0x5D; // Applications
    return table;
}

constexpr SVirtualKeyTable kVirtualKeyTable = MakeVirtualKeyTable();
static_assert(kVirtualKeyTable.c == kcInputKey, "one virtual key per key index");

} // namespace

int32_t VirtualKeyIndex(uint32_t vk)
{
    for (int i = 0; i < kcInputKey; ++i) {
        if (kVirtualKeyTable.a[i] == vk)
            return i;
    }
    return -1;
}
