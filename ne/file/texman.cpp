#include "ne/file/texman.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/render/globset.h"
#include "ne/render/graphicssettings.h"

CTexman g_texman;

void CTexman::Init()
{
    // The tables live in the memory regions, which are not reserved yet.
    qv::IQvApp *papp = qv::GetApp();
    const qv::SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    m_cbBudgetStartup =
        CbTextureBudgetFromQuality(pconfig ? static_cast<int32_t>(pconfig->TextureQuality) : -1);
    m_cbBudget = m_cbBudgetStartup;
}

void CTexman::NoteMemoryPressure(uint64_t cbBudget)
{
    m_cbBudget = cbBudget;
    if (cbBudget < m_cbBudgetStartup)
        m_fDefragPending = true;
}

void CTexman::FinishJobs()
{
    // No streaming step submits jobs yet, so there is nothing to wait for.
}

void CTexmanLevel::ClearMarks()
{
    // Nothing marks textures or meshes until texture and mesh manifests load.
}

void CTexman::Step()
{
    // No streaming job is submitted yet; the selection lands with the streaming manager.
}

void CTexman::PollReads() {}

void CTexman::PushQueue(CGlobSet *pinst)
{
    if (pinst->m_iQueue >= 0)
        return;
    pinst->m_iQueue = m_apinstQueue.C();
    m_apinstQueue.Append(pinst);
}

void CTexman::RemoveQueue(CGlobSet *pinst)
{
    m_apinstQueue.RemoveIndexed(pinst, &CGlobSet::m_iQueue);
}

void CTexman::RefreshStreamingRecord(CGlobSet *pinst)
{
    // The priorities a record carries join with the texture and mesh manifests.
    (void)pinst;
}

STexmanResource *CTexman::PFindResource(uint64_t hash) const
{
    if (hash == ~0ull)
        return nullptr;
    for (STexmanResource *pres : m_apres) {
        if (pres->hash == hash)
            return pres;
    }
    return nullptr;
}

void CTexman::SetResource(uint64_t hash, STexmanResource *pres)
{
    for (int i = 0; i < m_apres.C(); ++i) {
        if (m_apres[i]->hash != hash)
            continue;
        if (pres)
            m_apres[i] = pres;
        else
            m_apres.RemoveAt(i);
        return;
    }
    if (pres && hash != ~0ull)
        *m_apres.PAppend() = pres;
}
