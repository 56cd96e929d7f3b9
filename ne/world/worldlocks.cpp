#include "ne/camera/view.h"
#include "ne/character/step.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/ui/ui.h"
#include "ne/world/worldmgr.h"

#include <bit>

// The world's counted locks. A counter's first hold and last release carry the lock's side
// effects; a release without a hold does nothing.

namespace {

constexpr uint32_t kbitLockBase = 0x01;
constexpr uint32_t kbitLockUi = 0x04;
constexpr uint32_t kbitLockAi = 0x08;
constexpr uint32_t kbitLock10 = 0x10;
constexpr uint32_t kbitLockIndexed = 0x20;

// The counter of a lock-set bit; -1 for anything but one of the eight bits.
int ILockOfBit(uint32_t bit, int32_t index)
{
    if (!bit || !std::has_single_bit(bit) || bit > 0x80)
        return -1;
    static constexpr int s_ailock[8] = {
        CWorldManager::ilockBase, CWorldManager::ilock02,       CWorldManager::ilockUi,
        CWorldManager::ilockAi,   CWorldManager::ilock10,       CWorldManager::ilockIndexed0,
        CWorldManager::ilock40,   CWorldManager::ilock80,
    };
    const int ilock = s_ailock[std::countr_zero(bit)];
    return ilock == CWorldManager::ilockIndexed0 && index == 1 ? int(CWorldManager::ilockIndexed1) : ilock;
}

void OnFirstHold(CWorldManager *pworld, uint32_t bit, int32_t index)
{
    switch (bit) {
    case kbitLockBase:
        ReleaseJoy(pworld->m_pjoyInputLock);
        pworld->m_pjoyInputLock = PJoyNewAll(&g_usermgr, GetMainUserId(), JOYPRI_HandsOff);
        break;
    case kbitLockUi:
        if (g_puiMainScreen && !g_puiMainScreen->FIsOpen()) {
            g_puiMainScreen->SetOpenVariant(index);
            g_puiMainScreen->Open();
        }
        break;
    default:
        break;
    }
}

void OnLastRelease(CWorldManager *pworld, uint32_t bit, int32_t index)
{
    switch (bit) {
    case kbitLockBase:
        ReleaseJoy(pworld->m_pjoyInputLock);
        pworld->m_pjoyInputLock = nullptr;
        break;
    case kbitLockUi:
        if (g_puiMainScreen && g_puiMainScreen->FIsOpen()) {
            g_puiMainScreen->SetCloseVariant(index);
            g_puiMainScreen->Close();
            if (pworld->m_pviewFirst)
                pworld->m_pviewFirst->ClearCrop();
        }
        break;
    default:
        break;
    }
}

} // namespace

int32_t CWorldManager::CLockHolds(uint32_t bit) const
{
    if (bit == kbitLockIndexed)
        return m_acLock[ilockIndexed0] + m_acLock[ilockIndexed1];
    const int ilock = ILockOfBit(bit, 0);
    return ilock < 0 ? 0 : m_acLock[ilock];
}

int32_t CWorldManager::GetIndexedLockLevel() const
{
    if (m_acLock[ilockIndexed1] > 0)
        return 1;
    return m_acLock[ilockIndexed0] > 0 ? 0 : -1;
}

void CWorldManager::PushLockBit(uint32_t bit, int32_t index)
{
    const int ilock = ILockOfBit(bit, index);
    if (ilock < 0)
        return;
    if (m_acLock[ilock] == 0)
        OnFirstHold(this, bit, index);
    ++m_acLock[ilock];
    // Attackers look again at their targets whenever the AI lock starts or ends.
    if (bit == kbitLockAi && m_acLock[ilock] == 1)
        CStep::AwarenessUpdateAll();
}

void CWorldManager::PopLockBit(uint32_t bit, int32_t index)
{
    const int ilock = ILockOfBit(bit, index);
    if (ilock < 0 || m_acLock[ilock] == 0)
        return;
    if (--m_acLock[ilock] == 0)
        OnLastRelease(this, bit, index);
    if (bit == kbitLockAi && m_acLock[ilock] == 0)
        CStep::AwarenessUpdateAll();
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
        const int32_t index = bit == kbitLockUi ? m_iUi : bit == kbitLockIndexed ? m_iIndexed : 0;
        if (grf & bit)
            g_worldmgr.PushLockBit(bit, index);
        else
            g_worldmgr.PopLockBit(bit, index);
    }
}
