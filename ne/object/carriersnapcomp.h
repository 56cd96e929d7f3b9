#pragma once

#include "ne/coop/handlelist.h"
#include "ne/coop/snapshotcomp.h"

#include <cstdint>

class CCarrier;

constexpr int kcomptypeCarrier = 26;

// The dirty block of the carrier component: the carried objects and the busy flag.
constexpr uint32_t kfCarrierSnapCarried = 0x2;

// What a replicated carrier carries, as other machines see it: the carried objects in socket
// order and the busy flag. The owner refreshes it as the carrier changes; receivers drop what is
// no longer listed and carry what is. Main thread.
class CCarrierSnapshotComp final : public CSnapshotComp, public IHandleListOwner
{
public:
    static constexpr int s_cCarriedMax = 3;

    explicit CCarrierSnapshotComp(CSnapObject *psnapobj);
    ~CCarrierSnapshotComp() override = default;

    void Read(CBitReader &reader, const SDirtyBlock &block) override;
    void Write(CBitWriter &writer, const SDirtyBlock &block) override;
    // The carrier's current state, due for every subscribed peer.
    void Capture() override;
    // Applies a received list, then hands the received busy flag to the carrier.
    void Apply() override;
    const char *PszName() const override { return "CCarrierSnapshotComp"; }
    void OnHandlesResolved(CHandleList *plist, const SAryHeader<CLo *> &aryObj) override;
    CLo *POwner() override;

    CCarrier *PCarrier() const;

    CHandleList m_handles;
    uint8_t m_fBusy = 0;
};

// The carrier's component when the carrier is replicated and this machine owns it; else null.
CCarrierSnapshotComp *PCarrierSnapshotCompOwned(CCarrier *pcarrier);
