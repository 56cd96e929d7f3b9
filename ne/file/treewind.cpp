#include "ne/file/treewind.h"

#include "ne/file/vmregionheap.h"
#include "ne/gfx/frameuploadring.h"
#include "ne/reflect/classfactory.h"

#include <cstring>

CTreeWindPresetTable g_treewindpresettable;

extern const uint32_t g_cbCTreeWindPreset = sizeof(CTreeWindPreset);

void *PvCreateCTreeWindPreset(void *pvArena)
{
    return PvCreateBasic<CTreeWindPreset>(pvArena);
}

void DestroyCTreeWindPreset(void *pv)
{
    DeleteVirtualObject(pv);
}

QM_DEFINE_DATA_FACTORY(STreeWindPresetData, kcidTreeWindPresetData)

namespace {

constexpr uint64_t kcbParams = sizeof(float) * kcflTreeWindParams;

const float *PflFrameCopy(const float *pfl)
{
    void *pv = g_frameuploadring.PAlloc(kcbParams);
    std::memcpy(pv, pfl, kcbParams);
    return static_cast<const float *>(pv);
}

} // namespace

void CTreeWindPreset::InitFromDefinition(const SSpawnArgs *pargs)
{
    CLo::InitFromDefinition(pargs);
    if (m_pdata && FClassIdIsA(m_pdata->m_cid, kcidTreeWindPresetData))
        std::memcpy(m_aflParams, static_cast<const STreeWindPresetData *>(m_pdata)->m_aflParams, kcbParams);
}

void CTreeWindPreset::OnAdd()
{
    CLo::OnAdd();
    if (m_pdata)
        g_treewindpresettable.Add(m_pdata->m_nameid, this);
}

void CTreeWindPreset::OnRemove()
{
    if (m_pdata)
        g_treewindpresettable.Remove(m_pdata->m_nameid, this);
    CLo::OnRemove();
}

void CTreeWindPresetTable::InitDefaults()
{
    if (!m_pflDefault) {
        void *pv = g_vmregionheapMain.Alloc(kcbParams, 16, MEMK_Object);
        // Before the main region is reserved (tools, tests) the block lives
        // with the table for the process.
        static float s_aflFallback[kcflTreeWindParams];
        m_pflDefault = pv ? static_cast<float *>(pv) : s_aflFallback;
    }
    std::memset(m_pflDefault, 0, kcbParams);
    m_pflDefault[0] = 1.0f;
    m_pflDefault[4] = 1.0f;
    m_pflDefault[9] = 1.0f;
    m_pflDefaultFrame = nullptr;
}

void CTreeWindPresetTable::BeginFrame()
{
    if (m_pflDefault)
        m_pflDefaultFrame = PflFrameCopy(m_pflDefault);
    for (auto &[hash, ppreset] : m_mpHashPreset)
        ppreset->m_fDirty = 1;
}

bool CTreeWindPresetTable::FFindParams(uint64_t hash, const float **ppfl)
{
    auto it = m_mpHashPreset.find(hash);
    if (it == m_mpHashPreset.end()) {
        if (!m_pflDefaultFrame && m_pflDefault)
            m_pflDefaultFrame = PflFrameCopy(m_pflDefault);
        *ppfl = m_pflDefaultFrame;
        return false;
    }
    CTreeWindPreset *ppreset = it->second;
    if (ppreset->m_fDirty || !ppreset->m_pflFrame) {
        ppreset->m_pflFrame = PflFrameCopy(ppreset->m_aflParams);
        ppreset->m_fDirty = 0;
    }
    *ppfl = ppreset->m_pflFrame;
    return true;
}

void CTreeWindPresetTable::Add(uint64_t hash, CTreeWindPreset *ppreset)
{
    ppreset->m_fDirty = 1;
    m_mpHashPreset[hash] = ppreset;
}

void CTreeWindPresetTable::Remove(uint64_t hash, CTreeWindPreset *ppreset)
{
    auto it = m_mpHashPreset.find(hash);
    if (it != m_mpHashPreset.end() && it->second == ppreset)
        m_mpHashPreset.erase(it);
}
