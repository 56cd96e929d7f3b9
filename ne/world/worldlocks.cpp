#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/world/worldmgr.h"

#include <bit>

// The world's counted locks. The first hold of the base lock captures every input of the main
// user's pad; its last release drops the capture.

namespace {

constexpr uint32_t kbitLockBase = 0x01;
constexpr uint32_t kbitLockUi = 0x04;
constexpr uint32_t kbitLockAi = 0x08;
constexpr uint32_t kbitLock10 = 0x10;

int IndexOfBit(uint32_t bit)
{
    return bit && std::has_single_bit(bit) && bit <= 0x80 ? std::countr_zero(bit) : -1;
}

} // namespace

int32_t CWorldManager::CLockHolds(uint32_t bit) const
{
    const int i = IndexOfBit(bit);
    return i < 0 ? 0 : m_acLock[i];
}

void CWorldManager::PushLockBit(uint32_t bit)
{
    const int i = IndexOfBit(bit);
    if (i < 0)
        return;
    if (bit == kbitLockBase && m_acLock[i] == 0) {
        ReleaseJoy(m_pjoyInputLock);
        m_pjoyInputLock = PJoyNewAll(&g_usermgr, GetMainUserId(), JOYPRI_HandsOff);
    }
    ++m_acLock[i];
}

void CWorldManager::PopLockBit(uint32_t bit)
{
    const int i = IndexOfBit(bit);
    if (i < 0 || m_acLock[i] == 0)
        return;
    if (--m_acLock[i] == 0 && bit == kbitLockBase) {
        ReleaseJoy(m_pjoyInputLock);
        m_pjoyInputLock = nullptr;
    }
}

void CWorldManager::PushLock(uint32_t grf)
{
    PushLockBit(kbitLockBase);
    if (grf & 1)
        PushLockBit(kbitLockUi);
    if (grf & 2)
        PushLockBit(kbitLockAi);
    if (grf & 4)
        PushLockBit(kbitLock10);
}

void CWorldManager::PopLock(uint32_t grf)
{
    PopLockBit(kbitLockBase);
    if (grf & 1)
        PopLockBit(kbitLockUi);
    if (grf & 2)
        PopLockBit(kbitLockAi);
    if (grf & 4)
        PopLockBit(kbitLock10);
}

void CWorldLockSet::SetLockFlags(uint8_t grf)
{
    const uint8_t grfChanged = grf ^ m_grf;
    m_grf = grf;
    for (uint32_t bit = 1; bit <= 0x80; bit <<= 1) {
        if (!(grfChanged & bit))
            continue;
        if (grf & bit)
            g_worldmgr.PushLockBit(bit);
        else
            g_worldmgr.PopLockBit(bit);
    }
}
