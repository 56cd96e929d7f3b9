#include "ne/file/streamassetquery.h"

#include "ne/file/texman.h"

#include <algorithm>

namespace {

constexpr int32_t kOutcomeQueryDone = 3;

} // namespace

bool CStreamAssetQueryWaitable::FPoll()
{
    return !m_pquery || !m_pquery->m_fTriggered || m_pquery->FSatisfied();
}

CStreamAssetQuery::CStreamAssetQuery()
{
    m_waitable.m_pquery = this;
}

CStreamAssetQuery::~CStreamAssetQuery()
{
    m_fTriggered = 0;
    Clear();
    m_waitable.m_pquery = nullptr;
}

void CStreamAssetQuery::AddIndexes(const std::vector<uint16_t> &aitex, int32_t skip,
                                   const std::vector<uint16_t> &aimesh, int32_t level)
{
    if (m_fTriggered)
        return;
    bool fTexturesReady = true;
    for (uint16_t itex : aitex) {
        if (itex < g_texman.m_astate.size() && skip < g_texman.m_astate[itex].skipCur)
            fTexturesReady = false;
        m_aitex.push_back(itex);
    }
    bool fMeshesReady = true;
    for (uint16_t imesh : aimesh) {
        if (imesh < g_texman.m_ameshstate.size() && level < g_texman.m_ameshstate[imesh].levelCur)
            fMeshesReady = false;
        m_aimesh.push_back(imesh);
    }
    m_fTexturesSatisfied = uint8_t(m_fTexturesSatisfied && fTexturesReady);
    m_fMeshesSatisfied = uint8_t(m_fMeshesSatisfied && fMeshesReady);
}

void CStreamAssetQuery::Clear()
{
    if (m_fTriggered)
        return;
    m_fTexturesSatisfied = m_fMeshesSatisfied = 1;
    m_aitex.clear();
    m_aitex.shrink_to_fit();
    m_aimesh.clear();
    m_aimesh.shrink_to_fit();
}

void CStreamAssetQuery::Trigger()
{
    if (m_fTriggered || FSatisfied())
        return;
    m_fTexturesSatisfied = m_fMeshesSatisfied = 0;
    m_fTriggered = 1;
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, this);
    g_texman.m_apquery.push_back(this);
}

void CStreamAssetQuery::WaitUntilSatisfied()
{
    RunWithCurrentSpliceThreadIf(&m_waitable);
}

void CTexman::JobQueries()
{
    for (size_t i = 0; i < m_apquerySnap.size(); ++i) {
        const CStreamAssetQuery *pquery = m_apquerySnap[i];
        uint8_t &grf = m_agrfQuerySnap[i];
        if (!(grf & 1)) {
            const bool fDone =
                std::all_of(pquery->m_aitex.begin(), pquery->m_aitex.end(), [this](uint16_t itex) {
                    if (itex >= m_atex.size())
                        return true;
                    const STexture &tex = m_atex[itex];
                    const STextureState &state = m_astate[itex];
                    const int target =
                        std::min<int>(tex.skipTail, std::max(0, state.sizeClass - state.desiredSize));
                    return target >= state.skipCur;
                });
            grf = uint8_t(grf | (fDone ? 1 : 0));
        }
        if (!(grf & 2)) {
            const bool fDone =
                std::all_of(pquery->m_aimesh.begin(), pquery->m_aimesh.end(), [this](uint16_t imesh) {
                    return imesh >= m_ameshstate.size() ||
                           m_ameshstate[imesh].levelWanted >= m_ameshstate[imesh].levelCur;
                });
            grf = uint8_t(grf | (fDone ? 2 : 0));
        }
    }
}

void CTexman::ApplyQueryResults()
{
    for (size_t i = 0; i < m_apquerySnap.size(); ++i) {
        CStreamAssetQuery *pquery = m_apquerySnap[i];
        if (m_agrfQuerySnap[i] & 1)
            pquery->m_fTexturesSatisfied = 1;
        if (m_agrfQuerySnap[i] & 2)
            pquery->m_fMeshesSatisfied = 1;
    }
    m_apquerySnap.clear();
    m_agrfQuerySnap.clear();
}

void CTexman::PollQueries()
{
    std::vector<CStreamAssetQuery *> apqueryKept;
    for (CStreamAssetQuery *pquery : m_apquery) {
        // Done when satisfied, or when the manager's reference is the last one left.
        if (pquery->refcount > 1 && !pquery->FSatisfied()) {
            apqueryKept.push_back(pquery);
            continue;
        }
        pquery->m_fTriggered = 0;
        pquery->m_waitable.Complete(kOutcomeQueryDone);
        CBasic *pbasic = pquery;
        DropObjectRef(&pbasic);
    }
    m_apquery.swap(apqueryKept);
}
