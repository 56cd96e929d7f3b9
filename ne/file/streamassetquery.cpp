#include "ne/file/streamassetquery.h"

#include "ne/file/texman.h"
#include "ne/object/so.h"
#include "ne/render/globset.h"
#include "ne/render/shader.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnset.h"

#include <algorithm>

namespace {

constexpr int32_t kOutcomeQueryDone = 3;
constexpr int kcploPrefetchRoots = 16;

bool FListed(const CRefAry<CLo> &aplo, const CLo *plo)
{
    for (int i = 0; i < aplo.m_c; ++i) {
        if (aplo.m_pv[i] == plo)
            return true;
    }
    return false;
}

void AppendOnce(std::vector<uint16_t> *pai, uint16_t i)
{
    if (std::find(pai->begin(), pai->end(), i) == pai->end())
        pai->push_back(i);
}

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
    CSpawnSet::Release(m_psetSpawned);
    m_psetSpawned = nullptr;
    m_waitable.m_pquery = nullptr;
}

void CStreamAssetQuery::AddObjectAndChildren(CSo *pso, uint8_t fShow, int32_t skip, int32_t level)
{
    Add(pso, fShow != 0, false, skip, level);
}

void CStreamAssetQuery::AddPhotoFocusAndChildren(CSo *pso)
{
    Add(pso, true, true, 0, 0);
}

void CStreamAssetQuery::Add(CSo *pso, bool fShow, bool fPin, int32_t skip, int32_t level)
{
    if (m_fTriggered || !pso)
        return;
    if (fShow && !FListed(m_aploShown, pso)) {
        pso->PushStreamHold();
        m_aploShown.Append(pso);
    }
    auto pin = [this](CSo *p) {
        if (FListed(m_aploPinned, p))
            return;
        p->AddLevelReference();
        m_aploPinned.Append(p);
    };
    if (fPin)
        pin(pso);
    // Each set, texture and mesh once per call.
    std::vector<uint16_t> aidSet, aitex, aimesh;
    WalkSoTree(pso, [&](CSo *p) {
        const CGlobSet *ppose = p->m_pModelInstance;
        const SGlobSetModel *pmodel = ppose ? ppose->m_pmodel : nullptr;
        const STexmanStreamDesc *pshared = pmodel ? pmodel->pstreamdesc : nullptr;
        if (!pshared)
            return;
        if (fPin)
            pin(p);
        const bool fPrivate = (ppose->m_bDisplay & kfDisplayStreamPrivate) != 0;
        for (int32_t k = 0; k < pmodel->cPart; ++k) {
            const SGlobSetPart &part = pmodel->apart[k];
            if (fPrivate && (part.grf & kfGlobSetPartHidden))
                continue;
            const uint16_t idSet = part.pshader ? part.pshader->m_idSet : 0;
            if (idSet != 0 && idSet < g_texman.m_amatset.size() &&
                std::find(aidSet.begin(), aidSet.end(), idSet) == aidSet.end()) {
                aidSet.push_back(idSet);
                const CTexman::SMaterialSet &set = g_texman.m_amatset[idSet];
                for (int32_t i = 0; i < set.c; ++i) {
                    if (set.pmt[i].itex != 0)
                        AppendOnce(&aitex, set.pmt[i].itex);
                }
            }
            if (k / 4 < pshared->cGroup) {
                const uint16_t imesh = pshared->agroup[k / 4].aimesh[k % 4];
                if (imesh != 0)
                    AppendOnce(&aimesh, imesh);
            }
        }
    });
    AddIndexes(aitex, skip, aimesh, level);
}

void CStreamAssetQuery::SpawnPrefetchObject(CProxySiteBase *psite, uint8_t fShow, uint32_t skip,
                                            int32_t level)
{
    if (!psite)
        return;
    CSpawnSet *pset = psite->SpawnInstance(nullptr);
    if (!pset)
        return;
    pset->AddRef(); // held while its first objects are looked at
    CLo *aplo[kcploPrefetchRoots] = {};
    const int cplo = pset->CollectRootObjects(aplo, kcploPrefetchRoots);
    if (cplo > 0 && FIsSo(aplo[0])) {
        auto *psoRoot = static_cast<CSo *>(aplo[0]);
        psoRoot->RequestRemove();
        // Out of the world, the group keeps streaming.
        WalkSoTree(psoRoot, [](CSo *p) { p->SetAlwaysStream(true); });
        pset->AddRef();
        CSpawnSet::Release(m_psetSpawned);
        m_psetSpawned = pset;
        Add(psoRoot, fShow != 0, false, int32_t(skip), level);
    } else {
        CSpawnSet::UnspawnObjects(pset);
    }
    CSpawnSet::Release(pset);
}

CSo *CStreamAssetQuery::PRootPrefetchObject() const
{
    if (!m_psetSpawned)
        return nullptr;
    CLo *aplo[1] = {};
    return m_psetSpawned->CollectRootObjects(aplo, 1) > 0 && FIsSo(aplo[0]) ? static_cast<CSo *>(aplo[0])
                                                                            : nullptr;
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
    for (int i = 0; i < m_aploShown.m_c; ++i) {
        if (FIsSo(m_aploShown.m_pv[i]))
            static_cast<CSo *>(m_aploShown.m_pv[i])->PopStreamHold();
    }
    for (int i = 0; i < m_aploPinned.m_c; ++i) {
        if (FIsSo(m_aploPinned.m_pv[i]))
            static_cast<CSo *>(m_aploPinned.m_pv[i])->ReleaseLevelReference();
    }
    m_aploShown.Clear();
    m_aploPinned.Clear();
    // The spawned group's objects go; the reference stays until replaced or destroyed.
    if (m_psetSpawned)
        CSpawnSet::UnspawnObjects(m_psetSpawned);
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
