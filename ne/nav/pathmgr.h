#pragma once

#include <climits>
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
    // The walk of a segment over the cells it crosses, in fine units (16 to a cell): one cell per
    // step, consecutive cells differing in one coordinate by one. A segment and its reverse cross
    // the same cells.
    struct SGridLineWalk
    {
        // The next cell; false once the cell holding the end has been given.
        bool FStep(int32_t *pcellX, int32_t *pcellY);
        // Where, in fine units from the fine start, the walk entered the cell given last
        // (INT_MAX for the first), and at what fraction of the segment.
        int32_t m_aentry[2] = {INT32_MAX, INT32_MAX}; // major, minor
        float m_fractionEntry = 0.0f;
        // The entry's fine position.
        void EntryFine(int32_t *psx, int32_t *psy) const;

        int32_t m_sx0 = 0, m_sy0 = 0;
        int64_t m_lengthMajor = 0, m_lengthMinor = 0;
        int64_t m_distMajor = 0, m_distMinor = 0;
        int32_t m_acell[2] = {};
        int32_t m_xStep = 1, m_yStep = 1;
        bool m_fYMajor = false;
        bool m_fReversed = false;
        bool m_fDone = false;
        int32_t m_aentryPending[2] = {INT32_MAX, INT32_MAX};
        float m_fractionPending = 0.0f;
    };
    static void InitGridLineWalk(SGridLineWalk *pwalk, const SVec4 &posFrom, const SVec4 &posTo);
    // A world coordinate's fine unit (1.220703125 units), floored.
    static int32_t FineOf(float v);

    // A straight walk over the grid: from start, in its section, toward end, through sections of
    // the allowed kinds (bit k for kind k).
    struct SRayQuery
    {
        const SVec4 *m_pposStart;
        const SVec4 *m_pposEnd;
        SPoolHandle m_hsectionStart;
        uint32_t m_grfKind;
    };
    struct SRayHit
    {
        float m_aposPoint[4] = {};                      // where it stopped, w 1
        int32_t m_acell[2] = {INT32_MAX, INT32_MAX};   // the last cell it accepted
        int32_t m_edge = -1;                            // direction of the refused crossing; -1 at the end
        SPoolHandle m_hsection = g_handleInvalid;       // the section of that cell
        float m_fraction = 0.0f;                        // 1 at the end
    };
    // False, with the hit untouched, when the start section is not live, not of an allowed kind or
    // does not hold the start cell; else the walk's stop.
    bool Raycast(const SRayQuery &query, SRayHit *phit) const;
    // The walk took place and reached the end.
    bool FRaycastClear(const SRayQuery &query) const;
    // The section across the direction's edge (0 +x, 1 +y, 2 -x, 3 -y) of a cell of the section:
    // the section itself while it holds the neighbour cell, else the first that does on a loaded
    // block; null where none does (no navigation there).
    const SPathSection *PSectionAcrossEdge(SPoolHandle hsection, int32_t cellX, int32_t cellY, int dir,
                                           SPoolHandle *phandle) const;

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
