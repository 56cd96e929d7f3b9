#pragma once

#include "ne/object/lo.h"
#include "ne/object/lodata.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CRoster;
class CRosterRole;
struct SRosterRoleRecord;

constexpr int32_t kcidCastList = 427;
constexpr int32_t kcidCastListData = 1137;

// The fixed role names: the hero and the hero's horses, resolved from the live world.
constexpr uint64_t khashCastHero = 0x000000000672e5ceull;
constexpr uint64_t khashCastHeroAlias = 0x3d62de5ac49fca6bull;
constexpr uint64_t khashCastHorseFirst = 0x0fd9e0e4226dd665ull;
constexpr uint64_t khashCastHorseFirstArrows = 0x05dd741b6c6cb7a6ull;
constexpr uint64_t khashCastHorseDefault = 0xa0f260a7865dae4aull;
constexpr uint64_t khashCastHorseArrows = 0x40f5b9f590e67527ull;
constexpr uint64_t khashCastHorseClaimed = 0xa0f25fc16176cc2cull;

// A pointer and count pair of the definition; empty until set, so a definition that fills only
// some of its arrays never has the others read as garbage.
template <class T> struct SCastArray
{
    const T *p = nullptr;
    int32_t c = 0;
    int32_t nPad = 0;
};

// One member entry of the definition (112 bytes; only these fields are read).
struct SCastMemberEntry
{
    uint64_t idName;
    uint64_t idText;
    uint8_t abSkip1[32];
    uint64_t keySharedSlot; // -1: none
    uint8_t abSkip2[32];
    int32_t iLink;    // group link of the member's template
    int32_t iLinkAlt; // group link of the alternate template; -1 none
    uint8_t abSkip3[16];
};
static_assert(sizeof(SCastMemberEntry) == 112);
static_assert(offsetof(SCastMemberEntry, keySharedSlot) == 48);
static_assert(offsetof(SCastMemberEntry, iLink) == 88);

struct SCastNameGroup
{
    uint64_t idGroup;
    SCastArray<uint64_t> arymember;
};
static_assert(sizeof(SCastNameGroup) == 24);

struct SCastTextId
{
    uint64_t idName;
    uint64_t idText;
};

struct SCastRemap
{
    uint64_t idFrom;
    uint64_t idTo;
    uint32_t grfRequired;
    uint32_t nPad;
};
static_assert(sizeof(SCastRemap) == 24);

// The cast list's definition: its four arrays follow the object definition's fields.
struct SCastListData : SLoData
{
    SCastArray<SCastMemberEntry> arymember;
    SCastArray<SCastNameGroup> arygroup;
    SCastArray<SCastTextId> arytext;
    SCastArray<SCastRemap> aryremap;
};

// Variant flags of a cast list.
constexpr uint32_t kgrfCastMilestone = 0x1;
constexpr uint32_t kgrfCastExpansion = 0x2;
constexpr uint32_t kgrfCastNewGamePlus = 0x4;

// The active cast list of a mission: role names bound to characters and their templates, the
// fixed names of the hero and the hero's horses, name groups, text ids and variant remaps. One
// list is active at a time. Main thread.
class CCastList final : public CLo
{
public:
    struct SMemberRecord
    {
        const SCastMemberEntry *pentry;
        CLo *ploTemplate;    // weak
        CLo *ploTemplateAlt; // weak; null when none
        int32_t islot;       // -1 without a shared-slot key
    };

    CCastList() = default;
    ~CCastList() override;
    QM_CLASS_IDENTITY(kcidCastList)

    // Builds the tables and makes the list the active one.
    void RefreshWorldState() override;
    void Despawn() override;

    static bool FIsFixedName(uint64_t idName);
    bool FHasMember(uint64_t idName) const;
    bool FIsMemberLoaded(uint64_t idName) const;
    // Null for -1 and fixed names; the first remap whose flags are all set applies.
    const SMemberRecord *PFindRecord(uint64_t idName) const;
    const SCastMemberEntry *PFindEntryByHash(uint64_t idName) const;
    CLo *PMemberTemplate(uint64_t idName, int which) const;
    const SCastArray<uint64_t> *PNameGroup(uint64_t idGroup) const;
    uint64_t GetMemberTextId(uint64_t idName) const;
    // The hero for the hero's names; horses by their roster slot ids.
    CLo *PFixedMember(uint64_t idName) const;
    // A fixed member, else the object in the record's shared slot.
    CLo *PFindMember(uint64_t idName) const;
    // A new counted role for a name the list can fill, or null.
    CRosterRole *PNewRoleForName(CRoster *proster, const SRosterRoleRecord *prec, int irec) const;
    // A counted role for a character spawned from one of the members' templates (outside a
    // shared slot): the role remembers, once, whether the alternate template made it. Null for
    // a character of no group or of no member's template.
    CRosterRole *PRoleForStep(CLo *ploStep) const;
    // A counted role for the member: the role its shared slot's character plays, else a new one
    // that carries the member's name.
    CRosterRole *PRoleForRecord(const SMemberRecord *prec) const;
    // The member's character spawned from its template and kept out of the world; null without
    // a record, a template or a character.
    CLo *PSpawnMemberHidden(uint64_t idName);
    // The member's character for the role: a fixed member, the shared slot's, the role's own, or
    // one spawned from the member's template (added to the world with addMode 1, kept out with
    // 0). The character takes the role as its roster entry.
    CLo *PSpawnMemberForRole(CRosterRole *prole, int pass, int addMode);
    // The same for a name, through a role made for the call; fixed names other than the hero's
    // horses spawn nothing.
    CLo *PSpawnMember(uint64_t idName, int pass, int addMode);
    // The horse the step rides with: its linked roster's, its mount manager's, else a spawned one.
    CLo *PEnsureHorseForStep(CLo *ploStep, int pass);

    // Fields, in order.
    std::vector<SMemberRecord *> m_aprec; // owned
    std::unordered_map<uint64_t, int> m_mpidirec;
    std::unordered_map<uint64_t, const SCastArray<uint64_t> *> m_mpidgroup;
    struct SSlot
    {
        uint64_t key;
        CLo *plo; // weak
    };
    std::vector<SSlot> m_aslot;
    uint32_t m_grfVariant = 0;

private:
    // The fixed names: the hero, and the hero's horses found or spawned by the player's coat.
    CLo *PSpawnFixedMember(CRosterRole *prole, int pass, int addMode);
    const SCastListData *PData() const { return static_cast<const SCastListData *>(m_pdata); }
    void FreeRecords();
};

// The active cast list; null when none is.
extern CCastList *g_pActiveCastList;
// The world's current-world name hash of the expansion world.
bool FIsExpansionWorld();
// Releases the object at once, or when fDeferred allows, lets its spawn group go once it is far
// from the view.
void ReleaseObjectOrDeferUnspawn(CLo *plo, bool fDeferred, int iDistance);
