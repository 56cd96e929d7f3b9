#include "ne/core/ptrset.h"
#include "ne/environ/renderparams.h"
#include "ne/object/lo.h"

CRenderParamTrackList::CRenderParamTrackList(CRenderParamBlock *pblockTarget, const SEntry *aentry,
                                             int cEntry)
    : m_pblockTarget(pblockTarget)
{
    if (cEntry <= 0)
        return;
    m_aentry = new SEntry[cEntry];
    m_cEntry = cEntry;
    for (int i = 0; i < cEntry; ++i) {
        m_aentry[i].iBone = aentry[i].iBone;
        SetTrackedRef(&m_aentry[i].pbasic, aentry[i].pbasic);
    }
}

CRenderParamTrackList::CRenderParamTrackList(CRenderParamBlock *pblockTarget, CLo *plo0, int iBone0,
                                             CLo *plo1, int iBone1)
    : m_pblockTarget(pblockTarget)
{
    const SEntry aentry[2] = {{plo0, iBone0}, {plo1, iBone1}};
    m_aentry = new SEntry[2];
    m_cEntry = 2;
    for (int i = 0; i < 2; ++i) {
        m_aentry[i].iBone = aentry[i].iBone;
        SetTrackedRef(&m_aentry[i].pbasic, aentry[i].pbasic);
    }
}

CRenderParamTrackList::CRenderParamTrackList(CRenderParamBlock *pblockTarget, CLo *plo, int iBone)
    : m_pblockTarget(pblockTarget)
{
    m_aentry = new SEntry[1];
    m_cEntry = 1;
    m_aentry[0].iBone = iBone;
    SetTrackedRef(&m_aentry[0].pbasic, plo);
}

CRenderParamTrackList::~CRenderParamTrackList()
{
    for (int i = 0; i < m_cEntry; ++i)
        SetTrackedRef(&m_aentry[i].pbasic, nullptr);
    delete[] m_aentry;
}

void CRenderParamTrackList::Release()
{
    if (--m_cRef > 0)
        return;
    m_tag = 0;
    delete this;
}

void CRenderParamTrackList::OnObjectSwap(CBasic *pbasicOld, CBasic *pbasicNew)
{
    if (!pbasicOld)
        return;
    for (int i = 0; i < m_cEntry; ++i) {
        if (m_aentry[i].pbasic == pbasicOld)
            SetTrackedRef(&m_aentry[i].pbasic, pbasicNew);
    }
}
