#pragma once

#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/render/textureview.h"

#include <cstdint>

struct SRenderParamRow;
class CTextureView;

constexpr int32_t kcidWorld = 354;
constexpr int32_t kcidWorldData = 1064;
constexpr int kcWorldSharedTexture = 6;
constexpr int kcGroundImpactTexture = 6;
constexpr int kcBloodTexture = 4;
constexpr int kcSnowTexture = 5;
constexpr int kcWaveTexture = 3;

// One per-index shared texture of a world definition.
struct SWorldSharedTexture
{
    int32_t index; // 0..5
    int32_t nPad;
    uint64_t hash;
};
static_assert(sizeof(SWorldSharedTexture) == 16);

// A list of 64-bit name hashes in definition data.
struct SWorldHashList
{
    const uint64_t *ahash;
    int32_t c;
    int32_t nPad;
};

static_assert(sizeof(CTextureView) == 32);

// The definition of a world's environment: the world-wide textures and the cinematic default
// rows (pack data; a name hash of -1 is a field not given). A definition made at run time
// starts all zero, as the loader's would before its fields are read.
struct SWorldData : SLoData
{
    uint64_t m_qwHeader = 0;
    uint64_t m_hashSnowWetness = 0;
    uint64_t m_hashSnowWetness2 = 0; // only withdrawn here
    const SWorldSharedTexture *m_ashared = nullptr;
    int32_t m_cShared = 0;
    int32_t m_nPad0 = 0;
    uint64_t m_ahashGlobal[2] = {};
    uint64_t m_hashProbe = 0; // the ambient-specular probe system's texture
    int32_t m_cWave = 0;      // 0: no wave textures
    int32_t m_nWave = 0;
    CTextureView m_aviewWave[kcWaveTexture] = {}; // descriptions of "Wave Height", "Wave Normal", "Wave Gloss"
    uint64_t m_hashGlobal240 = 0;
    uint64_t m_ahashGroundImpact[kcGroundImpactTexture] = {};
    uint64_t m_ahashBlood[kcBloodTexture] = {};
    uint64_t m_ahashSnow[kcSnowTexture] = {};
    uint64_t m_hashGlobal368 = 0;
    SWorldHashList m_alistOverride[2] = {};          // effect texture overrides, first and second table
    const SRenderParamRow *m_arowPolycut0 = nullptr; // the cinematic player's first block
    int32_t m_cRowPolycut0 = 0;
    int32_t m_nPad1 = 0;
    const SRenderParamRow *m_arowPolycut1 = nullptr; // its second block
    int32_t m_cRowPolycut1 = 0;
    int32_t m_nPad2 = 0;
    SWorldHashList m_listUi = {}; // hashes handed to the UI layer

    // Load hook: asks for the probe texture on behalf of the owning pack as soon as the
    // definition is in, before any world applies it.
    static void PostLoad(SLoadable *pload);
};
// The fields lie at their pack offsets: the header ends at 72, the first hash is at 80 and the
// last list at 440.
static_assert(sizeof(SLoData) == 72 && sizeof(SWorldData) == 456);

// The engine-wide environment resources a world pushes while it is in place. Main thread.
struct SWorldEnvironment
{
    CTextureView *presSnowWetness = nullptr;
    CTextureView *presSnowWetness2 = nullptr;
    CTextureView *apresShared[kcWorldSharedTexture] = {};
    CTextureView *apresGlobal[2] = {};
    CTextureView *presProbe = nullptr;
    int32_t cWave = 0;
    int32_t nWave = 0;
    CTextureView aviewWave[kcWaveTexture] = {}; // the wave textures in place, made from the descriptions
    CTextureView *presGlobal240 = nullptr;
    CTextureView *presGlobal368 = nullptr;
    uint64_t ahashGroundImpact[kcGroundImpactTexture] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    uint64_t ahashBlood[kcBloodTexture] = {~0ull, ~0ull, ~0ull, ~0ull};
    uint64_t ahashSnow[kcSnowTexture] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
};
extern SWorldEnvironment g_worldenvironment;

// A world's environment object: pushes its definition's resources into the engine's slots
// when the world refreshes its state and takes back exactly those when it despawns.
class CWorld : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidWorld)

    void RefreshWorldState() override { ApplyEnvironment(); }
    void Despawn() override { WithdrawEnvironment(); }
    void ApplyEnvironment();
    void WithdrawEnvironment();
    const SWorldData *PData() const;
};

// The texture an effect's reference is overridden with, from the first or second table;
// false (and the default texture, null) when the table lacks the hash.
bool FindEffectTextureOverride(uint64_t hash, CTextureView **ppres);
bool FindEffectTextureOverride2(uint64_t hash, CTextureView **ppres);
