#include "ne/object/killvolume.h"

#include "ne/damage/damageinfo.h"
#include "ne/object/lolist.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/worldmgr.h"

QM_DEFINE_OBJECT_FACTORY(CKillVolume)

namespace {

constexpr int32_t kcidHero = 15;
constexpr int32_t kcidBreakable = 34;
constexpr uint64_t khashTagKillVolume = 0x67FAE660D8CDBCE4ull;

struct SClassRange
{
    int32_t cidFirst;
    int32_t cidLast;
};

// Breakables, fragments, projectiles, characters.
constexpr SClassRange s_arange[CKillVolume::s_cRange] = {{34, 34}, {35, 36}, {29, 33}, {14, 17}};

bool FFragment(int32_t cid)
{
    return cid == 35 || cid == 36;
}

} // namespace

CKillVolume::~CKillVolume()
{
    DropObjectRef(&m_pResume);
}

void CKillVolume::OnAdd()
{
    CVolume::OnAdd();
    m_updater.Register();
}

void CKillVolume::OnRemove()
{
    m_updater.ReleaseSlot();
    CVolume::OnRemove();
}

void CKillVolume::Update()
{
    // Candidates are held weakly: killing one may take others with it.
    CBasic *apCandidate[s_cCandidateMax] = {};
    int cCandidate = 0;
    CLo *ploResume = static_cast<CLo *>(m_pResume);
    DropObjectRef(&m_pResume);
    if (m_cidNext < s_arange[m_iRange].cidFirst || m_cidNext > s_arange[m_iRange].cidLast) {
        m_cidNext = s_arange[m_iRange].cidFirst;
        ploResume = nullptr;
    }
    bool fFull = false;
    for (int cRange = 0; cRange < s_cRange && !fFull; ++cRange) {
        for (; m_cidNext <= s_arange[m_iRange].cidLast; ++m_cidNext) {
            SLoList *plist = g_worldmgr.PObjectListOfType(m_cidNext);
            CLo *plo = ploResume ? ploResume : plist->m_ploFirst;
            ploResume = nullptr;
            for (; plo; plo = LoTypeList::PNext(plo)) {
                if (cCandidate == s_cCandidateMax) {
                    TakeObjectRef(&m_pResume, plo);
                    fFull = true;
                    break;
                }
                if (plo->FAdded() && plo->FIsLocallyOwned())
                    TakeObjectRef(&apCandidate[cCandidate++], plo);
            }
            if (fFull)
                break;
        }
        if (!fFull) {
            m_iRange = (m_iRange + 1) % s_cRange;
            m_cidNext = s_arange[m_iRange].cidFirst;
        }
    }
    for (int i = 0; i < cCandidate; ++i) {
        auto *pso = static_cast<CSo *>(apCandidate[i]);
        if (pso && FContainsPoint(pso->GetPosWorld()) && !(pso->m_soFlags & kfSoIgnoreKillVolumes))
            PKillObject(pso, this);
        DropObjectRef(&apCandidate[i]);
    }
}

void PKillObject(CLo *ploVictim, CVolume *pvolume)
{
    if (!ploVictim)
        return;
    // No cinematic protects the hero yet: a hero is never spared here.
    const int32_t cid = ploVictim->ClassId();
    if (FFragment(cid)) {
        CLo::Destroy(ploVictim);
        return;
    }
    // Projectiles stop themselves once they are built; a breakable breaks.
    if (cid == kcidBreakable)
        static_cast<CSo *>(ploVictim)->TriggerBreakEventSecondary(~0ull, nullptr, 0, 0);
    SDamageInfo info;
    info.Init();
    info.TargetSet(ploVictim, nullptr);
    info.TagsSet({khashTagKillVolume});
    if (pvolume)
        info.SourceSet(pvolume, nullptr, ~0ull);
    info.Submit(true);
    if (cid != kcidHero)
        ploVictim->RequestRemove();
}
