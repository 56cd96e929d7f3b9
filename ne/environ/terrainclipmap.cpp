#include "ne/environ/terrain.h"

#include "ne/camera/view.h"
#include "ne/environ/terrainfocus.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/wetnessrenderer.h"
#include "ne/render/graphicssettings.h"
#include "ne/world/worldmgr.h"

#include <algorithm>

namespace {

// A tier change waits for the end of the frame that draws with the old levels.
bool s_fTierChangeRequested = false;

// The refresh sweep: one piece of one of 6 x 6 cells of one level a frame, levels 0 to 7.
constexpr int32_t kcRefreshSide = 6;
constexpr int32_t kcRefreshCell = kcRefreshSide * kcRefreshSide;
constexpr int32_t kcRefreshLevel = 8;
constexpr float kflLeadSmoothing = 0.02f;
constexpr float kflLeadExtent = 750.0f;
constexpr float kflLeadScale = 100.0f;
constexpr float kflLeadScaleClose = 300.0f;
constexpr float kflViewHeight = 500000.0f;

struct SClipmapSweep
{
    SVec4 lead = {0, 0, 0, 0}; // smoothed
    int32_t iLevel = 0;
    int32_t iCell = 0;
    int32_t iPiece = 0;
};
SClipmapSweep s_sweep;

} // namespace

bool CTerrain::FMoveClipmapLevelWithLead(int32_t i, const SVec4 &focus, const SVec4 &lead)
{
    if (i < 0 || size_t(i) >= m_aryLevel.size())
        return false;
    SClipmapLevel &level = m_aryLevel[size_t(i)];
    const float k = (g_fTerrainCloseDetail ? kflLeadScaleClose : kflLeadScale) / kflLeadExtent;
    const float reach = float(level.size) * level.texelWanted * k;
    level.MoveTo(focus.x + lead.x * reach, focus.y + lead.y * reach);
    return level.cPending > 0;
}

void CTerrain::ScheduleClipmapUpdates()
{
    if (m_cNode <= 0 || !g_terrainres.PTile(0) || m_aryLevel.empty())
        return;
    const int32_t n = int32_t(m_aryLevel.size());
    m_cUpdateLevel = 0;
    const auto append = [this](int32_t i) {
        if (m_cUpdateLevel < 2)
            m_aiUpdateLevel[m_cUpdateLevel++] = i;
    };

    if (g_fTerrainCloseDetail != m_fCloseDetailSeen) {
        m_fCloseDetailSeen = g_fTerrainCloseDetail;
        for (int32_t i = 0; i < 3 && i < n; ++i) {
            SClipmapLevel &level = m_aryLevel[size_t(i)];
            level.texelWanted = ClipmapLevelExtent(m_tierClipmap, i, g_fTerrainCloseDetail != 0) / float(level.size);
            level.fDirty = 1;
        }
        m_fRestartSweep = 1;
    }

    // The focus: the newest override, else the main view without a lead (the view keeps none).
    SVec4 focus = {0, 0, 0, 0};
    const SVec4 lead = {0, 0, 0, 0};
    const CView *pviewMain = g_worldmgr.m_pviewFirst;
    if (!FTerrainFocusPos(&focus) && pviewMain)
        focus = pviewMain->GetPos();

    m_iLevelStart = (m_iLevelStart + 1) % n;
    bool fRestart = false;
    if (m_fRestartSweep || (pviewMain && pviewMain->m_fResetRequested)) {
        m_fRestartSweep = 0;
        m_iLevelStart = 1;
        fRestart = true;
    }
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = ((m_iLevelStart - k) % n + n) % n;
        s_sweep.lead.x += (lead.x - s_sweep.lead.x) * kflLeadSmoothing;
        s_sweep.lead.y += (lead.y - s_sweep.lead.y) * kflLeadSmoothing;
        if (FMoveClipmapLevelWithLead(i, focus, s_sweep.lead)) {
            append(i);
            break;
        }
    }

    const int32_t iHeight = ClipmapHeightLevel(m_tierClipmap);
    if (fRestart && iHeight >= 0 && iHeight < n) {
        if (CWetnessRenderer::FPuddleLevelSettled()) {
            if (m_cUpdateLevel > 0 && m_aiUpdateLevel[0] != iHeight &&
                FMoveClipmapLevelWithLead(iHeight, focus, s_sweep.lead))
                append(iHeight);
        } else {
            SClipmapLevel &level = m_aryLevel[size_t(iHeight)];
            level.cPending = 0;
            level.AddDirtyRect(level.rc);
            if (m_cUpdateLevel == 0 || m_aiUpdateLevel[0] != iHeight)
                append(iHeight);
            CWetnessRenderer::UpdatePuddleLevel(true);
        }
    }

    if (m_cUpdateLevel == 0) {
        if (!CWetnessRenderer::FPuddleLevelSettled() && iHeight >= 0)
            s_sweep.iLevel = iHeight;
        const int32_t iLevel = s_sweep.iLevel % n;
        append(iLevel);
        SClipmapLevel &level = m_aryLevel[size_t(iLevel)];
        const int32_t w = level.rc.x1 - level.rc.x0, h = level.rc.y1 - level.rc.y0;
        const int32_t cx = s_sweep.iCell % kcRefreshSide, cy = s_sweep.iCell / kcRefreshSide;
        level.cPending = 0;
        level.AddDirtyRect({level.rc.x0 + cx * w / kcRefreshSide, level.rc.y0 + cy * h / kcRefreshSide,
                            level.rc.x0 + (cx + 1) * w / kcRefreshSide, level.rc.y0 + (cy + 1) * h / kcRefreshSide});
        const int32_t cPiece = level.cPending;
        if (cPiece > 0) {
            level.arcPending[0] = level.arcPending[std::min(s_sweep.iPiece, cPiece - 1)];
            level.cPending = 1;
        }
        if (++s_sweep.iPiece >= cPiece) {
            s_sweep.iPiece = 0;
            if (++s_sweep.iCell >= kcRefreshCell) {
                s_sweep.iCell = 0;
                if (!CWetnessRenderer::FPuddleLevelSettled() && iLevel == iHeight)
                    CWetnessRenderer::UpdatePuddleLevel(false);
                s_sweep.iLevel = (iLevel + 1) % kcRefreshLevel;
            }
        }
    }

    // One view per pending rectangle, looking straight down on it.
    int32_t iItem = 0;
    for (int32_t k = 0; k < m_cUpdateLevel; ++k) {
        SClipmapLevel &level = m_aryLevel[size_t(m_aiUpdateLevel[k])];
        level.iDrawItemFirst = iItem;
        for (int32_t r = 0; r < level.cPending && iItem < m_cViewClipmap; ++r, ++iItem) {
            const SClipmapRect &rc = level.arcPending[r];
            const float w = float(rc.x1 - rc.x0) * level.texel, h = float(rc.y1 - rc.y0) * level.texel;
            CView &view = *m_apviewClipmap[iItem];
            view.m_mpProj.row[0] = {2.0f / w, 0, 0, 0};
            view.m_mpProj.row[1] = {0, 2.0f / h, 0, 0};
            view.m_mpProj.row[2] = {-0.0f, -0.0f, -0.000001f, 0};
            view.m_mpProj.row[3] = {0, 0, 0, 1};
            view.m_xformWorld.row[3] = {float(rc.x0 + rc.x1) * 0.5f * level.texel,
                                        float(rc.y0 + rc.y1) * 0.5f * level.texel, kflViewHeight, 1.0f};
        }
    }

    if (const SClipmapLevel *plevel = PCoverageLevel()) {
        m_aabbCoverPrev = m_aabbCover;
        plevel->GetWorldRect(&m_aabbCover);
    }
}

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

bool CTerrain::FIsInsideClipmapCoverage(const SVec4 &pos) const
{
    const SClipmapLevel *plevel = PCoverageLevel();
    if (!plevel)
        return false;
    SAabb aabbLevel;
    plevel->GetWorldRect(&aabbLevel);
    const SAabb *const apaabb[3] = {&aabbLevel, &m_aabbCover, &m_aabbCoverPrev};
    for (const SAabb *paabb : apaabb) {
        if (pos.x < paabb->min.x || pos.x > paabb->max.x || pos.y < paabb->min.y || pos.y > paabb->max.y)
            return false;
    }
    return true;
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
        if (g_pterrain) {
            g_pterrain->InitClipmapLevels();
            g_terrainres.CreateClipmapTextures(g_pterrain->m_tierClipmap);
        }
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
