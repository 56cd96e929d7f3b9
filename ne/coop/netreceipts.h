#pragma once

#include <cstdint>
#include <vector>

class CNetSession;

constexpr int kcReceiptWindow = 10; // one per member slot

// Which receipt ids of one slot have arrived here: every serial below the base, and those
// whose bit is set between the base and the limit.
struct SReceiptWindow
{
    std::vector<uint64_t> m_aw; // bit k: serial base + k
    int32_t m_serialBase = 0;
    int32_t m_serialLimit = 0;
    int32_t m_serialAckBase = 0; // the base the slot's member last reported for our receipts
};

// The session's receipt windows, one per member slot. A receipt id carries the sending
// slot in its top nibble and a 28-bit serial. Main thread.
class CNetReceipts
{
public:
    explicit CNetReceipts(const CNetSession *psession) : m_psession(psession) {}
    CNetReceipts(const CNetReceipts &) = delete;
    CNetReceipts &operator=(const CNetReceipts &) = delete;

    // Covers serials up to serialLimit - 1 of the slot; the local slot's pending records grow
    // with it.
    void Extend(int8_t slot, int32_t serialLimit);
    // Serials below the base change nothing; beyond the limit only a remote window grows.
    void MarkReceived(uint32_t idReceipt);
    bool FIsReceived(uint32_t idReceipt) const;
    // A remote id inside its window never counts as done.
    bool FIsLocalDone(uint32_t idReceipt) const;
    // Every window empty, local serials start again at 0.
    void Reset();
    // One slot's window empty, as for a member newly given the slot.
    void ResetWindow(int slot);
    // The slot's member is gone: everything it sent so far counts as received.
    void CloseWindow(int slot);

    const SReceiptWindow &Window(int slot) const { return m_awindow[slot]; }

    const CNetSession *m_psession; // answers the local slot
    int32_t m_serialNextLocal = 0;
    int32_t m_cPendingLocal = 0; // pending records of the local slot, base to limit
    SReceiptWindow m_awindow[kcReceiptWindow];
};
