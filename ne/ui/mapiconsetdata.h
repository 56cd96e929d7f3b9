#pragma once

#include "ne/object/xodata.h"
#include "ne/reflect/datalist.h"
#include "ne/render/globset.h"

#include <cstdint>

class CPack;
struct SMapIconStyle;

constexpr int32_t kcidMapIconSetData = 964;
constexpr int32_t kcidMapIconOverlaySetData = 965;
// The request class icon textures are asked for at.
constexpr int32_t kresIconTexture = 7;
constexpr int kcOverlayKind = 6;
constexpr int kcMapDisplayKind = 6;

// What draws one batch of icons: the effect and the textures it names.
struct SMapIconBatchDef
{
    const void *m_pfx = nullptr;
    SDataList<uint64_t> m_ahashTexture;
};

// A style's variant: which of its five batches the entry fills, and the batch definition.
struct SMapIconVariant
{
    int32_t m_iVariant = 0; // 0..4
    const SMapIconBatchDef *m_pbatchdef = nullptr;
};

// Asks for every texture the batch definition names on the pack's behalf.
void RequestIconBatchTextures(const SMapIconBatchDef *pbatchdef, CPack *ppack);

// The definition of a map icon set: the quad model its icons draw with, the style table and the
// variant list the styles' ranges select from.
struct SMapIconSetData : SXoData
{
    SGlobSetDef m_globsetdef;
    const SMapIconStyle *m_astyle = nullptr;
    int32_t m_cStyle = 0;
    SDataList<SMapIconVariant> m_avariant;

    // PostLoad asks for the textures of every variant's batch; Activate activates the model.
    static void PostLoad(SLoadable *pload);
    static void Activate(SLoadable *pload);
};

// The overlay set's definition adds the style of each overlay kind on each display kind.
struct SMapIconOverlaySetData : SMapIconSetData
{
    uint64_t m_aahashStyle[kcOverlayKind][kcMapDisplayKind] = {}; // style name hashes from the pack, -1 none
};
