#include "ne/render/glob.h"

#include "ne/render/gpujob.h"

#include <cstring>

namespace {

// Indices are 16-bit in the typed index format.
constexpr uint32_t kcbGlobIndex = 2;

} // namespace

SGlob::SGlob()
{
    Clear();
    m_grf &= ~kmaskGlobKind;
}

void SGlob::Clear()
{
    m_nameid = ~0ull;
    m_nameidSecond = ~0ull;
    m_pshader = nullptr;
    m_grfCount = 0;
    m_grf = 1u | kmaskGlobKind;
    for (int i = 0; i < 3; ++i) {
        m_aflMin[i] = m_aflMax[i] = m_aflPivot[i] = 0.0f;
    }
    m_flScale = 1.0f;
    m_iGroup = 0;
    m_bFadeIn = 0;
    m_bFadeOut = 254;
    m_cGeometryRef = 0;
}

void SGlob::AddGeometryRef(SGlob *pglob)
{
    if (!pglob || pglob->m_cGeometryRef >= kcGlobGeometryPermanent)
        return;
    if (pglob->m_cGeometryRef == 0)
        CreateGeometry(pglob);
    ++pglob->m_cGeometryRef;
}

void SGlob::ReleaseGeometryRef(SGlob *pglob)
{
    if (!pglob || pglob->m_cGeometryRef >= kcGlobGeometryPermanent)
        return;
    // An unbalanced release leaves the count at 0 rather than marking nothing as in use.
    if (pglob->m_cGeometryRef <= 0)
        return;
    if (--pglob->m_cGeometryRef == 0)
        ReleaseGeometry(pglob);
}

int32_t SGlob::IStreamBuffer(const SGlob *pglob, int32_t j, uint32_t *pib)
{
    if (!pglob || !pglob->m_astream || j < 0 || j >= pglob->m_cStream)
        return -1;
    int32_t iBase = 0;
    uint32_t ib = 0;
    for (int32_t k = 1; k <= j; ++k) {
        const auto *pbBase = static_cast<const uint8_t *>(pglob->m_astream[iBase].m_pv);
        const auto *pb = static_cast<const uint8_t *>(pglob->m_astream[k].m_pv);
        if (pbBase && pb && pb >= pbBase && uint64_t(pb - pbBase) < pglob->m_astream[iBase].m_cElement) {
            if (k == j)
                ib = uint32_t(pb - pbBase);
        } else {
            iBase = k;
            if (k == j)
                ib = 0;
        }
    }
    if (pib)
        *pib = ib;
    return iBase;
}

void SGlob::CreateGeometry(SGlob *pglob)
{
    if (!pglob)
        return;
    bool fVertexLive = false;
    for (int32_t j = 0; pglob->m_apbufVertex && j < pglob->m_cStream; ++j)
        fVertexLive = fVertexLive || pglob->m_apbufVertex[j].FHasResource();
    if (fVertexLive) {
        for (int32_t j = 0; j < pglob->m_cStream; ++j)
            pglob->m_apbufVertex[j].Release();
    }
    if (pglob->m_pbufIndex && pglob->m_pbufIndex->FHasResource())
        pglob->m_pbufIndex->Release();

    if (pglob->m_apbufVertex && pglob->m_astream) {
        const int32_t iSkinned = pglob->m_iStreamSkinned;
        for (int32_t j = 0; j < pglob->m_cStream; ++j) {
            const SVertexStreamDesc &stream = pglob->m_astream[j];
            CGpuBuffer *pbuf = &pglob->m_apbufVertex[j];
            uint32_t ib = 0;
            const int32_t iBase = IStreamBuffer(pglob, j, &ib);
            if (iBase != j) {
                // An interleaved attribute: its handle names no storage of its own; the
                // drawing finds the base buffer and the offset through IStreamBuffer.
                pbuf->Release();
                continue;
            }
            const bool fSkinned = j == iSkinned || (iSkinned < pglob->m_cStream && j == iSkinned + 1);
            pbuf->CreateWithData(stream.m_pv, stream.m_cbStride, stream.m_cElement,
                                 fSkinned ? kgrfGlobVertexSkinned : kgrfGlobVertex);
        }
    }
    if (pglob->m_pbufIndex) {
        // A damaged count makes an empty index buffer rather than a vast one.
        const uint32_t cIndex =
            pglob->m_pvIndex && pglob->m_cIndexBuffer > 0 ? uint32_t(pglob->m_cIndexBuffer) : 0;
        pglob->m_pbufIndex->CreateWithData(pglob->m_pvIndex, kcbGlobIndex, cIndex, kgrfGlobIndex);
    }
}

void SGlob::ReleaseGeometry(SGlob *pglob)
{
    if (!pglob)
        return;
    for (int32_t j = 0; pglob->m_apbufVertex && j < pglob->m_cStream; ++j)
        pglob->m_apbufVertex[j].Release();
    if (pglob->m_pbufIndex)
        pglob->m_pbufIndex->Release();
}
