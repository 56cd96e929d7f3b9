#include "ne/file/texman.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/heap.h"
#include "ne/core/memprofile.h"
#include "ne/file/streamassetquery.h"
#include "ne/file/texman_jobs.h"
#include "ne/file/texman_read.h"
#include "ne/file/texmeshformat.h"
#include "ne/file/vmregionheap.h"
#include "ne/gfx/gpudevice.h"
#include "ne/render/globset.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/sharedslots.h"
#include "ne/render/textureview.h"

#include <algorithm>

CTexman g_texman;

namespace {

// The regions of the virtual region table the mesh pool's ranges come from.
constexpr int kaiRegionMesh[] = {0, 1, 2};

int32_t TextureQualityNow()
{
    qv::IQvApp *papp = qv::GetApp();
    const qv::SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    return pconfig ? static_cast<int32_t>(pconfig->TextureQuality) : -1;
}

} // namespace

float TexmanClassWeight(uint8_t cls)
{
    if (cls <= 3)
        return 1e9f;
    if (cls == 4)
        return 0.001f;
    if (cls == 5)
        return 1e13f;
    if (cls == 11)
        return 1e17f;
    return 1e15f;
}

STexmanQualityCaps TexmanQualityCaps(int32_t quality, uint8_t cls)
{
    static constexpr STexmanQualityCaps s_acaps[4] = {{10, 2}, {11, 1}, {12, 0}, {12, 0}};
    STexmanQualityCaps caps = quality >= 0 && quality <= 3 ? s_acaps[quality] : STexmanQualityCaps{0, 0};
    if ((cls == 7 || cls == 11) && quality <= 0) {
        caps.sizeCap = s_acaps[1].sizeCap;
        caps.cDropForced = s_acaps[1].cDropForced;
    }
    return caps;
}

CTexman::CTexman() = default;

CTexman::~CTexman()
{
    Shutdown();
}

void CTexman::Init()
{
    if (m_fInit)
        return;
    m_atex.reserve(s_cTextureInitial);
    m_aview.reserve(s_cTextureInitial);
    m_astate.reserve(s_cTextureInitial);
    m_aparams.reserve(32);
    m_amatset.reserve(s_cMaterialSetInitial);
    m_amesh.reserve(s_cMeshMax);
    m_ameshstate.reserve(s_cMeshMax);
    m_alevelPublished.reserve(s_cMeshMax);
    m_apowner.reserve(64);

    // Index 0 of each table is the empty record that "none" points at.
    m_atex.emplace_back();
    m_atex[0].keyDesc = m_atex[0].key = ~0ull;
    m_aview.emplace_back();
    m_astate.emplace_back();
    m_astate[0].skipCur = 0;
    m_amesh.emplace_back();
    m_ameshstate.emplace_back();
    m_alevelPublished.push_back(0);
    m_amatset.emplace_back();
    m_itexResidentHead = m_itexResidentTail = 0;

    m_quality = TextureQualityNow();
    m_cbBudgetStartup = m_cbBudget = m_cbHeadroom = CbTextureBudgetFromQuality(m_quality);

    m_pbRing = static_cast<uint8_t *>(g_vmregionheapMain.Alloc(s_cbStagingRing, 64, MEMK_TextureStreaming));
    if (!m_pbRing) {
        // Before the main region exists (tools and tests) the ring is ordinary memory.
        m_pbRing = static_cast<uint8_t *>(PvAllocAligned(s_cbStagingRing, 16));
        m_fRingOwned = true;
    }

    for (int i = 0; i < 2; ++i) {
        if (!m_apwParity[i])
            m_apwParity[i] = PopFreeSlot();
        if (!m_apwParity[i])
            m_apwParity[i] = &m_awParityOwn[i];
    }

    m_pheapMesh = std::make_unique<CVmRegionHeap>();
    for (int iRegion : kaiRegionMesh)
        m_pheapMesh->AddRegion(iRegion);
    m_cbMeshBudget = MemProfileTexmanBudget();
    const uint32_t cPage = uint32_t(m_cbMeshBudget / s_cbPage);
    m_aipageFree.resize(cPage);
    for (uint32_t i = 0; i < cPage; ++i)
        m_aipageFree[i] = uint16_t(i);
    m_cbMeshFree = m_cbMeshBudget;
    m_aringcounts.clear();
    m_aringcounts.push_back({0, 0, 0});

    for (int i = 0; i < 4; ++i) {
        m_aidlMatset[i] = SIdList();
        m_aidlMatset[i].idLimit = s_cMaterialSetPerPage;
    }
    m_idlPartSlot = SIdList();
    m_idlPartSlot.idLimit = s_cMeshPartSlot;
    m_preads = std::make_unique<CTexmanReadSet>();
    m_preads->StartCloseThread();
    m_fInit = true;
}

void CTexman::Shutdown()
{
    FinishJobs();
    FreeInstanceCopies();
    if (m_preads) {
        m_preads->Shutdown();
        m_preads.reset();
    }
    for (SOwnerTable *powner : m_apowner) {
        if (powner->ppholder && *powner->ppholder == powner)
            *powner->ppholder = nullptr;
        delete powner;
    }
    m_apowner.clear();
    // Triggered queries left: completed, and the manager's references dropped.
    std::vector<CStreamAssetQuery *> apquery;
    apquery.swap(m_apquery);
    for (CStreamAssetQuery *pquery : apquery) {
        pquery->m_fTriggered = 0;
        pquery->m_waitable.Complete(3);
        CBasic *pbasic = pquery;
        DropObjectRef(&pbasic);
    }
    for (CTextureView &view : m_aview) {
        if (view.PTexture())
            view.ReleaseTexture();
    }
    // What earlier steps released waits on the device; an explicit shutdown lets it go. (The
    // device may be gone when the manager is destroyed at process exit.)
    if (m_fInit)
        g_device.RetireDeferredReleases(true);
    m_atex.clear();
    m_aview.clear();
    m_astate.clear();
    m_aparams.clear();
    m_amatset.clear();
    m_mpkeyitex.clear();
    m_mphashstamp.clear();
    m_amesh.clear();
    m_ameshstate.clear();
    m_alevelPublished.clear();
    m_mphashimesh.clear();
    m_aitexFailed.clear();
    m_aimeshFailed.clear();
    m_aLoad.clear();
    m_aUnload.clear();
    m_aitexFirstLoad.clear();
    m_aMeshLoad.clear();
    m_aMeshUnload.clear();
    m_aringblock.clear();
    m_aRelease.clear();
    m_aDecommit.clear();
    m_aipageReturn.clear();
    m_aringcounts.clear();
    m_acmd.clear();
    m_aipageFree.clear();
    m_pheapMesh.reset();
    if (m_pbRing) {
        if (m_fRingOwned)
            MemFree(m_pbRing);
        else
            g_vmregionheapMain.Free(m_pbRing);
        m_pbRing = nullptr;
        m_fRingOwned = false;
    }
    m_itexResidentHead = m_itexResidentTail = -1;
    m_cbResident = m_cbRequested = m_cbUpload = 0;
    m_cUpload = m_cReadTexture = m_cReadMesh = 0;
    m_pressure = m_pressureMesh = 0;
    m_fPressure = m_fPressureMesh = m_fStop = m_fStopMesh = m_fFlush = m_fFlushPending = false;
    m_frame = 0;
    m_fInit = false;
}

void CTexman::NoteMemoryPressure(uint64_t cbBudget)
{
    m_cbBudget = cbBudget;
    if (cbBudget < m_cbBudgetStartup) {
        m_fFlushPending = true;
        m_fDefragPending = true;
    }
}

void CTexman::ArmFlush()
{
    if (!m_fFlushPending)
        return;
    m_fFlushPending = false;
    m_fFlush = true;
}

void CTexmanLevel::ClearMarks()
{
    // Nothing marks textures or meshes until texture and mesh manifests load.
}

CTextureView *CTexman::PFindResource(uint64_t key)
{
    const uint16_t itex = key == ~0ull ? 0 : FHasResource(key);
    return itex != 0 ? &m_aview[itex] : nullptr;
}

void CTexman::Request(uint64_t key, uint8_t cls, SOwnerTable **ppowner)
{
    if (key == ~0ull || !ppowner)
        return;
    if (!*ppowner) {
        *ppowner = new SOwnerTable;
        (*ppowner)->ppholder = ppowner;
        m_apowner.push_back(*ppowner);
    }
    SOwnerTable *powner = *ppowner;
    auto it = powner->mpkeyi.find(key);
    if (it != powner->mpkeyi.end()) {
        SOwnerItem &item = powner->aitem[size_t(it->second)];
        item.cls = std::max(item.cls, cls);
        return;
    }
    const uint16_t itex = FHasResource(key);
    if (itex == 0)
        return;
    powner->mpkeyi[key] = int(powner->aitem.size());
    powner->aitem.push_back({key, itex, cls});
}

void CTexman::Release(uint64_t key, SOwnerTable **ppowner)
{
    if (key == ~0ull || !ppowner || !*ppowner)
        return;
    SOwnerTable *powner = *ppowner;
    auto it = powner->mpkeyi.find(key);
    if (it == powner->mpkeyi.end())
        return;
    const size_t i = size_t(it->second);
    powner->mpkeyi.erase(it);
    if (i + 1 < powner->aitem.size()) {
        powner->aitem[i] = powner->aitem.back();
        powner->mpkeyi[powner->aitem[i].key] = int(i);
    }
    powner->aitem.pop_back();
    if (powner->aitem.empty() && powner->apinned.empty())
        FreeOwnerTable(ppowner);
}

void CTexman::FreeOwnerTable(SOwnerTable **ppowner)
{
    if (!ppowner || !*ppowner)
        return;
    auto it = std::find(m_apowner.begin(), m_apowner.end(), *ppowner);
    if (it != m_apowner.end())
        m_apowner.erase(it);
    delete *ppowner;
    *ppowner = nullptr;
}

CTextureView *CTexman::PResourceAt(uint16_t itex)
{
    return itex != 0 && itex < m_aview.size() ? &m_aview[itex] : nullptr;
}

uint16_t CTexman::FHasResource(uint64_t key) const
{
    auto it = m_mpkeyitex.find(key);
    return it == m_mpkeyitex.end() ? 0 : it->second;
}

bool CTexman::FFindLoaded(uint64_t key, CTextureView **ppview, STexture **pptex, STextureParams **ppparams)
{
    const uint16_t itex = FHasResource(key);
    if (itex == 0)
        return false;
    STexture &tex = m_atex[itex];
    if (ppview)
        *ppview = &m_aview[itex];
    if (pptex)
        *pptex = &tex;
    if (ppparams)
        *ppparams = tex.iParams >= 0 ? &m_aparams[size_t(tex.iParams)] : nullptr;
    return true;
}

uint8_t CTexman::SkipForced(const STexture &tex, const STextureState &state, uint8_t cls) const
{
    const STexmanQualityCaps caps = TexmanQualityCaps(m_quality, cls);
    if (state.sizeClass <= caps.sizeCap || tex.cLevel == 0)
        return 0;
    return uint8_t(std::min<int>(tex.cLevel - 1, caps.cDropForced));
}

bool CTexman::FViewSettled(const CTextureView *pview)
{
    FinishJobs();
    if (m_aview.empty() || pview < &m_aview[0] + 1 || pview >= &m_aview[0] + m_aview.size())
        return true;
    const size_t itex = size_t(pview - &m_aview[0]);
    const STextureState &state = m_astate[itex];
    return state.skipCur == SkipForced(m_atex[itex], state, state.cls);
}

bool CTexman::FOwnerTexturesReady(const SOwnerTable *powner) const
{
    if (!powner)
        return true;
    for (const SOwnerItem &item : powner->aitem) {
        const STexture &tex = m_atex[item.itex];
        if (tex.grf & s_fFailed)
            continue;
        if (m_astate[item.itex].skipCur != SkipForced(tex, m_astate[item.itex], item.cls))
            return false;
    }
    return true;
}

void CTexman::ClearFailedMarks()
{
    for (uint16_t itex : m_aitexFailed)
        m_atex[itex].grf &= uint8_t(~s_fFailed);
    for (uint16_t imesh : m_aimeshFailed)
        m_amesh[imesh].grf &= uint8_t(~s_fFailed);
    m_aitexFailed.clear();
    m_aimeshFailed.clear();
}

bool CTexman::FResidentLinked(uint16_t itex) const
{
    const STexture &tex = m_atex[itex];
    return tex.iPrev >= 0 || tex.iNext >= 0 || m_itexResidentHead == itex;
}

void CTexman::LinkResident(uint16_t itex)
{
    UnlinkResident(itex);
    // In front of the divider, texture 0.
    STexture &tex = m_atex[itex];
    STexture &div = m_atex[0];
    tex.iNext = 0;
    tex.iPrev = div.iPrev;
    if (div.iPrev >= 0)
        m_atex[size_t(div.iPrev)].iNext = itex;
    else
        m_itexResidentHead = itex;
    div.iPrev = itex;
}

void CTexman::UnlinkResident(uint16_t itex)
{
    if (itex == 0 || !FResidentLinked(itex))
        return;
    STexture &tex = m_atex[itex];
    if (tex.iPrev >= 0)
        m_atex[size_t(tex.iPrev)].iNext = tex.iNext;
    else
        m_itexResidentHead = tex.iNext;
    if (tex.iNext >= 0)
        m_atex[size_t(tex.iNext)].iPrev = tex.iPrev;
    else
        m_itexResidentTail = tex.iPrev;
    tex.iNext = tex.iPrev = -1;
}
