#include "ne/environ/terrain.h"

#include "ne/render/graphicssettings.h"

namespace {

// A tier change waits for the end of the frame that draws with the old levels.
bool s_fTierChangeRequested = false;

} // namespace

void CTerrain::InitClipmapLevels()
{
    m_tierClipmap = ClipmapTierOf(g_graphicssettings.m_terrainDetail);
    const int32_t c = ClipmapLevelCount(m_tierClipmap);
    m_aryLevel.assign(size_t(c), SClipmapLevel());
    m_cUpdateLevel = 0;
    int32_t cFull = 0;
    for (int32_t i = 0; i < c; ++i) {
        SClipmapLevel &level = m_aryLevel[size_t(i)];
        const float extent = ClipmapLevelExtent(m_tierClipmap, i, g_fTerrainCloseDetail != 0);
        level.kind = ClipmapLevelKind(m_tierClipmap, i);
        level.slot = level.kind == kClipmapKindFull ? cFull++ : -1;
        level.fDirty = 1;
        level.size = level.kind == kClipmapKindLow ? 512 : 2048;
        level.texel = level.texelWanted = extent / float(level.size);
        level.MoveTo(0.0f, 0.0f);
    }
    m_fCloseDetailSeen = g_fTerrainCloseDetail;
}

const SClipmapLevel *CTerrain::PCoverageLevel() const
{
    const int32_t i = ClipmapCoverageLevel(m_tierClipmap);
    return i >= 0 && size_t(i) < m_aryLevel.size() ? &m_aryLevel[size_t(i)] : nullptr;
}

const SClipmapLevel *CTerrain::PHeightLevel() const
{
    const int32_t i = ClipmapHeightLevel(m_tierClipmap);
    return i >= 0 && size_t(i) < m_aryLevel.size() ? &m_aryLevel[size_t(i)] : nullptr;
}

void ResetClipmapUpdates()
{
    if (CTerrain *pterrain = g_pterrain) {
        for (int32_t k = 0; k < pterrain->m_cUpdateLevel; ++k) {
            const int32_t i = pterrain->m_aiUpdateLevel[k];
            if (i < 0 || size_t(i) >= pterrain->m_aryLevel.size())
                continue;
            SClipmapLevel &level = pterrain->m_aryLevel[size_t(i)];
            level.cPending = 0;
            level.iDrawItemFirst = -1;
            level.fDirty = 0;
            level.rcPrev = level.rc;
        }
        pterrain->m_cUpdateLevel = 0;
    }
    if (s_fTierChangeRequested) {
        s_fTierChangeRequested = false;
        if (g_pterrain)
            g_pterrain->InitClipmapLevels();
    }
}

bool FAnyClipmapLevelDirty()
{
    if (!g_pterrain)
        return false;
    for (const SClipmapLevel &level : g_pterrain->m_aryLevel)
        if (level.fDirty)
            return true;
    return false;
}

void TerrainDetailChanged()
{
    s_fTierChangeRequested = true;
}
