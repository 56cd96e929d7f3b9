#pragma once

#include "ne/object/lo.h"

#include <cstdint>

class CBasic;

constexpr int32_t kcidCarrier = 336;

// One bone of a carrier's host on which one object at a time may be carried, and the carry
// kinds it accepts, each with the pose a carried character takes (-1 none).
struct SCarrySocket
{
    static constexpr int s_cEntryMax = 2;

    struct SEntry
    {
        SCarrySocket *psocket;
        int32_t kind;
        uint64_t hashPose;
    };

    uint64_t hashBone = ~0ull;
    SEntry aentry[s_cEntryMax] = {};
    int32_t cEntry = 0;
    int32_t iSelected = -1;      // the entry of the carried object; -1 while empty
    CBasic *pCarried = nullptr;  // weak: a destroyed object simply leaves the socket
};

// Lets its parent (a character or a vehicle, the host) carry one other object at a time on
// one of up to three bone sockets. Sockets come from scripts and are never removed. Main
// thread.
class CCarrier final : public CLo
{
public:
    static constexpr int s_cSocketMax = 3;

    CCarrier() = default;
    ~CCarrier() override;
    QM_CLASS_IDENTITY(kcidCarrier)

    // "ADD_CARRY_SOCKET": the socket of the bone, appended when missing, accepts the kind with
    // the pose unless it already does. False when the sockets or the socket's kinds are full.
    bool AddCarrySocket(int32_t kind, uint64_t hashBone, uint64_t hashPose);
    // "IS_CARRYING".
    bool FIsCarrying(const CLo *plo) const;
    // "GET_CARRIED_OBJECT": the carried object of the first socket whose selected kind it is.
    CLo *PFindCarried(int32_t kind) const;
    // The object could be carried now: on socket *pisocket by its entry *pientry.
    bool FFindSocketFor(CLo *plo, int *pisocket, int *pientry) const;
    // Carries the object when it fits; false changes nothing.
    bool TryCarry(CLo *plo);
    // Lets a carried object go; with null (or after that) only ends the busy state.
    void Drop(CLo *plo);
    // Changes the busy flag; a change is published to the other machines.
    void SetBusy(bool fBusy);
    // Refreshes the snapshot component when this machine owns the replicated carrier.
    void Publish();

    CLo *PCarried(int isocket) const;

    void GetSnapshotCompMask(uint64_t *pgrfComp) override;
    // Registers with the host once the spawn completes.
    void RegisterDefinitionHooks() override;

    SCarrySocket m_asocket[s_cSocketMax];
    int32_t m_cSocket = 0;
    uint8_t m_fBusy = 0; // set while something is carried
};
