#include "ne/core/vmem.h"
#include "ne/file/archivemgr.h"
#include "ne/file/texman.h"
#include "ne/file/texman_read.h"
#include "ne/file/texmeshformat.h"
#include "ne/file/vmregionheap.h"
#include "ne/gfx/gpudevice.h"
#include "ne/online/hashnames.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/textureview.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t RoundPage(uint64_t cb)
{
    return uint32_t((cb + CTexman::s_cbPage - 1) & ~uint64_t(CTexman::s_cbPage - 1));
}

// Root 5, the folder and the name; false for a name that would leave the folder or a path
// over 255 characters (never cut).
bool FContentPath(const char *pszFolder, uint64_t hashName, CStr *pstr)
{
    const char *pszName = PszHashName(hashName);
    if (!pszName || !FTexmanNameSafe(pszName))
        return false;
    CStr strName;
    CStr::Format(&strName, "%s/%s", pszFolder, pszName);
    *pstr = CArchiveMgr::JoinPath(5, strName.Psz(), nullptr);
    return pstr->Cch() > 0 && pstr->Cch() <= kcchTexmanNameMax;
}

} // namespace

uint32_t CTexman::CbMeshPrefix(const SMesh &mesh, uint8_t level, int *pj) const
{
    int j = 1;
    while (j <= mesh.cStep && j < 8 && mesh.aThreshold[j] > level)
        ++j;
    j = std::min(j, 7);
    *pj = j;
    return RoundPage(mesh.aibStepEnd[j] - mesh.aibStepEnd[0]);
}

void CTexman::BeginStep()
{
    ++m_frame;
    FinishJobs();
    FreeInstanceCopies();
    // Memory queued two steps ago is no longer read by the GPU.
    const SRingCounts counts = m_aringcounts.front();
    m_aringcounts.erase(m_aringcounts.begin());
    for (uint32_t i = 0; i < counts.cRelease && i < m_aRelease.size(); ++i) {
        DecommitPages(m_aRelease[i].pb, m_aRelease[i].cb);
        m_pheapMesh->Free(m_aRelease[i].pb);
    }
    for (uint32_t i = 0; i < counts.cDecommit && i < m_aDecommit.size(); ++i) {
        SDecommit &dec = m_aDecommit[i];
        if (dec.imesh < m_amesh.size() && m_amesh[dec.imesh].cDecommitPending > 0)
            --m_amesh[dec.imesh].cDecommitPending;
        if (dec.cb != 0)
            m_acmd.push_back({dec.pb, dec.cb, 1});
    }
    for (uint32_t i = 0; i < counts.cPage && i < m_aipageReturn.size(); ++i)
        m_aipageFree.push_back(m_aipageReturn[i]);
    m_aRelease.erase(m_aRelease.begin(), m_aRelease.begin() + std::min<size_t>(counts.cRelease, m_aRelease.size()));
    m_aDecommit.erase(m_aDecommit.begin(),
                      m_aDecommit.begin() + std::min<size_t>(counts.cDecommit, m_aDecommit.size()));
    m_aipageReturn.erase(m_aipageReturn.begin(),
                         m_aipageReturn.begin() + std::min<size_t>(counts.cPage, m_aipageReturn.size()));
    for (SRingCounts &rc : m_aringcounts) {
        rc.cRelease -= std::min(rc.cRelease, counts.cRelease);
        rc.cDecommit -= std::min(rc.cDecommit, counts.cDecommit);
        rc.cPage -= std::min(rc.cPage, counts.cPage);
    }
    *m_apwParity[m_frame & 1] = 0;
    m_cbUpload = 0;
    m_cUpload = 0;
    m_cbRequested = 0;
    // The texture quality setting gives this step's budget and caps.
    m_quality = g_graphicssettings.m_textureQuality;
    m_cbBudget = CbTextureBudgetFromQuality(m_quality);
}

uint8_t *CTexman::PbTakeRingBlock(uint64_t cb)
{
    uint8_t *pbStart = m_pbRing;
    uint8_t *pbLimit = m_pbRing + s_cbStagingRing;
    if (!m_aringblock.empty()) {
        uint8_t *pbFirst = m_aringblock.front().pb;
        uint8_t *pbEnd = m_aringblock.back().pb + m_aringblock.back().cb;
        if (pbFirst < pbEnd) {
            if (uint64_t(m_pbRing + s_cbStagingRing - pbEnd) >= cb) {
                pbStart = pbEnd;
            } else {
                pbStart = m_pbRing;
                pbLimit = pbFirst;
            }
        } else {
            pbStart = pbEnd;
            pbLimit = pbFirst;
        }
    }
    if (!m_pbRing || uint64_t(pbLimit - pbStart) < cb)
        return nullptr;
    m_aringblock.push_back({pbStart, cb});
    return pbStart;
}

void CTexman::FreeRingBlock(uint8_t *pb)
{
    auto it = std::find_if(m_aringblock.begin(), m_aringblock.end(),
                           [pb](const SRingBlock &block) { return block.pb == pb; });
    if (it != m_aringblock.end())
        m_aringblock.erase(it);
}

bool CTexman::FReserveTextureLoad(uint16_t itex, uint8_t skipCur, uint8_t skipTarget)
{
    (void)skipCur;
    STexture &tex = m_atex[itex];
    const uint64_t cbNeeded = std::max<uint64_t>(tex.cbResident, tex.CbSkip(skipTarget));
    if (m_cbHeadroom < cbNeeded + s_cbUploadMax)
        return false;
    if (m_cUpload > 0 && (m_cbUpload + tex.cbResident > s_cbUploadMax || m_cUpload > s_cUploadMax - 1))
        return false;
    if (!m_aview[itex].PTexture())
        return false;
    m_cbUpload += tex.cbResident;
    ++m_cUpload;
    LinkResident(itex);
    m_cbResident += cbNeeded - tex.cbResident;
    tex.cbResident = uint32_t(cbNeeded);
    m_cbHeadroom -= cbNeeded;
    return true;
}

void CTexman::ResetToDefault(uint16_t itex)
{
    STexture &tex = m_atex[itex];
    CTextureView &view = m_aview[itex];
    // The GPU may still read the texture this frame: the device retires it later.
    g_device.ReleaseViewTexture(&view);
    view = DefaultTextureView(0);
    m_astate[itex].skipCur = tex.CbSkip(tex.skipTail) == 0 ? tex.skipTail : s_skipNone;
    m_cbResident -= std::min<uint64_t>(m_cbResident, tex.cbResident);
    tex.cbResident = 0;
    UnlinkResident(itex);
}

void CTexman::RecreateTexture(uint16_t itex, uint8_t skip)
{
    STexture &tex = m_atex[itex];
    CTextureView &view = m_aview[itex];
    CGpuTexture *pgpuOld = view.PTexture();
    uint8_t *pbOld = nullptr;
    uint32_t cbOld = 0;
    uint8_t skipOld = m_astate[itex].skipCur;
    if (pgpuOld) {
        // The levels both chains share keep their contents.
        pbOld = pgpuOld->m_pbCpu;
        cbOld = pgpuOld->m_cbCpu;
        pgpuOld->m_pbCpu = nullptr;
        pgpuOld->m_cbCpu = 0;
        g_device.ReleaseViewTexture(&view);
    }
    m_astate[itex].skipCur = skip;
    if (!FDescribeTextureView(tex, skip, &view)) {
        view = DefaultTextureView(0);
        delete[] pbOld;
        return;
    }
    CreateGpuTexture(PszHashName(tex.hashName), &view, nullptr, 1);
    if (FAllocGpuTextureCpuData(&view) && pbOld && skipOld != s_skipNone) {
        // The levels both chains share keep their contents: a growing chain holds the old one
        // as its tail, a shrinking one is the old one's tail.
        CGpuTexture *pgpu = view.PTexture();
        const uint32_t ibOld = tex.aib[std::min(skipOld, tex.skipTail)];
        const uint32_t ibNew = tex.aib[std::min(skip, tex.skipTail)];
        if (skipOld >= skip) {
            const uint32_t ibDst = ibOld - ibNew;
            if (ibDst <= pgpu->m_cbCpu)
                std::memcpy(pgpu->m_pbCpu + ibDst, pbOld, std::min(cbOld, pgpu->m_cbCpu - ibDst));
        } else {
            const uint32_t ibSrc = ibNew - ibOld;
            if (ibSrc <= cbOld)
                std::memcpy(pgpu->m_pbCpu, pbOld + ibSrc, std::min(cbOld - ibSrc, pgpu->m_cbCpu));
        }
    }
    delete[] pbOld;
}

uint8_t *CTexman::PbPrepareMipCopy(uint16_t itex, uint8_t skip, uint64_t *pcb)
{
    // The new chain keeps what was resident as its tail; the read holds the levels in front.
    *pcb = 0;
    STextureState &state = m_astate[itex];
    const uint8_t skipHeld = state.skipCur;
    RecreateTexture(itex, skip);
    CTextureView &view = m_aview[itex];
    if (!FAllocGpuTextureCpuData(&view)) {
        // The old levels went with the old texture.
        ResetToDefault(itex);
        return nullptr;
    }
    // The levels in front arrive with the copy, which runs on a worker: until the read ends,
    // readiness, the queries and the material sets see only what the texture held before.
    state.skipCur = skipHeld;
    CGpuTexture *pgpu = view.PTexture();
    *pcb = pgpu->m_cbCpu;
    return pgpu->m_pbCpu;
}

void CTexman::TextureReadDone(uint16_t itex, uint8_t skip, int result)
{
    STexture &tex = m_atex[itex];
    STextureState &state = m_astate[itex];
    if (result != 0) {
        if (state.skipCur == s_skipNone || tex.CbSkip(std::min(state.skipCur, tex.skipTail)) == 0) {
            ResetToDefault(itex);
        } else {
            const uint32_t cb = tex.CbSkip(std::min(state.skipCur, tex.skipTail));
            m_cbResident = m_cbResident - tex.cbResident + cb;
            tex.cbResident = cb;
        }
        if (result == 1) {
            tex.grf |= s_fFailed;
            m_aitexFailed.push_back(itex);
        }
    } else {
        // The read's copy already filled the new chain; its levels count from now on.
        if (!m_aview[itex].PTexture())
            RecreateTexture(itex, skip);
        state.skipCur = skip;
        UpdateGpuTexture(&m_aview[itex]);
    }
    tex.grf &= uint8_t(~s_fReading);
}

void CTexman::MeshReadDone(uint16_t imesh, uint8_t step, int result)
{
    SMesh &mesh = m_amesh[imesh];
    SMeshState &state = m_ameshstate[imesh];
    if (result != 0) {
        uint32_t cbKeep = 0;
        if (state.levelCur < state.thresholdBase) {
            int j = 0;
            cbKeep = CbMeshPrefix(mesh, state.levelCur, &j);
        }
        DropMeshTo(imesh, cbKeep);
        if (result == 1) {
            mesh.grf |= s_fFailed;
            m_aimeshFailed.push_back(imesh);
        }
    } else {
        const int k = std::min<int>(step, 6);
        state.levelCur = mesh.aThreshold[k + 1];
        state.thresholdLast = mesh.aThreshold[k];
        m_alevelPublished[imesh] = state.levelCur;
        for (SMeshPart *ppart : mesh.apartUser)
            RefreshMeshPart(ppart, mesh, state);
    }
    mesh.grf &= uint8_t(~s_fReading);
}

void CTexman::StepTextures()
{
    m_cbHeadroom = m_cbBudget > m_cbResident ? m_cbBudget - m_cbResident : 0;
    const bool fShort = m_cbWanted + s_cbPressureMargin > m_cbBudget;
    if (fShort) {
        m_fPressure = true;
        m_pressure = uint16_t(std::min(64, m_pressure + 1));
    } else if (m_pressure > 0) {
        if (m_aLoad.empty()) {
            m_fPressure = false;
            --m_pressure;
        } else if (!m_fPressure) {
            --m_pressure;
        }
    }
    // A published world state with a second view permitted keeps detail down ahead of the view.
    if (m_fSecondViewPermit && g_worldmgr.m_pvPublishedState)
        m_pressure = std::max<uint16_t>(m_pressure, 6);

    // Evictions: enough of the unload list to make room for what is wanted beyond the resident.
    int64_t f = int64_t(m_cbHeadroom) - int64_t(m_cbRequested) - int64_t(s_cbPressureMargin);
    size_t cEvict = 0;
    if (f < int64_t(m_cbWantedBeyond) || m_fFlush) {
        for (const SCandidate &cand : m_aUnload) {
            if (!m_fFlush && f >= int64_t(m_cbWantedBeyond))
                break;
            const STexture &tex = m_atex[cand.i];
            const STextureState &state = m_astate[cand.i];
            const uint8_t target = uint8_t(std::min<int>(tex.skipTail, std::max(0, state.sizeClass - state.desiredSize)));
            if (state.skipCur >= target)
                break;
            f += int64_t(tex.cbResident) - int64_t(tex.CbSkip(target));
            ++cEvict;
        }
    }
    int64_t g = fShort ? f : f + int64_t(s_cbLoadSlack);
    m_fStop = false;

    auto load = [&](uint16_t itex, float priority) {
        STexture &tex = m_atex[itex];
        STextureState &state = m_astate[itex];
        if (tex.grf & (s_fReading | s_fFailed))
            return;
        const int target = std::min<int>(tex.skipTail, std::max(0, state.sizeClass - state.desiredSize));
        if (target >= state.skipCur || tex.aib[target] == tex.IbEnd())
            return;
        const uint32_t cbTarget = tex.CbSkip(uint8_t(target));
        m_cbRequested += cbTarget;
        if (int64_t(cbTarget) > g) {
            m_fStop = true;
            return;
        }
        g -= cbTarget;
        const uint32_t ibCur = state.skipCur == s_skipNone ? tex.IbEnd() : tex.aib[std::min(state.skipCur, tex.skipTail)];
        const uint64_t cb = ibCur - tex.aib[target];
        uint8_t *pb = PbTakeRingBlock((cb + 63) & ~uint64_t(63));
        if (!pb)
            return;
        // A first load needs a GPU texture to fill; one refused below goes back to the default.
        const bool fFresh = state.skipCur == s_skipNone && !m_aview[itex].PTexture();
        if (fFresh) {
            RecreateTexture(itex, uint8_t(target));
            state.skipCur = s_skipNone;
        }
        if (!FReserveTextureLoad(itex, state.skipCur, uint8_t(target))) {
            FreeRingBlock(pb);
            if (fFresh)
                ResetToDefault(itex);
            return;
        }
        tex.grf |= s_fReading;
        STexmanRead req;
        req.ibFile = tex.aib[target];
        req.cb = cb;
        req.pb = pb;
        req.itex = itex;
        req.skipTarget = uint8_t(target);
        req.fUrgent = priority >= kwTexmanUrgent;
        CStr strPath;
        if (!FContentPath("bitmaps", tex.hashName, &strPath) ||
            !m_preads->StartRead(this, kreadkTexmanTextureMips, tex.hashName, strPath.Psz(), req)) {
            if (state.skipCur == s_skipNone || tex.CbSkip(std::min(state.skipCur, tex.skipTail)) == 0) {
                ResetToDefault(itex);
            } else {
                const uint32_t cbKeep = tex.CbSkip(std::min(state.skipCur, tex.skipTail));
                m_cbResident = m_cbResident - tex.cbResident + cbKeep;
                tex.cbResident = cbKeep;
            }
            tex.grf = uint8_t((tex.grf | s_fFailed) & ~s_fReading);
            m_aitexFailed.push_back(itex);
            FreeRingBlock(pb);
        }
    };
    for (const SCandidate &cand : m_aLoad) {
        if (m_fStop || m_cReadTexture > s_cOpenTextureReadMax)
            break;
        load(cand.i, cand.priority);
    }
    for (uint16_t itex : m_aitexFirstLoad) {
        if (m_fStop || m_cReadTexture > s_cOpenTextureReadMax)
            break;
        load(itex, m_astate[itex].priority);
    }

    for (size_t i = 0; i < cEvict; ++i) {
        const uint16_t itex = m_aUnload[i].i;
        STexture &tex = m_atex[itex];
        if (tex.grf & s_fReading)
            continue;
        const STextureState &state = m_astate[itex];
        const uint8_t target = uint8_t(std::min<int>(tex.skipTail, std::max(0, state.sizeClass - state.desiredSize)));
        const uint32_t cbTarget = tex.CbSkip(target);
        if (cbTarget == 0) {
            ResetToDefault(itex);
            continue;
        }
        RecreateTexture(itex, target);
        UpdateGpuTexture(&m_aview[itex]);
        m_cbResident = m_cbResident - tex.cbResident + cbTarget;
        tex.cbResident = cbTarget;
    }
}

void CTexman::StepMeshes()
{
    if (m_cbMeshWanted > m_cbMeshBudget) {
        m_fPressureMesh = true;
        m_pressureMesh = uint16_t(std::min(64, m_pressureMesh + 1));
    } else if (m_pressureMesh > 0) {
        if (m_aMeshLoad.empty()) {
            m_fPressureMesh = false;
            --m_pressureMesh;
        } else if (!m_fPressureMesh) {
            --m_pressureMesh;
        }
    }

    for (const SCandidate &cand : m_aMeshUnload) {
        if (m_cbMeshFree >= m_cbMeshToAdd)
            break;
        SMesh &mesh = m_amesh[cand.i];
        SMeshState &state = m_ameshstate[cand.i];
        if (state.levelWanted < state.thresholdLast)
            break;
        if (mesh.grf & s_fReading)
            continue;
        int j = 0;
        uint32_t cbKeep = 0;
        if (state.levelWanted < state.thresholdBase)
            cbKeep = CbMeshPrefix(mesh, state.levelWanted, &j);
        DropMeshTo(cand.i, cbKeep);
        state.levelCur = j > 0 ? mesh.aThreshold[j] : state.thresholdBase;
        state.thresholdLast = j > 0 ? mesh.aThreshold[j - 1] : state.thresholdBase;
        m_alevelPublished[cand.i] = state.levelCur;
        for (SMeshPart *ppart : mesh.apartUser)
            RefreshMeshPart(ppart, mesh, state);
    }

    m_fStopMesh = false;
    for (const SCandidate &cand : m_aMeshLoad) {
        if (m_fStopMesh || m_cReadMesh >= s_cOpenMeshReadMax)
            break;
        SMesh &mesh = m_amesh[cand.i];
        SMeshState &state = m_ameshstate[cand.i];
        if ((mesh.grf & (s_fReading | s_fFailed)) || mesh.cDecommitPending > 0 || !mesh.pbBase)
            continue;
        if (state.levelWanted >= state.levelCur)
            continue;
        int j = 0;
        const uint32_t cbTarget = CbMeshPrefix(mesh, state.levelWanted, &j);
        if (cbTarget <= mesh.cbResident)
            continue;
        const uint32_t cbAdd = cbTarget - mesh.cbResident;
        const size_t cPage = cbAdd / s_cbPage;
        if (m_aipageFree.size() < cPage) {
            m_fStopMesh = true;
            break;
        }
        for (size_t i = 0; i < cPage; ++i) {
            mesh.aipage.push_back(m_aipageFree.back());
            m_aipageFree.pop_back();
        }
        const uint32_t cbOld = mesh.cbResident;
        m_acmd.push_back({mesh.pbBase + cbOld, cbAdd, 0});
        m_cbMeshFree -= std::min<uint64_t>(m_cbMeshFree, cbAdd);
        mesh.cbResident = cbTarget;
        mesh.grf |= s_fReading;
        STexmanRead req;
        req.ibFile = uint64_t(mesh.aibStepEnd[0]) + cbOld;
        // The committed pages from the file, never past the mesh's data.
        const uint32_t ibFrom = mesh.aibStepEnd[0] + cbOld;
        req.cb = std::min<uint64_t>(mesh.ibDataEnd > ibFrom ? mesh.ibDataEnd - ibFrom : 0, cbAdd);
        req.pb = mesh.pbBase + cbOld;
        req.imesh = cand.i;
        req.step = uint8_t(j - 1);
        req.fUrgent = cand.priority >= kwTexmanUrgent;
        CStr strPath;
        if (!FContentPath("meshes", mesh.hashName, &strPath) ||
            !m_preads->StartRead(this, kreadkTexmanMeshData, mesh.hashName, strPath.Psz(), req))
            MeshReadDone(cand.i, req.step, 1);
    }
}

void CTexman::RunCommands()
{
    for (const SCommand &cmd : m_acmd) {
        if (cmd.kind == 0)
            FCommitPages(cmd.pb, cmd.cb);
        else
            DecommitPages(cmd.pb, cmd.cb);
    }
    m_acmd.clear();
}
