#include "ne/file/texman.h"
#include "ne/render/glob.h"
#include "ne/render/globset.h"
#include "ne/render/gpujob.h"

#include <cstring>

namespace {

CGpuBuffer *PNewGrimeBuffer(const void *pv, int32_t c, uint32_t cb)
{
    auto *pbuf = new CGpuBuffer;
    const uint32_t cElement = c > 0 ? uint32_t(c) : 0;
    pbuf->CreateWithData(pv, cb, cElement, kgrfGlobGrimeBuffer);
    return pbuf;
}

} // namespace

void SGlobSetDef::Activate(SGlobSetDef *pdef)
{
    if (!pdef)
        return;
    pdef->m_cTextureMissing = 0;
    for (int32_t i = 0; pdef->m_ahashTexture && i < pdef->m_cTexture; ++i) {
        const uint64_t hash = pdef->m_ahashTexture[i];
        const uint16_t itex = hash == ~0ull ? 0 : g_texman.FHasResource(hash);
        if (pdef->m_aitexTexture)
            pdef->m_aitexTexture[i] = itex;
        if (itex == 0)
            ++pdef->m_cTextureMissing;
    }
    SGlobGrime *pgrime = pdef->m_pgrime;
    if (pgrime) {
        // A second activation keeps the buffers it already made.
        if (!pgrime->m_pbuf16)
            pgrime->m_pbuf16 = PNewGrimeBuffer(pgrime->m_pv16, pgrime->m_c16, 16);
        if (!pgrime->m_pbuf32)
            pgrime->m_pbuf32 = PNewGrimeBuffer(pgrime->m_pv32, pgrime->m_c32, 32);
    }
}

void SGlobSetDef::Deactivate(SGlobSetDef *pdef)
{
    if (!pdef || !pdef->m_pgrime)
        return;
    for (CGpuBuffer *pbuf : {pdef->m_pgrime->m_pbuf16, pdef->m_pgrime->m_pbuf32}) {
        if (pbuf)
            pbuf->Release();
        delete pbuf;
    }
    pdef->m_pgrime->m_pbuf16 = nullptr;
    pdef->m_pgrime->m_pbuf32 = nullptr;
}

void SGlobSetDef::AddRefGeometry(SGlobSetDef *pdef)
{
    if (!pdef)
        return;
    Activate(pdef);
    for (int32_t i = 0; pdef->m_apglob && i < pdef->m_cGlob; ++i)
        SGlob::AddGeometryRef(pdef->m_apglob[i]);
}

void SGlobSetDef::ReleaseGeometry(SGlobSetDef *pdef)
{
    if (!pdef)
        return;
    for (int32_t i = 0; pdef->m_apglob && i < pdef->m_cGlob; ++i)
        SGlob::ReleaseGeometryRef(pdef->m_apglob[i]);
    Deactivate(pdef);
}
