#pragma once

#include <cstdint>

// A search-spot record: a point on the navigation mesh with its section.
struct SAwareSpotPos
{
    float x, y, z;
    uint32_t hSection; // the cell's section handle
    float yaw;
    int32_t iSource; // -1 for none
    uint32_t grf;    // bit 0: placed by a source
};
static_assert(sizeof(SAwareSpotPos) == 28);

// Up to 64 records of one registry cell; a cell may own several chunks.
struct SAwareCellChunk
{
    static constexpr int kcRecord = 64;
    SAwareSpotPos arec[kcRecord];
    int32_t c;
    uint32_t key;
    SAwareCellChunk *pchunkNext;
};
static_assert(sizeof(SAwareCellChunk) == 1808);

// The spot registry: search spots filed by 2,500-unit cells into a bucket table that lives from
// a world's reset to its unload. Insert holds the registry's lock; everything else runs on the
// main thread where no insertion runs.
class SAwareCellSet
{
public:
    static constexpr int kcBucket = 1024;
    static constexpr float kdCell = 2500.0f;

    // The cell key: cell y in the high 16 bits, cell x in the low 16.
    static uint32_t CellKey(float x, float y);
    static int IBucket(uint32_t key) { return int(((key >> 16) & 31) * 32 + (key & 31)); }

    // World reset: a new zeroed bucket table and zeroed revision counters.
    void Allocate();
    // World unload: every chunk back to its heap and the bucket table freed.
    void ReleaseAll();
    // Appends the record to its cell's newest chunk, taking a new chunk at the head of the
    // bucket when the cell has none or it is full. Nothing without a bucket table.
    void Insert(const SAwareSpotPos &pos);
    // The first chunk of the cell, or null.
    SAwareCellChunk *PChunkOfCell(uint32_t key) const;

    SAwareCellChunk **m_apchunkBucket = nullptr; // kcBucket heads while allocated
    int32_t m_cBucket = 0;
    int32_t m_acRevision[kcBucket] = {};
};

extern SAwareCellSet g_awarecellset;
