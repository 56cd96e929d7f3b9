#pragma once

#include "ne/math/vec.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>
#include <vector>

constexpr int32_t kcidTerrainFocusOverride = 637;

// A point the terrain's clipmaps and tiles follow instead of the hero. Entries hold copies of
// the positions, in creation order; the newest is the active focus. Main thread.
struct STerrainFocusEntry
{
    int32_t id;
    float x, y, z;
};
static_assert(sizeof(STerrainFocusEntry) == 16);

struct STerrainFocusList
{
    std::vector<STerrainFocusEntry> ary;
    int32_t idNext = 0; // never hands out -1
};
extern STerrainFocusList g_aryTerrainFocus;

// The newest entry's position, or null while the list is empty.
const float *PTerrainFocusPos();
// The same as a point (w 1), or null.
bool FTerrainFocusPos(SVec4 *ppos);

// A script's focus override: its entry lives as long as the object.
class CTerrainFocusOverride : public CBasic
{
public:
    explicit CTerrainFocusOverride(const SVec4 &pos);
    ~CTerrainFocusOverride() override;
    CTerrainFocusOverride(const CTerrainFocusOverride &) = delete;
    CTerrainFocusOverride &operator=(const CTerrainFocusOverride &) = delete;
    QM_CLASS_IDENTITY(kcidTerrainFocusOverride)

    SVec4 m_pos;
    int32_t m_id = -1; // -1 while not registered
};
