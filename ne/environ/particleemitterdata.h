#pragma once

#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"
#include "ne/render/constblock.h"

#include <cstdint>

class CFx;
struct SFxFile;
struct STechniqueRef;
struct SParticleFragment;

constexpr int32_t kcidParticleEmitterNewData = 1078;

// One phase of an emitter's phase list: its type and the expressions of its operands.
struct SParticlePhase
{
    int32_t type;
    int32_t aiexpr[3];
};
static_assert(sizeof(SParticlePhase) == 16);

// An entry of an emitter's weighted sound tables.
struct SParticleSoundEntry
{
    uint64_t idEvent;
    float flBound; // cumulative, in [0, 1]
    uint32_t nReserved;
};
static_assert(sizeof(SParticleSoundEntry) == 16);

// A texture an emitter draws with (pack data, written when the pack requests its resources).
struct SParticleTextureEntry
{
    uint64_t hash;
    uint16_t itex; // the texture manager's record; 0 while it has none
    uint16_t wReserved10;
    uint32_t nReserved12;
};
static_assert(sizeof(SParticleTextureEntry) == 16);

// Render kinds whose particles are gathered in sort buckets and drawn together.
constexpr bool FParticleRenderKindBucketed(int32_t renderk)
{
    return renderk == 1 || renderk == 4 || renderk == 7 || renderk == 8;
}

// An emitter definition (data class 1078): what one emitter of a particle system spawns and
// how it is drawn. Linking prepares its run-time state: the effects its material draws with,
// or its place among the bucketed emitters; its GPU constant block; its two compute technique
// references, shared by every emitter instance. Main thread.
struct SParticleEmitterNewData : SLoData
{
    static constexpr int32_t s_drawmodeFragments = 1;
    static constexpr int32_t s_drawmodeNotDrawn = 6;
    static constexpr int s_ipassDraw = 0;
    static constexpr int s_ipassDrawFallback = 8;
    static constexpr int s_ipassShadow = 20;

    SDataList<SParticlePhase> m_aphase;
    SDataList<SParticleSoundEntry> m_asound;
    SDataList<SParticleSoundEntry> m_asoundEvent;
    SParticleTextureEntry *m_atex = nullptr;
    int32_t m_ctex = 0;
    SDataList<uint8_t> m_abConstInit; // the emitter's initial constants
    uint8_t *m_abOwned = nullptr;     // a block of its own, freed with a definition made at run time
    int32_t m_cbOwned = 0;
    uint64_t m_keyFragment = 0;  // the fragment entry it draws with (draw mode 1)
    SConstBlock m_constblock; // built from the initial constants while linked

    int32_t m_renderk = 0;  // 0-8
    int32_t m_drawmode = 0; // 1 fragment meshes, 6 not drawn
    const SFxFile *m_pfxfileMaterial = nullptr;
    CFx *m_pfxDraw = nullptr;   // the material's effect for the scene pass; null: none
    CFx *m_pfxShadow = nullptr; // and for the particle shadow pass
    uint64_t m_hashTechSpawn = 0;
    uint64_t m_hashTechSimulate = 0;
    STechniqueRef *m_ptechrefSpawn = nullptr; // made at link, owned
    STechniqueRef *m_ptechrefSimulate = nullptr;
    const SParticleFragment *m_pfragCached = nullptr; // found on first spawn; cleared when sets leave
    int32_t m_iGpuRecord = 0;                         // -1 from link on

    SParticleEmitterNewData() = default;
    SParticleEmitterNewData(const SParticleEmitterNewData &) = delete;
    SParticleEmitterNewData &operator=(const SParticleEmitterNewData &) = delete;
    ~SParticleEmitterNewData(); // frees the owned block

    // Load hooks: requesting resources fills the texture entries and asks for the textures; link
    // prepares the run-time state; unlink releases it (the definition's own reset follows).
    static void RequestTextures(SLoadable *pload);
    static void Link(SLoadable *pload);
    static void Unlink(SLoadable *pload);
};
