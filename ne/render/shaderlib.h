#pragma once

#include "ne/core/hashmap.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/techniqueref.h"

#include <cstdint>

class CFx;
class CPack;
class CPackTicket;
class CTextureView;
struct SBitmap;
struct SFxFile;

// The engine's named techniques, by the first index of each effect's group; a group's
// techniques follow in the order the binding table lists them.
enum enginefxk : int32_t
{
    ENGINEFX_Clear = 0,                     // engine, rgba16unorm, r32, rgba32
    ENGINEFX_Decompress = 4,                // class
    ENGINEFX_CopyTexture = 5,               // ten techniques
    ENGINEFX_CopyTextureMadd = 15,          // engine, rgba32, linear_to_srgb
    ENGINEFX_CopyTextureAlphaTest = 18,
    ENGINEFX_CopyTextureSingleChannel = 19, // engine, 3d
    ENGINEFX_CopyTextureRamp = 21,          // engine, turbo
    ENGINEFX_CopyTextureStencilRamp = 23,   // class
    ENGINEFX_CopySkyLut = 24,               // four techniques
    ENGINEFX_BilateralGridDebug = 28,       // blurred, detail, luminance
    ENGINEFX_CopyYCbCr = 31,                // class
    ENGINEFX_BlendRgba = 32,                // class
    ENGINEFX_Text = 33,                     // six techniques
    ENGINEFX_Spin = 39,                     // class
    ENGINEFX_Occluder = 40,                 // class
    ENGINEFX_DrawAtDepth = 41,
    ENGINEFX_Filter = 42,                   // filter2, filter4, filter5, filter7: class each
    ENGINEFX_DofGather = 46,                // seven techniques
    ENGINEFX_DofCmpl = 53,                  // nine techniques
    ENGINEFX_AoFinalize = 62,
    ENGINEFX_AoCopySingleChannel = 63,
    ENGINEFX_Max = 64,
};

// The one shader library: the shader pack's effects by the 64-bit hash of their name, filled
// and emptied by the effect files' link and unlink callbacks. No lock: links, unlinks and
// lookups run on the thread that steps the packs.
class CShaderLibrary
{
public:
    // A running walk over the effects, bucket after bucket. Removing the effect a walk stands
    // on moves the walk to the effect after it.
    struct SEffectWalk
    {
        int ibucket = 0;
        CHashMap::SNode *pnode = nullptr; // the node the walk reads next; null at the end
        SEffectWalk *pwalkNext = nullptr;
    };

    // Engine slot table entries 0-74 are techniques, 75-89 textures the engine makes, 90-92
    // textures of the texture manager.
    static constexpr int s_cEngineSlot = 93;
    static constexpr int s_cEngineFxSlot = 75;
    static constexpr int s_cBitmapSlot = 15;
    static constexpr int s_cTexmanSlot = 3;
    static constexpr int s_cProgram = 5;

    CShaderLibrary() { m_mapEffect.m_aryBlock.m_memk = MEMK_Shader; }

    // At exit: lets go of the shader pack, releases the engine's textures and frees the effect
    // map.
    void Destroy();
    // Entry 75 + i of the slot table, i < s_cBitmapSlot; null while not made.
    SBitmap *PBitmapSlot(int i) const { return m_apbitmapSlot[i]; }

    void AddEffect(SFxFile *pfxfile);
    // Removes the node of this effect under its name; nothing when it is not there.
    void RemoveEffect(SFxFile *pfxfile);

    // Walks register while they run; the effects must not be added to during a walk.
    void BeginWalk(SEffectWalk *pwalk);
    // The next effect of the walk; null at the end.
    SFxFile *PNextEffect(SEffectWalk *pwalk);
    void EndWalk(SEffectWalk *pwalk);

    CHashMap m_mapEffect; // name hash -> SFxFile
    CFx *m_apfxNamed[ENGINEFX_Max] = {};      // null where the shader pack lacks the technique
    CFx *m_apfxSlot[s_cEngineFxSlot] = {};    // the technique entries of the engine slot table
    SBitmap *m_apbitmapSlot[s_cBitmapSlot] = {};            // one reference each
    CTextureView *m_apviewTexmanSlot[s_cTexmanSlot] = {};   // the manager's records
    SGpuRange m_rangeCubeIndex = {};                        // the box's 36 indices, once made
    STechniqueRef m_arefProgram[s_cProgram] = {}; // hash 0 until made
    SEffectWalk *m_pwalkFirst = nullptr;

    // The shader pack: whether it is wanted resident, and one reference each on the pack and
    // on the ticket steering it.
    uint8_t m_fPackWanted = 0;
    CPack *m_ppackShaders = nullptr;
    CPackTicket *m_pticketShaders = nullptr;
};

extern CShaderLibrary g_shaderlib;

// The effect of the name or of the ready name hash; null when the shader pack has none.
SFxFile *FindShaderEffect(const CShaderLibrary *plib, const char *pszName);
SFxFile *FindShaderEffectByHash(const CShaderLibrary *plib, uint64_t hash);
