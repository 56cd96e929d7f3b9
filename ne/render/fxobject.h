#pragma once

#include "ne/render/fx.h"

// The effect classes that draw the globs of model instances as items of a view's draw lists.
// Ids follow the class tree, so a derivation test is a range test.
constexpr int32_t kcidFxObjectBase = 1231;
constexpr int32_t kcidFxObject = 1232;
constexpr int32_t kcidFxDepthOnly = 1233;
constexpr int32_t kcidFxReflectGlassOutside = 1234;
constexpr int32_t kcidFxDeferredObject = 1236;
constexpr int32_t kcidFxDeferredObjectCharacterPrelit = 1238;
constexpr int32_t kcidFxHairRuby = 1239;
constexpr int32_t kcidFxSubsurface = 1240;
constexpr int32_t kcidFxCloth = 1241;
constexpr int32_t kcidFxDeferredEyeballMeta = 1242;
constexpr int32_t kcidFxSwordMeta = 1243;
constexpr int32_t kcidFxDeferredDecalMeta = 1244;
constexpr int32_t kcidFxDeferredPrelitMeta = 1246;
constexpr int32_t kcidFxDeferredSnowMeta = 1247;
constexpr int32_t kcidFxDeferredBackfaceMeta = 1248;
constexpr int32_t kcidFxDeferredAoMeta = 1249;
constexpr int32_t kcidFxFurMeta = 1250;
constexpr int32_t kcidFxDiagnostic = 1251;
constexpr int32_t kcidFxMipDisplay = 1252;
constexpr int32_t kcidFxWispenDepth = 1253;
constexpr int32_t kcidFxWispen = 1254;
constexpr int32_t kcidFxWispenNoDepth = 1255;
constexpr int32_t kcidFxOutline = 1256;
constexpr int32_t kcidFxVelocityBuffer = 1257;

// The streams of per-instance data the instanced object path can fill.
constexpr int kcFxInstanceStream = 12;

// The identity of an effect class defined by its owner: its own record and id.
#define QM_FX_IDENTITY                                                                                      \
    const SClassRecord *PDescriptor() const override;                                                        \
    int32_t ClassId() const override;

// The root of the object effects: which object constants and instance streams the technique
// reads, and whether the instance streams carry material animations.
class CFxObjectBase : public CFx
{
public:
    QM_FX_IDENTITY
    void ResolveParams() override;
    bool FAnimatesStream5() const override { return m_fAnimatesStream5; }
    bool FAnimatesStream7() const override { return m_fAnimatesStream7; }
    bool FAnimatesStream8() const override { return m_fAnimatesStream8; }

    // Whether the instanced path fills per-instance stream i (0..11) for this technique.
    bool FStreamUsed(int i) const;

    uint32_t m_maskParamList1 = 0;  // object record fields read
    uint32_t m_maskParamList2 = 0;  // object environment record fields read
    uint32_t m_maskParamList11 = 0; // request curve record fields read
    uint32_t m_grfInstanceStreams = 0;
    bool m_fAnimatesStream5 = false;
    bool m_fAnimatesStream7 = false;
    bool m_fAnimatesStream8 = false;
};

// An object effect with the registers its per-item and instanced draws write. A slot of -1 or a
// register of 255 is a parameter the technique lacks; the writers skip it.
class CFxObject : public CFxObjectBase
{
public:
    QM_FX_IDENTITY
    void ResolveParams() override;

    uint8_t m_texBlueNoise = 0xFF;
    int16_t m_slotFadeUnit = -1;
    bool m_fDrawTwice = false; // front faces culled, then back faces
    bool m_fShells = false;    // drawn as a stack of shells
    int16_t m_slotGlobFade = -1;
    int16_t m_slotOpacity = -1;
    uint32_t m_maskObjectParams = 0; // layer request record fields the draw state writes
    int16_t m_aslotSun[5] = {-1, -1, -1, -1, -1};
    int16_t m_slotBoxMatrix = -1;
    int16_t m_slotBoxAxes = -1;
    int16_t m_slotUpAxis = -1;
    int16_t m_slotShadingVector = -1;
    int16_t m_slotTint = -1;
    uint8_t m_texShading = 0xFF;
    int16_t m_slotDistanceFade = -1;
    uint8_t m_texAux0 = 0xFF;
    uint8_t m_texAux1 = 0xFF;
    uint8_t m_texAux2 = 0xFF;
    uint8_t m_texWorldMap = 0xFF;
    int16_t m_slotWorldMapMatrix = -1;
    int16_t m_slotWorldMapRange = -1;
    int16_t m_slotObjectScale = -1;
    int16_t m_slotShellBase = -1;
    int16_t m_slotShellPower = -1;
    int16_t m_slotShellFade = -1;

    // The base's spare registers, as the object draws use them.
    int16_t SlotGrimeScale() const { return m_aslotSpare[0]; }
    int16_t SlotGrimeOffset() const { return m_aslotSpare[1]; }
    uint8_t TexGrime() const { return m_aregSpareTexture[0]; }
    uint8_t TexBlood() const { return m_aregSpareTexture[1]; }
    uint8_t TexDeformer() const { return m_regSpareTexture; }

protected:
    // Finds a shader parameter's slot or a texture's register by the parameter's name.
    void FindParamByName(const char *pszName, int16_t *pslot) const;
    void FindTextureByName(uint8_t stage, const char *pszName, uint8_t *preg) const;
};
