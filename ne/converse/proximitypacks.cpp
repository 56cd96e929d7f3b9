#include "ne/converse/proximitypacks.h"

#include "ne/converse/conversepacks.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/file/packset.h"
#include "ne/world/worldmgr.h"

#include <cfloat>

namespace {

constexpr int32_t kclassReqProximity = 3;
constexpr uint8_t kmodeReqPartial = 1;
constexpr int kkindPackProximity = 8;
// A user that must have its packs whatever the distance ranks before anything measured.
constexpr float kscoreAlways = -10.0f;
// A registered user's box ranks behind the characters that stand this much closer.
constexpr float kdUserBias = 5000.0f;

void ScoreMask(float *ascore, int cEntry, uint64_t grf, float score)
{
    for (int i = 0; i < cEntry; ++i) {
        if (((grf >> i) & 1) && score < ascore[i])
            ascore[i] = score;
    }
}

} // namespace

CProximityPacks g_proximitypacks;

CProximityPacks::~CProximityPacks()
{
    // The request stays with the pager, which may already be gone at exit.
    m_mapEntry.Clear();
    m_arypuser.Free();
    m_arygrfPriority.Free();
    m_aryentry.Free();
}

void CProximityPacks::Register(CProximityPackUser *puser)
{
    if (puser->m_iProximityUser >= 0 || puser->m_grfPack == 0)
        return;
    puser->m_iProximityUser = m_arypuser.C();
    m_arypuser.Append(puser);
}

void CProximityPacks::Unregister(CProximityPackUser *puser)
{
    m_arypuser.RemoveIndexed(puser, &CProximityPackUser::m_iProximityUser);
}

void CProximityPacks::SetPriorityUser(CProximityPackUser *puser)
{
    m_puserPriority = puser;
}

void CProximityPacks::ClearPriorityUser(CProximityPackUser *puser)
{
    if (m_puserPriority == puser)
        m_puserPriority = nullptr;
}

void CProximityPacks::AddPacksToMask(uint64_t *pgrf, uint64_t hashPackA, uint64_t hashPackB) const
{
    for (uint64_t hash : {hashPackA, hashPackB}) {
        const int32_t i = EntryIndex(hash);
        if (i >= 0 && i < kcProximityPackMax)
            *pgrf |= uint64_t(1) << i;
    }
}

void CProximityPacks::CreateRequest()
{
    if (m_preq)
        return;
    m_preq = PPackReqNew(&g_packpager, kclassReqProximity, 0.0f);
    if (!m_preq)
        return;
    g_packpager.SetReqState(m_preq, kmodeReqPartial);
    g_packpager.InsertReq(m_preq);
}

void CProximityPacks::RefreshEntries()
{
    const CAry<uint64_t> &aryhash = *g_worldmgr.PProximityPackList();
    const int cList = aryhash.C() < kcProximityPackMax ? aryhash.C() : kcProximityPackMax;
    bool fSame = cList == m_aryentry.C();
    for (int i = 0; fSame && i < cList; ++i)
        fSame = m_aryentry[i].hashPack == aryhash[i];
    if (fSame)
        return;
    m_mapEntry.Clear();
    m_aryentry.Free();
    for (int i = 0; i < cList; ++i) {
        m_aryentry.Append(SProximityPackEntry{aryhash[i], 0});
        m_mapEntry.Set(aryhash[i], i);
    }
    ResolveChunks();
    // The selection and the loaded bits name entries by index, and the indices have moved:
    // the request forgets the old choice and the pack set binds its packs to the new entries.
    if (m_grfSelected) {
        m_grfSelected = 0;
        if (m_preq)
            g_packpager.ResetReqEntries(m_preq);
    }
    g_packset.RebindKind8();
}

void CProximityPacks::ResolveChunks()
{
    for (SProximityPackEntry &entry : m_aryentry)
        entry.chunk = ContentGroupOfFile(entry.hashPack);
}

void CProximityPacks::Update()
{
    const int cEntry = m_aryentry.C();
    float ascore[kcProximityPackMax];
    for (int i = 0; i < cEntry; ++i)
        ascore[i] = FLT_MAX;
    SVec4 posFocus;
    g_worldmgr.GetFocusPos(&posFocus);

    for (const CProximityPackUser *puser : m_arypuser) {
        if (puser->m_fAlways) {
            ScoreMask(ascore, cEntry, puser->m_grfPack, kscoreAlways);
            continue;
        }
        const SVec4 posCentre = {(puser->m_posMin.x + puser->m_posMax.x) * 0.5f,
                                 (puser->m_posMin.y + puser->m_posMax.y) * 0.5f,
                                 (puser->m_posMin.z + puser->m_posMax.z) * 0.5f, 1.0f};
        float d = Length(posFocus - posCentre) - Length(puser->m_posMax - puser->m_posMin) * 0.5f;
        d = d > 0.0f ? d : 0.0f;
        ScoreMask(ascore, cEntry, puser->m_grfPack, (d + kdUserBias) * (d + kdUserBias));
    }
    if (m_puserPriority)
        ScoreMask(ascore, cEntry, m_puserPriority->m_grfPack, kscoreAlways);
    for (uint64_t grf : m_arygrfPriority)
        ScoreMask(ascore, cEntry, grf, kscoreAlways);
    SelectPacks(ascore);
}

void CProximityPacks::SelectPacks(const float *ascore)
{
    // The best seven in score order; an equal score ranks after those already kept.
    int aiBest[kcProximityPackRequested];
    int cBest = 0;
    for (int i = 0; i < m_aryentry.C(); ++i) {
        if (!(ascore[i] < FLT_MAX))
            continue;
        int iAt = cBest;
        while (iAt > 0 && ascore[i] < ascore[aiBest[iAt - 1]])
            --iAt;
        if (iAt >= kcProximityPackRequested)
            continue;
        if (cBest < kcProximityPackRequested)
            ++cBest;
        for (int j = cBest - 1; j > iAt; --j)
            aiBest[j] = aiBest[j - 1];
        aiBest[iAt] = i;
    }
    uint64_t grf = 0;
    for (int j = 0; j < cBest; ++j)
        grf |= uint64_t(1) << aiBest[j];
    if (grf == m_grfSelected)
        return;
    m_grfSelected = grf;
    if (!m_preq)
        return;
    g_packpager.ResetReqEntries(m_preq);
    for (int j = 0; j < cBest; ++j)
        g_packpager.AddReqEntry(m_preq, m_aryentry[aiBest[j]].hashPack, kkindPackProximity);
}

void CProximityPacks::OnPackStateChanged(int32_t iEntry, int32_t stateOld, int32_t stateNew)
{
    if (iEntry < 0 || iEntry >= kcProximityPackMax)
        return;
    const uint64_t grfBit = uint64_t(1) << iEntry;
    if (stateOld == kstatePackSpawned)
        m_grfLoaded &= ~grfBit;
    else if (stateNew == kstatePackSpawned)
        m_grfLoaded |= grfBit;
    else
        return;
    if (m_puserPriority)
        m_puserPriority->OnProximityPacksChanged();
}
