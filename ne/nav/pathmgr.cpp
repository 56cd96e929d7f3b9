#include "ne/nav/pathmgr.h"

#include "ne/math/vec.h"

#include <algorithm>
#include <cmath>
#include <limits>

CPathManager g_pathmanager;

namespace {

constexpr float kcellWorld = 19.53125f; // world units of one cell
constexpr int32_t kcellBlock = 128;      // cells along a block's side
constexpr uint16_t kgenerationWrap = 32767;

// Floor division that rounds toward minus infinity.
int32_t FloorDiv(int32_t a, int32_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

SPoolHandle MakeHandle(size_t index, uint16_t generation)
{
    return uint32_t(generation) << 16 | uint32_t(index);
}

} // namespace

CPathManager *PPathManager()
{
    return &g_pathmanager;
}

int32_t CPathManager::FineOf(float v)
{
    const float fine = std::floor(v * 0.8192f);
    return fine >= 2147483520.0f ? INT32_MAX : fine <= -2147483648.0f ? INT32_MIN : int32_t(fine);
}

int32_t CPathManager::CellOf(float v)
{
    // A fine coordinate (1.220703125 units) first, then 16 of them to a cell.
    return FloorDiv(FineOf(v), 16);
}

void CPathManager::InitGridLineWalk(SGridLineWalk *pwalk, const SVec4 &posFrom, const SVec4 &posTo)
{
    SGridLineWalk &walk = *pwalk;
    walk = SGridLineWalk{};
    const int32_t sx = FineOf(posFrom.x), sy = FineOf(posFrom.y);
    const int32_t ex = FineOf(posTo.x), ey = FineOf(posTo.y);
    walk.m_sx0 = sx;
    walk.m_sy0 = sy;
    walk.m_fReversed = sx > ex || (sx == ex && sy > ey);
    walk.m_acell[0] = FloorDiv(sx, 16);
    walk.m_acell[1] = FloorDiv(sy, 16);
    const int64_t dx = int64_t(ex) - sx, dy = int64_t(ey) - sy;
    walk.m_xStep = dx < 0 ? -1 : 1;
    walk.m_yStep = dy < 0 ? -1 : 1;
    walk.m_lengthMajor = dx < 0 ? -dx : dx;
    walk.m_lengthMinor = dy < 0 ? -dy : dy;
    if (walk.m_lengthMinor > walk.m_lengthMajor) {
        std::swap(walk.m_lengthMajor, walk.m_lengthMinor);
        walk.m_fYMajor = true;
    }
    const int64_t distX = (int64_t(walk.m_acell[0]) * 16 + (walk.m_xStep > 0 ? 15 : 0) - sx) * walk.m_xStep;
    const int64_t distY = (int64_t(walk.m_acell[1]) * 16 + (walk.m_yStep > 0 ? 15 : 0) - sy) * walk.m_yStep;
    walk.m_distMajor = walk.m_fYMajor ? distY : distX;
    walk.m_distMinor = walk.m_fYMajor ? distX : distY;
}

bool CPathManager::SGridLineWalk::FStep(int32_t *pcellX, int32_t *pcellY)
{
    if (m_fDone)
        return false;
    *pcellX = m_acell[0];
    *pcellY = m_acell[1];
    m_aentry[0] = m_aentryPending[0];
    m_aentry[1] = m_aentryPending[1];
    m_fractionEntry = m_fractionPending;
    if (m_distMajor >= m_lengthMajor && m_distMinor >= m_lengthMinor) {
        m_aentryPending[0] = m_aentryPending[1] = INT32_MAX;
        m_fractionPending = 1.0f;
        m_fDone = true;
        return true;
    }
    // Which boundary the segment meets first. Reversed walks take the major one on a tie, so that a
    // segment and its reverse cross the same cells. Wide enough for any two points of the grid.
    const int64_t t = (2 * m_distMajor + 1) * m_lengthMinor - (2 * m_distMinor + 1) * m_lengthMajor;
    const bool fMajor = m_fReversed ? t <= 0 : t < 0;
    if (fMajor) {
        const int64_t minor = ((2 * m_distMajor + 1) * m_lengthMinor / m_lengthMajor + 1) / 2;
        m_aentryPending[0] = int32_t(m_distMajor);
        m_aentryPending[1] = int32_t(std::min(minor, m_distMinor));
        m_fractionPending = float(m_distMajor) / float(m_lengthMajor);
        m_distMajor += 16;
    } else {
        const int64_t num = (2 * m_distMinor + 1) * m_lengthMajor;
        const int64_t q = (num + m_lengthMinor - 1) / m_lengthMinor;
        m_aentryPending[0] = int32_t(std::max(q / 2, m_distMajor - 15));
        m_aentryPending[1] = int32_t(m_distMinor);
        m_fractionPending = float(m_distMinor) / float(m_lengthMinor);
        m_distMinor += 16;
    }
    if (fMajor != m_fYMajor)
        m_acell[0] += m_xStep;
    else
        m_acell[1] += m_yStep;
    return true;
}

void CPathManager::SGridLineWalk::EntryFine(int32_t *psx, int32_t *psy) const
{
    const int32_t offX = m_fYMajor ? m_aentry[1] : m_aentry[0];
    const int32_t offY = m_fYMajor ? m_aentry[0] : m_aentry[1];
    *psx = m_sx0 + m_xStep * offX;
    *psy = m_sy0 + m_yStep * offY;
}

const SPathSection *CPathManager::PSectionAcrossEdge(SPoolHandle hsection, int32_t cellX, int32_t cellY, int dir,
                                                     SPoolHandle *phandle) const
{
    static constexpr int32_t s_adx[4] = {1, 0, -1, 0};
    static constexpr int32_t s_ady[4] = {0, 1, 0, -1};
    const int32_t nx = cellX + s_adx[dir & 3], ny = cellY + s_ady[dir & 3];
    const auto fHolds = [&](const SPathSection &s) {
        return nx >= s.m_acellMin[0] && nx <= s.m_acellMax[0] && ny >= s.m_acellMin[1] && ny <= s.m_acellMax[1];
    };
    if (const SPathSection *psection = PSectionFromHandle(hsection); psection && fHolds(*psection)) {
        *phandle = hsection;
        return psection;
    }
    *phandle = g_handleInvalid;
    if (!FBlockLoaded(PackBlock(BlockOfCell(nx), BlockOfCell(ny))))
        return nullptr;
    for (size_t i = 0; i < m_aslotSection.size(); ++i) {
        const SSlot &slot = m_aslotSection[i];
        if (slot.m_fInUse && fHolds(slot.m_section)) {
            *phandle = MakeHandle(i, slot.m_generation);
            return &slot.m_section;
        }
    }
    return nullptr;
}

bool CPathManager::Raycast(const SRayQuery &query, SRayHit *phit) const
{
    const SVec4 &posStart = *query.m_pposStart, &posEnd = *query.m_pposEnd;
    const auto fKindAllowed = [&](int32_t kind) { return kind >= 0 && kind < 32 && (query.m_grfKind >> kind & 1); };
    const int32_t cx0 = CellOf(posStart.x), cy0 = CellOf(posStart.y);
    const SPathSection *psection = PSectionFromHandle(query.m_hsectionStart);
    if (!psection || !fKindAllowed(psection->m_kind) || cx0 < psection->m_acellMin[0] ||
        cx0 > psection->m_acellMax[0] || cy0 < psection->m_acellMin[1] || cy0 > psection->m_acellMax[1])
        return false;
    SPoolHandle hsection = query.m_hsectionStart;
    SGridLineWalk walk;
    InitGridLineWalk(&walk, posStart, posEnd);
    int32_t aprev[2] = {cx0, cy0};
    walk.FStep(&aprev[0], &aprev[1]);
    int32_t acur[2];
    while (walk.FStep(&acur[0], &acur[1])) {
        const int dir = acur[0] - aprev[0] == 1 ? 0 : acur[0] - aprev[0] == -1 ? 2 : acur[1] - aprev[1] == 1 ? 1 : 3;
        SPoolHandle hsectionNext;
        const SPathSection *psectionNext = PSectionAcrossEdge(hsection, aprev[0], aprev[1], dir, &hsectionNext);
        // Where no section lies the grid answers with the reserved kind of "no navigation".
        if (!fKindAllowed(psectionNext ? psectionNext->m_kind : g_sectkNone) || !psectionNext) {
            phit->m_acell[0] = aprev[0];
            phit->m_acell[1] = aprev[1];
            phit->m_edge = dir;
            phit->m_hsection = hsection;
            int32_t sx, sy;
            walk.EntryFine(&sx, &sy);
            if (sx == FineOf(posStart.x) && sy == FineOf(posStart.y)) {
                phit->m_aposPoint[0] = posStart.x;
                phit->m_aposPoint[1] = posStart.y;
                phit->m_aposPoint[2] = posStart.z;
                phit->m_fraction = 0.0f;
            } else {
                phit->m_aposPoint[0] = float(sx) * 1.220703125f + 0.6103515625f;
                phit->m_aposPoint[1] = float(sy) * 1.220703125f + 0.6103515625f;
                phit->m_aposPoint[2] = 0.0f;
                phit->m_fraction = walk.m_fractionEntry;
            }
            phit->m_aposPoint[3] = 1.0f;
            return true;
        }
        aprev[0] = acur[0];
        aprev[1] = acur[1];
        hsection = hsectionNext;
    }
    phit->m_aposPoint[0] = posEnd.x;
    phit->m_aposPoint[1] = posEnd.y;
    phit->m_aposPoint[2] = posEnd.z;
    phit->m_aposPoint[3] = 1.0f;
    phit->m_acell[0] = aprev[0];
    phit->m_acell[1] = aprev[1];
    phit->m_edge = -1;
    phit->m_hsection = hsection;
    phit->m_fraction = 1.0f;
    return true;
}

bool CPathManager::FRaycastClear(const SRayQuery &query) const
{
    SRayHit hit;
    return Raycast(query, &hit) && hit.m_edge == -1;
}

int32_t CPathManager::BlockOfCell(int32_t cell)
{
    return FloorDiv(cell, kcellBlock);
}

int32_t CPathManager::GetGridConstant(int index)
{
    return index == 0 ? 1 : 3;
}

void CPathManager::Update()
{
    // Grids arrive whole with their blocks, so there is no staged build to advance yet.
}

void CPathManager::EndFrame()
{
    // Update starts no build or search job yet, so there is nothing to wait for.
}

bool CPathManager::BuildPathBetween(const SVec4 &) const
{
    return true;
}

void CPathManager::ServiceRequests()
{
    // No path request can be made yet, so none is pending.
    ++m_cServiceRequests;
}

void CPathManager::RebuildDirty()
{
    // Sections are never marked dirty yet, so nothing needs a rebuild.
    ++m_cRebuildDirty;
}

bool CPathManager::FBlockLoaded(uint32_t block) const
{
    return std::find(m_ablockLoaded.begin(), m_ablockLoaded.end(), block) != m_ablockLoaded.end();
}

void CPathManager::LoadBlock(int32_t bx, int32_t by)
{
    const uint32_t block = PackBlock(bx, by);
    if (!FBlockLoaded(block))
        m_ablockLoaded.push_back(block);
}

void CPathManager::UnloadBlock(int32_t bx, int32_t by)
{
    const uint32_t block = PackBlock(bx, by);
    std::erase(m_ablockLoaded, block);
    for (SSlot &slot : m_aslotSection) {
        if (!slot.m_fInUse)
            continue;
        const SPathSection &section = slot.m_section;
        if (PackBlock(BlockOfCell(section.m_acellMin[0]), BlockOfCell(section.m_acellMin[1])) != block)
            continue;
        slot.m_fInUse = false;
        slot.m_generation = slot.m_generation >= kgenerationWrap ? 0 : uint16_t(slot.m_generation + 1);
    }
}

SPoolHandle CPathManager::AddSection(int32_t kind, int32_t component, const SVec4 &posMin, const SVec4 &posMax)
{
    SPathSection section;
    section.m_kind = kind;
    section.m_component = component;
    section.m_acellMin[0] = CellOf(std::min(posMin.x, posMax.x));
    section.m_acellMin[1] = CellOf(std::min(posMin.y, posMax.y));
    section.m_acellMax[0] = CellOf(std::max(posMin.x, posMax.x));
    section.m_acellMax[1] = CellOf(std::max(posMin.y, posMax.y));
    section.m_z = posMin.z;
    const int32_t bx = BlockOfCell(section.m_acellMin[0]), by = BlockOfCell(section.m_acellMin[1]);
    if (BlockOfCell(section.m_acellMax[0]) != bx || BlockOfCell(section.m_acellMax[1]) != by ||
        !FBlockLoaded(PackBlock(bx, by)))
        return g_handleInvalid;
    auto it = std::find_if(m_aslotSection.begin(), m_aslotSection.end(), [](const SSlot &slot) { return !slot.m_fInUse; });
    if (it == m_aslotSection.end()) {
        if (m_aslotSection.size() > 31743)
            return g_handleInvalid; // indices stay below 32768
        it = m_aslotSection.emplace(m_aslotSection.end());
    }
    it->m_section = section;
    it->m_fInUse = true;
    return MakeHandle(size_t(it - m_aslotSection.begin()), it->m_generation);
}

void CPathManager::Clear()
{
    m_ablockLoaded.clear();
    for (SSlot &slot : m_aslotSection) {
        if (slot.m_fInUse)
            slot.m_generation = slot.m_generation >= kgenerationWrap ? 0 : uint16_t(slot.m_generation + 1);
        slot.m_fInUse = false;
    }
}

bool CPathManager::FIsPosOnMesh(const SVec4 &pos) const
{
    return FBlockLoaded(PackBlock(BlockOfCell(CellOf(pos.x)), BlockOfCell(CellOf(pos.y))));
}

SPoolHandle CPathManager::FindSectionAtPos(const SVec4 &pos) const
{
    if (!FIsPosOnMesh(pos))
        return g_handleInvalid;
    const int32_t cx = CellOf(pos.x), cy = CellOf(pos.y);
    for (size_t i = 0; i < m_aslotSection.size(); ++i) {
        const SSlot &slot = m_aslotSection[i];
        const SPathSection &s = slot.m_section;
        if (slot.m_fInUse && cx >= s.m_acellMin[0] && cx <= s.m_acellMax[0] && cy >= s.m_acellMin[1] &&
            cy <= s.m_acellMax[1])
            return MakeHandle(i, slot.m_generation);
    }
    return g_handleInvalid;
}

const SPathSection *CPathManager::PSectionFromHandle(SPoolHandle handle) const
{
    if (handle == g_handleInvalid)
        return nullptr;
    const size_t index = handle & 0xffffu;
    if (index >= m_aslotSection.size())
        return nullptr;
    const SSlot &slot = m_aslotSection[index];
    return slot.m_fInUse && slot.m_generation == uint16_t(handle >> 16) ? &slot.m_section : nullptr;
}

int32_t CPathManager::SectionKindAt(const SVec4 &pos) const
{
    const SPathSection *psection = PSectionFromHandle(FindSectionAtPos(pos));
    return psection ? psection->m_kind : g_sectkNone;
}

bool CPathManager::ProjectToMesh(const SVec4 &pos, int32_t grfKind, SVec4 *pposOut, SPoolHandle *phandleOut) const
{
    const int32_t cx = CellOf(pos.x), cy = CellOf(pos.y);
    float distSqBest = std::numeric_limits<float>::infinity();
    size_t iBest = m_aslotSection.size();
    int32_t acellBest[2] = {};
    for (size_t i = 0; i < m_aslotSection.size(); ++i) {
        const SSlot &slot = m_aslotSection[i];
        const SPathSection &s = slot.m_section;
        if (!slot.m_fInUse || !(uint32_t(grfKind) >> (uint32_t(s.m_kind) & 31) & 1))
            continue;
        const int32_t ax = std::clamp(cx, s.m_acellMin[0], s.m_acellMax[0]);
        const int32_t ay = std::clamp(cy, s.m_acellMin[1], s.m_acellMax[1]);
        const float dx = (float(ax) + 0.5f) * kcellWorld - pos.x, dy = (float(ay) + 0.5f) * kcellWorld - pos.y;
        const float dz = s.m_z - pos.z;
        const float distSq = dx * dx + dy * dy + dz * dz;
        if (distSq < distSqBest) {
            distSqBest = distSq;
            iBest = i;
            acellBest[0] = ax;
            acellBest[1] = ay;
        }
    }
    if (iBest == m_aslotSection.size())
        return false;
    const SSlot &slot = m_aslotSection[iBest];
    if (pposOut)
        *pposOut = {(float(acellBest[0]) + 0.5f) * kcellWorld, (float(acellBest[1]) + 0.5f) * kcellWorld,
                    slot.m_section.m_z, 1.0f};
    if (phandleOut)
        *phandleOut = MakeHandle(iBest, slot.m_generation);
    return true;
}

bool CPathManager::FRaycastMesh(const SVec4 &pos, int walkk, SVec4 *pposHit) const
{
    (void)walkk;
    if (!FIsPosOnMesh(pos))
        return false;
    const int32_t cx = CellOf(pos.x), cy = CellOf(pos.y);
    const SPathSection *psectionHit = nullptr;
    for (const SSlot &slot : m_aslotSection) {
        const SPathSection &s = slot.m_section;
        if (slot.m_fInUse && cx >= s.m_acellMin[0] && cx <= s.m_acellMax[0] && cy >= s.m_acellMin[1] &&
            cy <= s.m_acellMax[1] && s.m_z <= pos.z && (!psectionHit || s.m_z > psectionHit->m_z))
            psectionHit = &s;
    }
    if (!psectionHit)
        return false;
    *pposHit = {pos.x, pos.y, psectionHit->m_z, 1.0f};
    return true;
}

bool CPathManager::FSectionsConnected(SPoolHandle a, SPoolHandle b, int level) const
{
    (void)level; // one walk class so far
    const SPathSection *psectionA = PSectionFromHandle(a);
    const SPathSection *psectionB = PSectionFromHandle(b);
    return psectionA && psectionB && psectionA->m_component == psectionB->m_component;
}
