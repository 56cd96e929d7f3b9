#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/memprofile.h"
#include "ne/file/pagepools.h"
#include "ne/file/vmregionheap.h"
#include "ne/render/graphicssettings.h"

void CVmRegionHeap::Reserve()
{
    const uint64_t cbMainRegion = MemProfileMainRegionBytes();
    if (!m_vrange.pvBase) {
        if (m_vrange.FCommit(cbMainRegion) && AddRange(m_vrange.pvBase, m_vrange.cb)) {
            m_addressBase = reinterpret_cast<uint64_t>(m_vrange.pvBase);
            m_cbRegion = m_vrange.cb;
            m_addressEnd = m_addressBase + m_cbRegion;
        } else {
            qv::LogChannel("QvStorage", "The main region of %llu bytes could not be committed\n",
                           static_cast<unsigned long long>(cbMainRegion));
        }
    }
    if (this != &g_vmregionheapMain)
        return;
    const SPageBudgetInputs inputs{
        AvailPhysMemory(),       MemProfileCategoryBudget(), cbMainRegion,
        MemProfileSoundBudget(), MemProfileTexmanBudget(),   CbRenderReserve(g_graphicssettings.m_platformTier)};
    ComputePageBudgets(inputs, g_packpagepools.m_acPageMin, g_packpagepools.m_acbBudget);
}
