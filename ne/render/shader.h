#pragma once

#include <cstdint>

class CTextureView;
struct STexmanMaterialTexture;

// A texture slot of a shader: the key it names and the view it is bound to.
struct SShaderTextureSlot
{
    uint64_t key = ~0ull;                        // -1: none
    const CTextureView *pview = nullptr;         // set when the shader loads
    const CTextureView *pviewPrebound = nullptr; // a pack texture bound at load, or null
    uint8_t kindDefault = 0;                     // the default texture standing in
    uint8_t fConvert = 0;                        // the bound texture needs format conversion
    uint8_t kindExpected = 0xFF;                 // the texture kind the slot expects, 0xFF any
};

// What the streaming manager reads and writes of a shader (and a user-interface shader): its
// texture slots and its material set.
struct SShader
{
    SShaderTextureSlot *m_aslot = nullptr;
    int32_t m_cSlot = 0;
    STexmanMaterialTexture *m_amt = nullptr; // {texture index, level bias} per slot
    int32_t m_cmt = 0;
    uint16_t m_idSet = 0;
    uint8_t m_pageStream = 0; // 0 to 3
};

// The format codes a slot expecting plain textures converts.
bool FFormatNeedsConversion(uint32_t format);
