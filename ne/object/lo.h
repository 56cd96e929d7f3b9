#pragma once

#include <cstdint>

class CSnapObject;

// Bits of the world object's flags byte.
constexpr uint8_t kfLoHeld = 0x02;       // still being built
constexpr uint8_t kfLoDestroying = 0x08; // being or already despawned

// World object: the base of every gameplay thing in the world. Only what the
// network layer reads of it so far. Main thread only.
class CLo
{
public:
    CLo *PParent() const { return m_pParent; }
    bool FDestroying() const { return (m_bFlags & kfLoDestroying) != 0; }

    CLo *m_pParent = nullptr;          // the solid object it is attached to; null at the top
    CSnapObject *m_psnapobj = nullptr; // replication record; null when not replicated
    uint8_t m_bFlags = kfLoHeld;
    uint8_t m_fNoNetRef = 0; // never named on the network (an interaction target's choice)
};
