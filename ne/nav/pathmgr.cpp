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

int32_t CPathManager::CellOf(float v)
{
    // A fine coordinate (1.220703125 units) first, then 16 of them to a cell.
    const float fine = std::floor(v * 0.8192f);
    const int32_t ifine = fine >= 2147483520.0f ? INT32_MAX : fine <= -2147483648.0f ? INT32_MIN : int32_t(fine);
    return FloorDiv(ifine, 16);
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
