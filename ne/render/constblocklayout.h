#pragma once

#include <cstdint>

// A variable of an engine constant buffer as the shaders see it.
struct SConstVar
{
    uint64_t hash;   // HashName of the shader variable's name
    uint32_t grfBit; // its feature bit: the filler computes it when asked for the bit
    uint32_t ib;     // byte offset in the buffer
    uint32_t cRow;
    uint32_t cColumn;
};

// The description of one engine constant buffer. Its id is also the constant-buffer slot its
// blocks are bound to. Layouts are static objects registered under their id before main and
// read-only afterwards.
class CConstBlockLayout
{
public:
    static constexpr int s_cId = 32;

    // Registers the layout under its id; no table yet.
    CConstBlockLayout(uint32_t id);
    CConstBlockLayout(uint32_t id, const SConstVar *avar, int32_t cvar);
    CConstBlockLayout(const CConstBlockLayout &) = delete;
    CConstBlockLayout &operator=(const CConstBlockLayout &) = delete;
    virtual ~CConstBlockLayout();

    // Clears the registry's entry when it is this layout.
    void Unregister();
    // The feature bit of the first variable with the hash; 0 when none.
    uint32_t LookupBits(uint64_t hash) const;

    uint32_t m_id;
    const SConstVar *m_avar = nullptr;
    int32_t m_cvar = 0;
};

// The layout registered under an id; null when none or outside the registry.
CConstBlockLayout *PConstBlockLayout(uint32_t id);

constexpr uint32_t kidLayoutView = 0;   // the view constants
constexpr uint32_t kidLayoutObject = 1; // the object constants
constexpr uint32_t kidLayoutObjectEnv = 2;    // the object environment constants
constexpr uint32_t kidLayoutViewInverse = 4;  // the view inverse constants
constexpr uint32_t kidLayoutLayerRequest = 7; // the pose-layer request constants
constexpr uint32_t kidLayoutRequestCurve = 11;
