#pragma once

#include <cstdint>
#include <vector>

struct SVec4;

// A pooled record's name: the slot index in the low 16 bits, a generation in the high 16 bits.
using SPoolHandle = uint32_t;
inline constexpr SPoolHandle g_handleInvalid = 0xFFFFFFFFu;

// Section kinds that have no section record stand for: a cell outside every section.
inline constexpr int32_t g_sectkNone = 7;

// A connected piece of walkable cells inside one block, its cells a rectangle of the grid.
struct SPathSection
{
    int32_t m_kind = 0;       // bit number tested against the masks of allowed kinds
    int32_t m_component = 0;  // sections of one component are connected to each other
    int32_t m_acellMin[2] = {}; // inclusive
    int32_t m_acellMax[2] = {}; // inclusive
    float m_z = 0.0f;          // height of its cells
};

// The one navigation object of the game, reached through PPathManager: the navigation grid of the
// streamed world, its sections, obstacles and path requests. The grid is kept as its loaded blocks
// and the sections they hold. Main thread only; jobs it starts will take its own locks.
class CPathManager
{
public:
    // Grid geometry: a world coordinate's cell (19.53125 units), a cell's block (128 cells).
    static int32_t CellOf(float v);
    static int32_t BlockOfCell(int32_t cell);
    static uint32_t PackBlock(int32_t bx, int32_t by) { return uint32_t(by) << 16 | (uint32_t(bx) & 0xffffu); }
    // The masks of allowed section kinds: 1 for index 0 (strict navigation), 3 for index 1.
    static int32_t GetGridConstant(int index);

    // Early in the frame while a world pack is loaded: brings the navigation data in line with the
    // world and starts the path search.
    void Update();
    // Late in the frame: finishes the staged build and the path search.
    void EndFrame();

    // A batch of path requests held open while a warp covers the screen.
    void BeginRequestBatch() { ++m_cBatch; }
    void EndRequestBatch()
    {
        if (m_cBatch > 0)
            --m_cBatch;
    }
    // Whether a path between the two points can be built now; with no navigation grid every
    // point is open ground.
    bool BuildPathBetween(const SVec4 &pos) const;
    // World unload: the pending path requests are answered before the world goes.
    void ServiceRequests();
    // World reset: the navigation data marked dirty is rebuilt.
    void RebuildDirty();

    // The block's grid arrives; its sections come with AddSection.
    void LoadBlock(int32_t bx, int32_t by);
    // The block's grid goes, and with it every section inside it (their handles go stale).
    void UnloadBlock(int32_t bx, int32_t by);
    // A section over the cells of the box (x and y of its corners) at the lower corner's height; the
    // invalid handle when the box is not inside one loaded block.
    SPoolHandle AddSection(int32_t kind, int32_t component, const SVec4 &posMin, const SVec4 &posMax);
    void Clear();

    // Whether the grid block under the position is loaded.
    bool FIsPosOnMesh(const SVec4 &pos) const;
    // The section whose cells hold the position on a loaded block, else the invalid handle.
    SPoolHandle FindSectionAtPos(const SVec4 &pos) const;
    // The section a live handle names; null for the invalid or a stale handle.
    const SPathSection *PSectionFromHandle(SPoolHandle handle) const;
    // The kind of the section at the position, g_sectkNone without one.
    int32_t SectionKindAt(const SVec4 &pos) const;
    // Nearest navigable point over the sections of the allowed kinds (bit k for kind k) on loaded
    // blocks: the position brought into the nearest cell's centre, at the section's height. False,
    // with nothing written, when no such section exists.
    bool ProjectToMesh(const SVec4 &pos, int32_t grfKind, SVec4 *pposOut, SPoolHandle *phandleOut) const;
    // A downward cast from the point: the first section below it (or at its height) on a loaded
    // block; the hit lies on that section under the point. Every walk kind walks the sections
    // the grid keeps.
    bool FRaycastMesh(const SVec4 &pos, int walkk, SVec4 *pposHit) const;
    // Both sections are live and share a connected component.
    bool FSectionsConnected(SPoolHandle a, SPoolHandle b, int level) const;

    int m_cBatch = 0;
    int m_cServiceRequests = 0; // unload services
    int m_cRebuildDirty = 0;    // reset rebuilds

private:
    struct SSlot
    {
        SPathSection m_section;
        uint16_t m_generation = 0;
        bool m_fInUse = false;
    };
    bool FBlockLoaded(uint32_t block) const;

    std::vector<uint32_t> m_ablockLoaded;
    std::vector<SSlot> m_aslotSection;
};

CPathManager *PPathManager();
extern CPathManager g_pathmanager;
