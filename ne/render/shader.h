#pragma once

#include "ne/reflect/loadable.h"
#include "ne/render/gpubuffer.h"

#include <cstddef>
#include <cstdint>

class CTextureView;
struct STexmanMaterialTexture;

constexpr int32_t kcidShader = 707;
constexpr int32_t kcidShaderUI = 708;

// A texture entry of a material (32 bytes, pack data linked in place): the key it names and
// the view it is bound to.
struct SShaderTextureSlot
{
    uint64_t key = ~0ull;                        // -1: none
    const CTextureView *pview = nullptr;         // set when the material is linked
    const CTextureView *pviewPrebound = nullptr; // a pack texture bound at load, or null
    uint8_t kindDefault = 0;                     // the default texture standing in
    uint8_t fConvert = 0;                        // the bound texture needs format conversion
    uint8_t kindExpected = 0xFF;                 // the texture kind the slot expects, 0xFF any
    uint8_t bReserved = 0;
    uint8_t fSrgb = 0; // the view is read as sRGB
    uint8_t abReserved[3] = {};
};
static_assert(sizeof(SShaderTextureSlot) == 32);
static_assert(offsetof(SShaderTextureSlot, pview) == 8);
static_assert(offsetof(SShaderTextureSlot, fSrgb) == 28);

// A material (data class 707): an effect plus the values its techniques need, stored in its
// pack and linked in place. Every member after the header starts at zero except the two
// 64-bit words at offsets 24 and 144. Main thread.
struct SShader : SLoadable
{
    uint64_t m_hashName = ~0ull;             // 24
    const void *m_pfxfile = nullptr;         // 32: the effect file
    uint64_t m_qwReserved40 = 0;             // 40
    SShaderTextureSlot *m_aslot = nullptr;   // 48
    int32_t m_cSlot = 0;                     // 56
    int32_t m_cSampler = 0;                  // 60
    const void *m_asamplerdesc = nullptr;    // 64: 16-byte sampler descriptions
    const float *m_aflParams = nullptr;      // 72: the packed material-animation data
    int32_t m_cbConstant = 0;                // 80
    const void *m_pvConstant = nullptr;      // 88
    SGpuRange m_rangeConstant = {0, 0, 0, 0, 0}; // 96: the constant buffer's GPU range, zero until linked
    STexmanMaterialTexture *m_amt = nullptr; // 112: {texture index, level bias} per slot
    int32_t m_cmt = 0;                       // 120
    uint16_t m_idSet = 0;                    // 124: the material set, 0 none
    uint8_t m_pageStream = 0;                // 126: 0 to 3
    uint8_t m_bReserved127 = 0;
    uint64_t m_aqwReserved128[2] = {};
    uint64_t m_qwReserved144 = ~0ull; // 144

    // The link and unlink callbacks of classes 707 and 708. Linking shares one GPU buffer among
    // all materials with the same constant bytes; the buffers stay until exit.
    static void OnShaderLinked(SLoadable *pload);
    static void OnShaderUnlinked(SLoadable *pload);
};
// Its layout is checked beside its factory.

// A user-interface material (data class 708): a material and how it blends.
struct SShaderUI : SShader
{
    int32_t m_blendmodeUi = 0;
    float m_flUiA = 1.0f;
    float m_flUiB = 0.0f;
};

// Materials whose constant data hashed alike share this many GPU buffers (one per hash).
int CSharedShaderConstantBuffers();

// The format codes a slot expecting plain textures converts.
bool FFormatNeedsConversion(uint32_t format);
