#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/world/rostermodvalues.h"

#include <cstdint>

class CRoster;
class CSpliceList;
class CVolume;

constexpr int32_t kcidRosterMod = 674;

// One party's values attached to one roster with a priority. Counted: the roster's own and
// component modifiers, a context's pairs and script holders keep it; while attached it sits in
// exactly one roster's sorted list. Main thread.
class CRosterMod final : public CBasic
{
public:
    // Copies the values and attaches to the roster (may be null).
    CRosterMod(CRoster *proster, const SRosterModValues &values);
    // Leaves its roster first.
    ~CRosterMod() override;
    QM_CLASS_IDENTITY(kcidRosterMod)

    // Nothing when unchanged: leaves the previous roster (which re-merges), then joins the new
    // one in priority order (which re-merges).
    void SetOwner(CRoster *proster);
    // The owning roster re-merges: after the values changed.
    void RefreshOwner();
    CRoster *POwner() const { return m_proster; }
    // A script store of an integer value field: the roster re-merges at once.
    void StoreModInt(int32_t rmv, int32_t value);
    // The script accessors of one integer value field.
    template <int32_t Rmv> int32_t ModInt() const { return m_values.IntField(Rmv); }
    template <int32_t Rmv> void SetModInt(int32_t value) { StoreModInt(Rmv, value); }

    SRosterModValues m_values;

private:
    CRoster *m_proster = nullptr; // weak
};

// A new modifier holding one reference for the caller.
CRosterMod *PRosterModNew(CRoster *proster, const SRosterModValues &values);
// Drops one reference; the last deletes the modifier.
void ReleaseRosterMod(CRosterMod **ppmod);

// A modifier of the given priority attached to the roster, one reference in *ppmodOut; each
// given field is set in turn with a re-merge after each. The melee bounds shape and the override
// faction stay unset.
void CreateRosterMod(CRoster *proster, CRosterMod **ppmodOut, int32_t grfEnabled, int32_t grfDisabled,
                     int32_t traitExtra, int32_t combatantk, const CSpliceList *plistEnemy, CVolume *pvolume,
                     int32_t relation, int32_t buddyLevel, CRoster *prosterMount,
                     const CSpliceList *plistTags, int32_t pri);
