#pragma once

#include <cstdint>
#include <vector>

class CDamageRec;
class CLo;

// The world's intake of damage records: the one place submitted descriptions go, holding a
// reference to each until it is resolved or the world unloads. One, a member of the world
// object. Main thread.
class CDamageQueue
{
public:
    CDamageQueue() = default;
    ~CDamageQueue() { Clear(); }
    CDamageQueue(const CDamageQueue &) = delete;
    CDamageQueue &operator=(const CDamageQueue &) = delete;

    // Takes a reference to the record and queues it; a cancelled record is not taken.
    void RecordAdd(bool fImmediate, CDamageRec *prec);
    // The pair (target, attack stamp) has already been hit.
    bool FHit(const CLo *ploTarget, int32_t dmgts) const;
    // Drops every waiting record and forgets the hits.
    void Clear();

    std::vector<CDamageRec *> m_aprecPending;
    struct SHit
    {
        const CLo *ploTarget;
        int32_t dmgts;
    };
    std::vector<SHit> m_ahit;
};
