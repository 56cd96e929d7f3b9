#pragma once

#include "ne/core/ary.h"
#include "ne/object/lo.h"
#include "ne/world/rostermodvalues.h"

#include <cstdint>

class CRosterMod;
class CSpliceList;

constexpr int32_t kcidRosterModContext = 437;

// A world object that keeps one modifier with its values on each listed roster while it is
// added to the world. Main thread.
class CRosterModContext final : public CLo
{
public:
    struct SPair
    {
        CRoster *m_proster; // weak
        CRosterMod *m_pmod; // counted
    };

    CRosterModContext() = default;
    ~CRosterModContext() override;
    QM_CLASS_IDENTITY(kcidRosterModContext)

    void OnAdd() override { Apply(); }
    void OnRemove() override { Apply(); }

    // "rosters": one pair per roster of the list, in order.
    void SetRosters(const CSpliceList *plist);
    // The same from rosters given directly.
    void SetRosterArray(CRoster *const *aproster, int c);
    // While added, each pair's roster carries a modifier with a copy of the values; otherwise
    // every modifier is released.
    void Apply();
    // A script store of an integer value field, then Apply.
    void StoreModInt(int32_t rmv, int32_t value);
    // The script accessors of one integer value field.
    template <int32_t Rmv> int32_t ModInt() const { return m_values.IntField(Rmv); }
    template <int32_t Rmv> void SetModInt(int32_t value) { StoreModInt(Rmv, value); }

    int CPair() const { return m_arypair.C(); }
    const SPair &Pair(int i) const { return m_arypair[i]; }

    SRosterModValues m_values{kpriRosterModScript};

private:
    void ReleasePair(SPair *ppair);

    CAry<SPair> m_arypair{MEMK_Ary};
};
