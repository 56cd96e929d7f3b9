#pragma once

#include <cstdint>

class CBitReader;
class CBitWriter;
class CSnapObject;
struct SDirtyBlock;

constexpr int kcNetPeerMax = 8;

// Which components of a replicated object are due for one peer: one bit per component type,
// and which of a component's dirty blocks are due (the blocks it writes or reads).
struct SDirtyBlock
{
    uint64_t m_grf = 0;
    uint32_t m_grfBits = 0;
    bool FGet(int type) const { return type >= 0 && type < 64 && ((m_grf >> type) & 1) != 0; }
    void Set(int type) { m_grf |= 1ull << type; }
    uint32_t GetBits() const { return m_grfBits; }
};

// One snapshot component of a replicated object: its type, its state the owner sends and the
// receivers apply, and the peers it is due for. Each component type derives from it.
class CSnapshotComp
{
public:
    CSnapshotComp(CSnapObject *psnapobj, int type, int width, uint32_t grf)
        : m_psnapobj(psnapobj), m_type(type), m_width(width), m_grf(grf)
    {
    }
    virtual ~CSnapshotComp() = default;
    CSnapshotComp(const CSnapshotComp &) = delete;
    CSnapshotComp &operator=(const CSnapshotComp &) = delete;

    // The wire form, present only when the block has the component's bit.
    virtual void Read(CBitReader &reader, const SDirtyBlock &block) = 0;
    virtual void Write(CBitWriter &writer, const SDirtyBlock &block) = 0;
    // Owner side: takes the state from the game object.
    virtual void Capture() {}
    // Receiver side: gives the state to the game object (the changed-fields mask says what).
    virtual void Apply() {}
    virtual const char *PszName() const = 0;
    // Gives the game object every field, as if all had changed.
    virtual void ApplyAll();

    // Due for every subscribed peer, with the dirty blocks of grfFlags.
    void MarkDirty(uint32_t grfFlags);
    // The block due for one peer, and taking it once it is written.
    const SDirtyBlock &BlockFor(int iPeer) const { return m_ablockDirty[iPeer]; }
    void ClearDirty(int iPeer) { m_ablockDirty[iPeer] = SDirtyBlock{}; }

    CSnapObject *m_psnapobj;
    int32_t m_type;
    int32_t m_width;
    uint32_t m_grf;
    uint32_t m_grfChanged = 0;        // receiver: fields changed by the last read
    uint32_t m_grfPeerSubscribed = 0; // bit per peer slot
    SDirtyBlock m_ablockDirty[kcNetPeerMax];
};
