#include "ne/file/archivemgr.h"
#include "ne/file/texman.h"
#include "ne/file/texman_read.h"
#include "ne/file/texmeshformat.h"
#include "ne/gfx/gpudevice.h"
#include "ne/online/hashnames.h"

#include <algorithm>

namespace {

// Bounded insertion: keeps the list in order of fnBefore, at most cMax entries; a new entry
// goes after those it does not come before.
template <class F>
void InsertBounded(std::vector<CTexman::SCandidate> *plist, size_t cMax, CTexman::SCandidate cand, F fnBefore)
{
    auto it = std::find_if(plist->begin(), plist->end(), [&](const CTexman::SCandidate &c) { return fnBefore(cand, c); });
    if (it == plist->end() && plist->size() >= cMax)
        return;
    plist->insert(it, cand);
    if (plist->size() > cMax)
        plist->pop_back();
}

} // namespace

void CTexman::PollReads()
{
    // Completions change the states the merge jobs read.
    FinishJobs();
    if (m_preads)
        m_preads->PollReads(this);
}

bool CTexman::FManifestReadPending() const
{
    return m_preads && m_preads->FManifestPending();
}

void CTexman::PManifestForLevel(uint64_t hashPack, const char *pszPack)
{
    if (!m_fInit || !pszPack || m_preads->FManifestActive(hashPack))
        return;
    CStr strName;
    CStr::Format(&strName, "%s.texmeshman", pszPack);
    if (!FTexmanNameSafe(strName.Psz()))
        return;
    const uint64_t hash = RegisterHashName(strName.Psz(), true);
    m_mphashstamp.try_emplace(hash, 0);
    const CStr strPath = CArchiveMgr::JoinPath(5, strName.Psz(), nullptr);
    if (strPath.Cch() == 0 || strPath.Cch() > kcchTexmanNameMax)
        return;
    STexmanRead req;
    req.keyOwner = hashPack;
    m_preads->StartRead(this, kreadkTexmanManifest, hash, strPath.Psz(), req);
}

void CTexman::Step()
{
    if (!m_fInit)
        return;
    m_aringcounts.push_back({uint32_t(m_aRelease.size()), uint32_t(m_aDecommit.size()), uint32_t(m_aipageReturn.size())});
    BeginStep();
    UpdateViews();
    PollReads();
    PollQueries();
    StepTextures();
    StepMeshes();
    RunCommands();
    *m_apwParity[m_frame & 1] = 1;
    m_preads->AgeFileHandles();
    SubmitJobs();
    g_device.RetireDeferredReleases();
}

void CTexman::JobTextures()
{
    // The measure sets merge per material set (level and class the largest, priorities summed
    // in set order) and spread over the set's textures.
    if (!m_aaTexStat[0].empty()) {
        for (size_t idSet = 1; idSet < m_amatset.size() && idSet < m_aaTexStat[0].size(); ++idSet) {
            const SMaterialSet &set = m_amatset[idSet];
            if (set.c == 0)
                continue;
            STexStat merged;
            for (int r = 0; r < s_cMeasureJob; ++r) {
                const STexStat &stat = m_aaTexStat[r][idSet];
                merged.level = std::max(merged.level, stat.level);
                merged.cls = std::max(merged.cls, stat.cls);
                merged.priority += stat.priority;
            }
            for (int32_t i = 0; i < set.c; ++i) {
                const SMaterialTexture &mt = set.pmt[i];
                if (mt.itex == 0 || mt.itex >= m_astate.size())
                    continue;
                STextureState &state = m_astate[mt.itex];
                const int32_t h = (int32_t(merged.level) + mt.bias + 7) >> 3;
                if (h >= state.desiredSize)
                    state.desiredSize = uint8_t(std::min<int32_t>(h, state.sizeClass));
                state.cls = std::max(state.cls, merged.cls);
                state.priority += merged.priority;
            }
        }
    }
    m_aLoad.clear();
    m_aUnload.clear();
    m_aitexFirstLoad.clear();
    m_cbWanted = m_cbWantedBeyond = 0;
    if (m_atex.size() < 2)
        return;
    for (size_t i = 1; i < m_atex.size(); ++i) {
        STextureState &state = m_astate[i];
        const STexmanQualityCaps caps = TexmanQualityCaps(m_quality, state.cls);
        if (state.sizeClass > caps.sizeCap)
            state.desiredSize = uint8_t(std::min<int>(state.desiredSize, std::max(0, state.sizeClass - caps.cDropForced)));
    }
    for (size_t i = 1; i < m_atex.size(); ++i) {
        const STexture &tex = m_atex[i];
        const STextureState &state = m_astate[i];
        int target = std::min<int>(tex.skipTail, std::max(0, state.sizeClass - state.desiredSize));
        if (tex.grf & s_fFailed) {
            if (state.skipCur == s_skipNone)
                continue;
            if (state.skipCur > target)
                target = state.skipCur;
        }
        const uint32_t cb = tex.IbEnd() - tex.aib[std::min<int>(target, tex.skipTail + 1)];
        m_cbWanted += cb;
        if (target < state.skipCur)
            m_cbWantedBeyond += cb;
        if (state.skipCur == s_skipNone) {
            if (m_aitexFirstLoad.size() < size_t(s_cFirstLoadMax))
                m_aitexFirstLoad.push_back(uint16_t(i));
            continue;
        }
        const SCandidate cand{uint16_t(i), state.priority};
        if (target < state.skipCur && !(tex.grf & s_fReading))
            InsertBounded(&m_aLoad, s_cListMax, cand,
                          [](const SCandidate &a, const SCandidate &b) { return a.priority > b.priority; });
        if (state.skipCur < tex.skipTail) {
            // Textures holding more than their target first, then by ascending priority.
            auto fnOver = [this](uint16_t itex) {
                const STexture &t = m_atex[itex];
                const STextureState &s = m_astate[itex];
                return s.skipCur < std::min<int>(t.skipTail, std::max(0, s.sizeClass - s.desiredSize));
            };
            InsertBounded(&m_aUnload, s_cListMax, cand, [&](const SCandidate &a, const SCandidate &b) {
                const bool fOverA = fnOver(a.i), fOverB = fnOver(b.i);
                if (fOverA != fOverB)
                    return fOverA;
                return a.priority < b.priority;
            });
        }
    }
}

void CTexman::JobMeshes()
{
    for (size_t i = 1; i < m_ameshstate.size() && i < m_aaMeshStat[0].size(); ++i) {
        SMeshState &state = m_ameshstate[i];
        for (int r = 0; r < s_cMeasureJob; ++r) {
            state.levelWanted = std::min(state.levelWanted, m_aaMeshStat[r][i].levelWanted);
            state.priority += m_aaMeshStat[r][i].priority;
        }
    }
    m_aMeshLoad.clear();
    m_aMeshUnload.clear();
    m_cbMeshWanted = m_cbMeshToAdd = 0;
    for (size_t i = 1; i < m_amesh.size(); ++i) {
        const SMesh &mesh = m_amesh[i];
        const SMeshState &state = m_ameshstate[i];
        uint8_t w = state.levelWanted;
        if (mesh.grf & s_fFailed)
            w = std::max(w, state.levelCur);
        const SCandidate cand{uint16_t(i), state.priority};
        if (w < state.thresholdBase) {
            int j = 0;
            const uint32_t cb = CbMeshPrefix(mesh, w, &j);
            m_cbMeshWanted += cb;
            if (w < state.levelCur) {
                m_cbMeshToAdd += cb > mesh.cbResident ? cb - mesh.cbResident : 0;
                InsertBounded(&m_aMeshLoad, s_cListMax, cand,
                              [](const SCandidate &a, const SCandidate &b) { return a.priority > b.priority; });
            }
        }
        if (w >= state.thresholdLast && state.levelCur < state.thresholdBase)
            InsertBounded(&m_aMeshUnload, s_cListMax, cand,
                          [](const SCandidate &a, const SCandidate &b) { return a.priority < b.priority; });
    }
}
