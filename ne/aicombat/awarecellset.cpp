#include "ne/aicombat/awarecellset.h"

#include "ne/core/slotheap.h"
#include "ne/nav/slotheaps.h"

#include <cmath>
#include <cstring>
#include <mutex>

SAwareCellSet g_awarecellset;

namespace {

std::mutex s_mutexInsert; // the registry's lock: insertions may run on job workers

} // namespace

uint32_t SAwareCellSet::CellKey(float x, float y)
{
    const int32_t cx = int32_t(std::floor(x / kdCell));
    const int32_t cy = int32_t(std::floor(y / kdCell));
    return (uint32_t(cy) << 16) | (uint32_t(cx) & 0xffff);
}

void SAwareCellSet::Allocate()
{
    ReleaseAll();
    m_apchunkBucket = new SAwareCellChunk *[kcBucket]();
    m_cBucket = kcBucket;
    std::memset(m_acRevision, 0, sizeof(m_acRevision));
}

void SAwareCellSet::ReleaseAll()
{
    if (!m_apchunkBucket)
        return;
    for (int i = 0; i < m_cBucket; ++i) {
        for (SAwareCellChunk *pchunk = m_apchunkBucket[i]; pchunk;) {
            SAwareCellChunk *pchunkNext = pchunk->pchunkNext;
            g_slotheapSpotChunks.Free(pchunk);
            pchunk = pchunkNext;
        }
    }
    delete[] m_apchunkBucket;
    m_apchunkBucket = nullptr;
}

SAwareCellChunk *SAwareCellSet::PChunkOfCell(uint32_t key) const
{
    if (!m_apchunkBucket)
        return nullptr;
    for (SAwareCellChunk *pchunk = m_apchunkBucket[IBucket(key)]; pchunk; pchunk = pchunk->pchunkNext)
        if (pchunk->key == key)
            return pchunk;
    return nullptr;
}

void SAwareCellSet::Insert(const SAwareSpotPos &pos)
{
    std::lock_guard<std::mutex> lock(s_mutexInsert);
    if (!m_apchunkBucket)
        return;
    const uint32_t key = CellKey(pos.x, pos.y);
    SAwareCellChunk *pchunk = PChunkOfCell(key);
    if (!pchunk || pchunk->c >= SAwareCellChunk::kcRecord) {
        pchunk = static_cast<SAwareCellChunk *>(g_slotheapSpotChunks.PvAlloc());
        if (!pchunk)
            return;
        SAwareCellChunk *&pchunkHead = m_apchunkBucket[IBucket(key)];
        pchunk->c = 0;
        pchunk->key = key;
        pchunk->pchunkNext = pchunkHead;
        pchunkHead = pchunk;
    }
    pchunk->arec[pchunk->c++] = pos;
}
