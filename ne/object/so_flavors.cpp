// Flavors of solid objects: picking from families, walking a flavor's choices, and the queries
// of the applied list.

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/object/flavordata.h"
#include "ne/object/so.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/splicelist.h"
#include "ne/world/objectdirectory.h"

#include <algorithm>
#include <vector>

namespace {

// A flavor tree whose choices lead back into itself would never empty the stack; past this many
// definitions the walk gives up rather than hang.
constexpr int kcFlavorWalkMax = 4096;

uint64_t HashAny()
{
    static const uint64_t s_hash = uint64_t(HashName("Any"));
    return s_hash;
}

uint64_t HashRandom()
{
    static const uint64_t s_hash = uint64_t(HashName("Random"));
    return s_hash;
}

uint64_t HashDefault()
{
    static const uint64_t s_hash = uint64_t(HashName("default"));
    return s_hash;
}

const SFlavorData *PFlavorOf(const CObjectDirectory *pdir, uint64_t id)
{
    SLoadable *pload = pdir ? pdir->PFind(id) : nullptr;
    return pload && FClassIdIsA(pload->m_cid, kcidFlavorData) ? static_cast<const SFlavorData *>(pload)
                                                              : nullptr;
}

bool FContains(const uint64_t *aid, int cid, uint64_t id)
{
    return aid && std::find(aid, aid + std::max(cid, 0), id) != aid + std::max(cid, 0);
}

} // namespace

uint64_t CSo::PickFlavorOfFamily(uint64_t hashFamily) const
{
    const CObjectDirectory *pdir = PDefinitionTable();
    if (!pdir || pdir->m_c <= 0)
        return ~0ull;
    std::vector<SLoadable *> apload(size_t(pdir->m_c));
    const int c = pdir->CollectOfClass(kcidFlavorData, pdir->m_c, apload.data());
    std::vector<uint64_t> aid;
    for (int i = 0; i < c; ++i) {
        const auto *pflavor = static_cast<const SFlavorData *>(apload[size_t(i)]);
        if (!pflavor->m_fAbstract && (hashFamily == HashAny() || pflavor->m_hashFamily == hashFamily))
            aid.push_back(pflavor->m_nameid);
    }
    return aid.empty() ? ~0ull : aid[FlavorRandomU32() % aid.size()];
}

void CSo::ApplyFlavors(int cid, const uint64_t *aid, const uint64_t *aidConstraint, int cidConstraint)
{
    if (!m_pFlavors)
        m_pFlavors = new std::vector<const SFlavorData *>;
    if (!m_pFlavors->empty() || cid <= 0 || !aid || (cid == 1 && aid[0] == ~0ull))
        return;
    const CObjectDirectory *pdir = PDefinitionTable();
    const bool fSeeded = FSeededRandomOpen();
    std::vector<uint64_t> aidStack(aid, aid + cid);
    std::vector<const SFlavorData *> apflavorMet;
    int cWalk = 0;
    while (!aidStack.empty()) {
        const uint64_t id = aidStack.back();
        aidStack.pop_back();
        const SFlavorData *pflavor = PFlavorOf(pdir, id);
        if (!pflavor)
            continue;
        if (cid == 1 && pflavor->m_fAbstract && apflavorMet.empty())
            return;
        if (++cWalk > kcFlavorWalkMax) {
            qv::LogChannel("Object", "Flavor choices of %016llx lead back into themselves; the walk stops\n",
                           static_cast<unsigned long long>(id));
            break;
        }
        if (std::find(apflavorMet.begin(), apflavorMet.end(), pflavor) == apflavorMet.end())
            apflavorMet.push_back(pflavor);

        // The slots, each with the option ids that follow those of the slots before it.
        int iOptionFirst = 0;
        for (int32_t islot = 0; islot < pflavor->m_cslot; ++islot) {
            SFlavorSlot &slot = pflavor->m_aslot[islot];
            const int cOption = slot.m_cOption;
            const int iOptionBase = iOptionFirst;
            iOptionFirst += std::max(cOption, 0);
            if (Fraction01(FlavorRandomU32()) > slot.m_probability)
                continue;
            // A slot whose options are missing or run past the shared ids offers nothing.
            if (cOption <= 0 || iOptionBase + cOption > pflavor->m_cidOption)
                continue;
            int mode = slot.m_mode;
            if (fSeeded && (mode == 2 || mode == 3))
                mode -= 2;
            int iOption;
            if (mode == 0 || mode == 1)
                iOption = int(FlavorRandomU32() % uint32_t(cOption));
            else if (mode == 4 || mode == 5)
                iOption = std::clamp(int(GetDifficulty()), 0, cOption - 1);
            else
                iOption = ++slot.m_bCounter % cOption;
            const uint64_t *aidOption = pflavor->m_aidOption + iOptionBase;
            for (int i = 0; i < cOption; ++i) {
                if (FContains(aidConstraint, cidConstraint, aidOption[i])) {
                    iOption = i;
                    break;
                }
            }
            uint64_t idChosen = aidOption[iOption];
            if (mode == 1 || mode == 3 || mode == 5)
                idChosen = PickFlavorOfFamily(idChosen);
            else if (mode > 5)
                idChosen = ~0ull;
            aidStack.push_back(idChosen);
        }

        // The pattern tables: a weighted pattern, each byte naming the group to take an id from.
        for (int32_t itable = 0; itable < pflavor->m_cpattern; ++itable) {
            SFlavorPatternTable &table = pflavor->m_apattern[itable];
            const SFlavorPattern *ppattern = table.m_pick.PFind(Fraction01(FlavorRandomU32()));
            if (!ppattern)
                continue;
            for (int32_t ib = 0; ib < ppattern->m_cb; ++ib) {
                const int igroup = ppattern->m_ab[ib];
                if (igroup >= table.m_cgroup)
                    continue;
                SFlavorOptionGroup &group = table.m_agroup[igroup];
                if (group.m_cid <= 0)
                    continue;
                int32_t i;
                if (fSeeded) {
                    i = int32_t(FlavorRandomU32() % uint32_t(group.m_cid));
                } else {
                    i = int32_t((uint32_t(group.m_counter) + 1) % uint32_t(group.m_cid));
                    group.m_counter = i;
                }
                aidStack.push_back(group.m_aid[i]);
            }
        }
    }
    m_pFlavors->assign(apflavorMet.rbegin(), apflavorMet.rend());
    for (const SFlavorData *pflavor : *m_pFlavors)
        pflavor->Apply(this);
}

int64_t CSo::LastFlavorId() const
{
    return m_pFlavors && !m_pFlavors->empty() ? int64_t(m_pFlavors->back()->m_nameid) : -1;
}

int64_t CSo::LastFlavorFamily() const
{
    return m_pFlavors && !m_pFlavors->empty() ? int64_t(m_pFlavors->back()->m_hashFamily) : -1;
}

void CSo::SetFlavor(uint64_t id)
{
    ApplyFlavorConstrained(id, nullptr, 0);
}

void CSo::ApplyFlavorConstrained(uint64_t id, const uint64_t *aidConstraint, int cidConstraint)
{
    if (id == HashRandom())
        id = PickFlavorOfFamily(HashDefault());
    ApplyFlavors(1, &id, aidConstraint, cidConstraint);
}

void CSo::SetFlavorFamily(uint64_t hashFamily)
{
    const uint64_t id = PickFlavorOfFamily(hashFamily);
    ApplyFlavors(1, &id, nullptr, 0);
}

void CSo::ApplyFlavorByDifficulty(const uint64_t aid[4])
{
    const int32_t difficulty = GetDifficulty();
    SetFlavor(difficulty >= 0 && difficulty < 4 ? aid[difficulty] : ~0ull);
}

void CSo::ApplyFlavorFamilyByDifficulty(const uint64_t ahashFamily[4])
{
    const int32_t difficulty = GetDifficulty();
    if (difficulty >= 0 && difficulty < 4) {
        SetFlavorFamily(ahashFamily[difficulty]);
    } else {
        const uint64_t idNone = ~0ull;
        ApplyFlavors(1, &idNone, nullptr, 0);
    }
}

bool CSo::FHasFlavorAncestor(uint64_t id) const
{
    if (!m_pFlavors)
        return false;
    return std::any_of(m_pFlavors->begin(), m_pFlavors->end(),
                       [id](const SFlavorData *pflavor) { return pflavor->m_nameid == id; });
}

CSpliceList *CSo::PAppliedFlavorList() const
{
    if (!m_pFlavors || m_pFlavors->empty())
        return nullptr;
    std::vector<uint64_t> aid;
    for (const SFlavorData *pflavor : *m_pFlavors)
        aid.push_back(pflavor->m_nameid);
    return PSpliceListNew(int(aid.size()), aid.data(), kVarkOid, CSpliceList::kModeOwned);
}
