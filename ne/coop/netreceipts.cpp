#include "ne/coop/netreceipts.h"

#include "ne/coop/netsession.h"

namespace {

constexpr uint32_t kSerialMask = 0x0fffffffu;

int SlotOf(uint32_t idReceipt)
{
    return int(idReceipt >> 28);
}

int32_t SerialOf(uint32_t idReceipt)
{
    return int32_t(idReceipt & kSerialMask);
}

} // namespace

void CNetReceipts::Extend(int8_t slot, int32_t serialLimit)
{
    if (slot < 0 || slot >= kcReceiptWindow)
        return;
    SReceiptWindow &window = m_awindow[slot];
    if (serialLimit <= window.m_serialLimit)
        return;
    const int64_t cSerial = int64_t(serialLimit) - window.m_serialBase;
    if (slot == m_psession->LocalSlot())
        m_cPendingLocal = int32_t(cSerial);
    window.m_aw.resize(size_t((cSerial + 63) / 64), 0);
    window.m_serialLimit = serialLimit;
}

void CNetReceipts::MarkReceived(uint32_t idReceipt)
{
    const int slot = SlotOf(idReceipt);
    if (slot >= kcReceiptWindow)
        return;
    SReceiptWindow &window = m_awindow[slot];
    const int32_t serial = SerialOf(idReceipt);
    if (serial < window.m_serialBase)
        return;
    if (serial >= window.m_serialLimit) {
        if (slot == m_psession->LocalSlot())
            return;
        Extend(int8_t(slot), serial + 1);
    }
    const int32_t k = serial - window.m_serialBase;
    window.m_aw[size_t(k / 64)] |= 1ull << (k % 64);
}

bool CNetReceipts::FIsReceived(uint32_t idReceipt) const
{
    const int slot = SlotOf(idReceipt);
    if (slot >= kcReceiptWindow)
        return false;
    const SReceiptWindow &window = m_awindow[slot];
    const int32_t serial = SerialOf(idReceipt);
    if (serial < window.m_serialBase)
        return true;
    if (serial >= window.m_serialLimit)
        return false;
    const int32_t k = serial - window.m_serialBase;
    return ((window.m_aw[size_t(k / 64)] >> (k % 64)) & 1) != 0;
}

bool CNetReceipts::FIsLocalDone(uint32_t idReceipt) const
{
    const int slot = SlotOf(idReceipt);
    if (slot >= kcReceiptWindow)
        return false;
    if (SerialOf(idReceipt) < m_awindow[slot].m_serialBase)
        return true;
    return slot == m_psession->LocalSlot() && FIsReceived(idReceipt);
}

void CNetReceipts::Reset()
{
    m_serialNextLocal = 0;
    m_cPendingLocal = 0;
    for (int slot = 0; slot < kcReceiptWindow; ++slot)
        ResetWindow(slot);
}

void CNetReceipts::ResetWindow(int slot)
{
    if (slot < 0 || slot >= kcReceiptWindow)
        return;
    m_awindow[slot] = SReceiptWindow{};
    if (slot == m_psession->LocalSlot())
        m_cPendingLocal = 0;
}

void CNetReceipts::CloseWindow(int slot)
{
    if (slot < 0 || slot >= kcReceiptWindow)
        return;
    SReceiptWindow &window = m_awindow[slot];
    window.m_aw.clear();
    window.m_serialBase = window.m_serialLimit;
}
