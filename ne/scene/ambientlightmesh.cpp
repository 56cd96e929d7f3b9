#include "ne/scene/ambientlightmesh.h"

#include "ne/reflect/classfactory.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/texformat.h"
#include "ne/scene/ambientlight.h"

#include "extern/qvapp/Src/qvlog.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SAmbientLightMeshData, m_aProbePos) == 144);
static_assert(offsetof(SAmbientLightMeshData, m_aTetMatrix) == 256);
static_assert(offsetof(SAmbientLightMeshData, m_boxMin) == 304);
static_assert(offsetof(SAmbientLightMeshData, m_hashProbeSet) == 336);
static_assert(offsetof(SAmbientLightMeshData, m_gridScale) == 368);
static_assert(offsetof(SAmbientLightMeshData, m_aiTetStart) == 400);
static_assert(offsetof(SAmbientLightMeshData, m_aHullPlane) == 432);
#pragma GCC diagnostic pop

QM_DEFINE_OBJECT_FACTORY(CAmbientLightMesh)

QM_DEFINE_DATA_FACTORY(SAmbientLightMeshData, kcidAmbientLightMeshData)

namespace {

// GPU copies of probe data: typed buffers filled through staging, with an upload companion.
constexpr uint32_t kreqProbeBuffer = 0x102;
constexpr uint32_t kcHalf4PerProbe = 7;
constexpr uint32_t kcFloatPerSkyVisProbe = 9;

void FreeBuffer(CGpuBuffer *&pbuf)
{
    if (!pbuf)
        return;
    pbuf->Release();
    delete pbuf;
    pbuf = nullptr;
}

// Replaces the buffer by a new one of cElement elements of the format filled from pv; none when
// there is no data.
void RebuildBuffer(CGpuBuffer *&pbuf, const void *pv, uint32_t texformat, uint32_t cElement)
{
    FreeBuffer(pbuf);
    if (!pv || cElement == 0)
        return;
    pbuf = new CGpuBuffer;
    pbuf->Init(kreqProbeBuffer);
    pbuf->CreateTypedWithData(pv, texformat, cElement, kreqProbeBuffer);
}

// A count from a pack image that is negative counts as none.
uint32_t CProbe(int32_t c)
{
    return c > 0 ? uint32_t(c) : 0;
}

} // namespace

CAmbientLightMesh::CAmbientLightMesh()
{
    m_matWorldInv[0] = g_vecXAxis;
    m_matWorldInv[1] = g_vecYAxis;
    m_matWorldInv[2] = g_vecZAxis;
    m_matWorldInv[3] = g_vecOrigin;
}

CAmbientLightMesh::~CAmbientLightMesh()
{
    for (CGpuBuffer **ppbuf : {&m_pShBuffer, &m_pSkyVisShBuffer, &m_pSkyVisColorBuffer, &m_pSkyVisWordBuffer})
        FreeBuffer(*ppbuf);
}

const SAmbientLightMeshData *CAmbientLightMesh::PMeshData() const
{
    return m_pdata && FClassIdIsA(m_pdata->m_cid, kcidAmbientLightMeshData)
               ? static_cast<const SAmbientLightMeshData *>(m_pdata)
               : nullptr;
}

void CAmbientLightMesh::SetProbes(SAmbientLightProbes *pprobes)
{
    m_pProbes = pprobes;
    if (!pprobes) {
        FreeBuffer(m_pShBuffer);
        return;
    }
    // A set without SH data keeps the buffer it had: the upload reads zeros for it anyway.
    const uint32_t cProbe = CProbe(pprobes->m_aSh.c);
    if (pprobes->m_aSh.p && cProbe)
        RebuildBuffer(m_pShBuffer, pprobes->m_aSh.p, MakeTexFormat(kTexLayoutR16G16B16A16, kTexClassFloat),
                      kcHalf4PerProbe * cProbe);
}

void CAmbientLightMesh::SetSkyVisProbes(SSkyVisibilityProbes *pskyvis)
{
    m_pSkyVisProbes = pskyvis;
    if (!pskyvis) {
        FreeBuffer(m_pSkyVisShBuffer);
        FreeBuffer(m_pSkyVisColorBuffer);
        FreeBuffer(m_pSkyVisWordBuffer);
        return;
    }
    if (pskyvis->m_aSkyVisSh.p)
        RebuildBuffer(m_pSkyVisShBuffer, pskyvis->m_aSkyVisSh.p, MakeTexFormat(kTexLayoutR32, kTexClassFloat),
                      kcFloatPerSkyVisProbe * CProbe(pskyvis->m_aSkyVisSh.c));
    if (pskyvis->m_aSkyVisColorSh.p)
        RebuildBuffer(m_pSkyVisColorBuffer, pskyvis->m_aSkyVisColorSh.p,
                      MakeTexFormat(kTexLayoutR16G16B16A16, kTexClassFloat),
                      kcHalf4PerProbe * CProbe(pskyvis->m_aSkyVisColorSh.c));
    if (pskyvis->m_aSkyVisWord.p)
        RebuildBuffer(m_pSkyVisWordBuffer, pskyvis->m_aSkyVisWord.p, MakeTexFormat(kTexLayoutR32, kTexClassUint),
                      CProbe(pskyvis->m_aSkyVisWord.c));
}

void CAmbientLightMesh::OnAdd()
{
    CLo::OnAdd();
    CAmbientLightManager &mgr = g_ambientlightmgr;
    if (mgr.m_cSlot >= CAmbientLightManager::s_cMeshSlot) {
        // The manager's slots are all taken: the mesh is not registered, so it never lights
        // anything, rather than writing past the slot table.
        qv::LogChannel("Render", "Ambient light mesh not registered: all %d slots are in use.",
                       CAmbientLightManager::s_cMeshSlot);
        return;
    }
    m_pPrevMesh = mgr.m_pmeshTail;
    m_pNextMesh = nullptr;
    (mgr.m_pmeshTail ? mgr.m_pmeshTail->m_pNextMesh : mgr.m_pmeshHead) = this;
    mgr.m_pmeshTail = this;
    const SAmbientLightMeshData *pdata = PMeshData();
    CAmbientLightManager::SMeshSlot *pslot = &mgr.m_aslot[mgr.m_cSlot++];
    *pslot = {this, pdata ? pdata->m_hashProbeSet : 0, nullptr, nullptr, 0};
    mgr.BindMeshProbeSets(pslot->key, this, pslot);
    mgr.m_fRebuild = 1;
}

void CAmbientLightMesh::OnRemove()
{
    g_ambientlightmgr.RemoveMesh(this);
    SetProbes(nullptr);
    SetSkyVisProbes(nullptr);
    g_ambientlightmgr.m_fRebuild = 1;
    m_iUploadSlot = m_iProbeBase = m_iNormalBase = m_iTetBase = -1;
    CLo::OnRemove();
}
