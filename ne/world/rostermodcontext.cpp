#include "ne/world/rostermodcontext.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"
#include "ne/world/roster.h"
#include "ne/world/rostermod.h"

#include <vector>

extern const uint32_t g_cbCRosterModContext = sizeof(CRosterModContext);

void *PvCreateCRosterModContext(void *pvArena)
{
    return PvCreateBasic<CRosterModContext>(pvArena);
}

void DestroyCRosterModContext(void *pv)
{
    DeleteVirtualObject(pv);
}

namespace {

void SetWeakRoster(CRoster **pproster, CRoster *proster)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(pproster), proster);
}

} // namespace

CRosterModContext::~CRosterModContext()
{
    for (SPair &pair : m_arypair)
        ReleasePair(&pair);
    m_arypair.Free();
}

void CRosterModContext::ReleasePair(SPair *ppair)
{
    ReleaseRosterMod(&ppair->m_pmod);
    SetWeakRoster(&ppair->m_proster, nullptr);
}

void CRosterModContext::SetRosters(const CSpliceList *plist)
{
    std::vector<CRoster *> aproster;
    if (plist && plist->kind == kVarkObject) {
        for (int i = 0; i < plist->count; ++i)
            aproster.push_back(PRosterOf(*static_cast<CBasic **>(plist->PvAt(i))));
    }
    SetRosterArray(aproster.data(), int(aproster.size()));
}

void CRosterModContext::SetRosterArray(CRoster *const *aproster, int c)
{
    for (int i = c; i < m_arypair.C(); ++i)
        ReleasePair(&m_arypair[i]);
    if (m_arypair.C() > c)
        m_arypair.m_c = c;
    // The pairs hold registered references, so the buffer must not move once they do: it is
    // sized before any pair is filled.
    if (m_arypair.C() < c) {
        const int cOld = m_arypair.C();
        std::vector<SPair> apairKeep(m_arypair.begin(), m_arypair.end());
        for (SPair &pair : m_arypair) {
            SetWeakRoster(&pair.m_proster, nullptr);
        }
        m_arypair.SetCapacity(c);
        while (m_arypair.C() < c)
            m_arypair.Append(SPair{nullptr, nullptr});
        for (int i = 0; i < cOld; ++i)
            SetWeakRoster(&m_arypair[i].m_proster, apairKeep[size_t(i)].m_proster);
    }
    for (int i = 0; i < c; ++i) {
        SPair &pair = m_arypair[i];
        if (pair.m_proster != aproster[i])
            ReleaseRosterMod(&pair.m_pmod);
        SetWeakRoster(&pair.m_proster, aproster[i]);
    }
    Apply();
}

void CRosterModContext::Apply()
{
    for (SPair &pair : m_arypair) {
        if (!FAdded()) {
            ReleaseRosterMod(&pair.m_pmod);
            continue;
        }
        if (pair.m_pmod) {
            pair.m_pmod->SetOwner(pair.m_proster);
            pair.m_pmod->m_values.CopyFrom(m_values);
            pair.m_pmod->RefreshOwner();
        } else {
            pair.m_pmod = PRosterModNew(pair.m_proster, m_values);
        }
    }
}

void CRosterModContext::StoreModInt(int32_t rmv, int32_t value)
{
    if (int32_t *pn = m_values.PIntField(rmv)) {
        *pn = value;
        Apply();
    }
}
