#pragma once

#include "ne/object/sodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

struct SMapIconBatchDef;

constexpr int32_t kcidWorldMap3dData = 789;

// The definition of the world map object: a solid object whose icon batches name textures.
struct SWorldMap3dData : SSoData
{
    SDataList<const SMapIconBatchDef *> m_apbatchdef;

    // After the solid object's: asks for the textures of every batch for the owning pack.
    static void PostLoad(SLoadable *pload);
};
