#include "ne/reflect/nametable.h"

#include "ne/core/hashname.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/enumtable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kHashNil = ~0ull;
constexpr uint32_t kAkIdNone = 748895195; // the sound-engine id of "none"
constexpr int32_t kvalueIdMax = 2147483647;

constexpr const char *s_apszSoundName[] = {
#define SOUND_NAME(psz) psz,
#include "ne/reflect/data/soundnames.inc"
#undef SOUND_NAME
};

// The enums bound to switch groups of the sound engine: their type, the
// group ids and the group's name hash.
struct SSoundSwitch
{
    int32_t type;
    uint32_t groupId;
    uint64_t groupNameHash;
};

constexpr int32_t ktypeRegionk = 602;
constexpr int32_t ktypeAwrk = 212;
constexpr int32_t ktypeSmtk = 108;
constexpr int32_t ktypeWatervk = 213;
constexpr int32_t ktypeSpkrenvk = 171;
constexpr int32_t ktypeMes = 172;
constexpr int32_t ktypePrefecture = 600;
constexpr int32_t ktypeAmbaudiok = 615;
constexpr int32_t ktypePausek = 179;
constexpr int32_t ktypeRarek = 577;

// The two groups named by the data ("water_reaction", "prefecture") are
// checked against their names by the tests; the others have no name given.
constexpr SSoundSwitch s_asoundswitch[] = {
    {ktypeRegionk, 0x0D0AB6E1, 0x442964C9A3A60694},   {ktypeAwrk, 0x203B7140, 0x0E5795B38847E70B},
    {ktypeSmtk, 0x49597BC2, 0x3C807634D282E81B},      {ktypeSmtk, 0xFA087CF6, 0x43B076F68D2D9D49},
    {ktypeWatervk, 0x4EE5A238, 0x122CCD3D582C2CFB},   {ktypeSpkrenvk, 0x5258C1BB, 0xB1AF3BB649528092},
    {ktypeMes, 0x581E3CEE, 0x70B03EB0EB2EA333},       {ktypePrefecture, 0x622814E8, 0xB536335FF6B9D385},
    {ktypeAmbaudiok, 0x993B950A, 0x10A143B8C06395B9}, {ktypePausek, 0xD2EF2656, 0xB2AE572C604B040F},
    {ktypeRarek, 0xEF05D0CE, 0xB1F3B8562A30271D},
};

// The names of every enum value, the range constants, one class-id constant
// per class and the aliases, sorted by signed hash; a name given twice keeps
// its first entry.
std::vector<SNameHashEntry> VecBuildNameTable()
{
    std::vector<SNameHashEntry> vec;
    auto add = [&vec](uint64_t hash, int32_t value) {
        vec.push_back({static_cast<int64_t>(hash), value, 0});
    };
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumType *ptype = PEnumType(type);
        if (ptype->kind == kEnumFlags) {
            const SEnumFlagName *aflag = PEnumFlags(ptype);
            for (int32_t i = 0; i < ptype->cRow; ++i) {
                if (aflag[i].psz)
                    add(HashFullName("", ptype->pszTag, aflag[i].psz), aflag[i].value);
            }
            continue;
        }
        for (int32_t value = 0; value < ptype->cValue; ++value) {
            if (const char *psz = PszPlainValueName(ptype, value))
                add(HashFullName("", ptype->pszTag, psz), value);
        }
        int32_t valueMax = ptype->kind == kEnumIds ? kvalueIdMax : ptype->cValue;
        add(HashFullName("", ptype->pszTag, "Min"), 0);
        add(HashFullName("", ptype->pszTag, "Max"), valueMax);
    }
    for (int32_t cid = 0; cid < kcClassRecord; ++cid)
        add(HashFullName("", "CID", PszClassNameFromClassId(cid) + 1), cid);
    int32_t cAlias = 0;
    const SNameAlias *aalias = PNameAliases(&cAlias);
    for (int32_t i = 0; i < cAlias; ++i)
        add(static_cast<uint64_t>(HashName(aalias[i].pszFullName)), aalias[i].value);
    std::stable_sort(vec.begin(), vec.end(),
                     [](const SNameHashEntry &a, const SNameHashEntry &b) { return a.hash < b.hash; });
    vec.erase(std::unique(vec.begin(), vec.end(),
                          [](const SNameHashEntry &a, const SNameHashEntry &b) { return a.hash == b.hash; }),
              vec.end());
    return vec;
}

const std::vector<SNameHashEntry> &VecNameTable()
{
    static const std::vector<SNameHashEntry> s_vec = VecBuildNameTable();
    return s_vec;
}

struct SSoundIdEntry
{
    uint64_t hash;
    uint32_t akid;
};

// The value names of the switch-bound enums and the other sound names.
std::vector<SSoundIdEntry> VecBuildSoundTable()
{
    std::vector<SSoundIdEntry> vec;
    auto add = [&vec](const char *psz) {
        vec.push_back({static_cast<uint64_t>(HashName(psz)), SoundIdFromName(psz)});
    };
    for (const SSoundSwitch &sw : s_asoundswitch) {
        const SEnumType *ptype = PEnumType(sw.type);
        for (int32_t value = 0; value < ptype->cValue; ++value) {
            if (const char *psz = PszPlainValueName(ptype, value))
                add(psz);
        }
    }
    for (const char *psz : s_apszSoundName)
        add(psz);
    return vec;
}

struct STraitSkill
{
    int32_t trait;
    const char *pszClass;
};

constexpr STraitSkill s_atraitskill[] = {
#define TRAIT_SKILL(trait, Name) {trait, #Name},
#include "ne/reflect/data/traitskills.inc"
#undef TRAIT_SKILL
};

constexpr int32_t ktypeTrait = 234;

} // namespace

int32_t IFromNameHash(uint64_t hash, bool fZeroWhenMissing)
{
    return IFromNameHashDefault(hash, fZeroWhenMissing ? 1 : 0);
}

int32_t IFromNameHashDefault(uint64_t hash, uint8_t bDefault)
{
    if (hash == kHashNil)
        return -1;
    const std::vector<SNameHashEntry> &vec = VecNameTable();
    const int64_t key = static_cast<int64_t>(hash);
    const SNameHashEntry *p = vec.data();
    uint64_t c = vec.size();
    while (c > 0) {
        uint64_t half = c / 2;
        if (key < p[half].hash) {
            c = half;
        } else if (key > p[half].hash) {
            p += half + 1;
            c -= half + 1;
        } else {
            return p[half].value;
        }
    }
    return int32_t(bDefault) - 1;
}

const SNameHashEntry *PNameHashEntries(int32_t *pcEntry)
{
    const std::vector<SNameHashEntry> &vec = VecNameTable();
    *pcEntry = static_cast<int32_t>(vec.size());
    return vec.data();
}

uint32_t AkIdFromNameHash(uint64_t hash)
{
    if (hash == kHashNil)
        return kAkIdNone;
    static const std::vector<SSoundIdEntry> s_vec = VecBuildSoundTable();
    for (const SSoundIdEntry &entry : s_vec) {
        if (entry.hash == hash)
            return entry.akid;
    }
    return 0;
}

int32_t SmallIndexFromAkId(uint32_t groupId)
{
    for (const SSoundSwitch &sw : s_asoundswitch) {
        if (sw.groupId == groupId)
            return sw.type;
    }
    return -1;
}

const SEnumSoundIds *PEnumSoundIds(int32_t type)
{
    // Built once from the bound enums' value names; constant after.
    static const SEnumIdTable<SEnumSoundIds, uint32_t> s_table = [] {
        std::vector<int32_t> vectype;
        for (const SSoundSwitch &sw : s_asoundswitch) {
            if (std::find(vectype.begin(), vectype.end(), sw.type) == vectype.end())
                vectype.push_back(sw.type);
        }
        SEnumIdTable<SEnumSoundIds, uint32_t> table;
        BuildEnumIdTable(
            vectype, 0u, [](const char *, const char *pszName) { return SoundIdFromName(pszName); }, &table);
        return table;
    }();
    return type >= 0 && type < kcEnumType ? &s_table.arec[type] : nullptr;
}

uint32_t EnumTableEntry(int32_t type, int32_t value)
{
    const SEnumSoundIds *psoundids = PEnumSoundIds(type);
    if (!psoundids || value < 0 || value >= psoundids->c)
        return 0;
    return psoundids->aid[value];
}

uint32_t PickHashTableEntry(uint64_t groupNameHash, int32_t value)
{
    for (const SSoundSwitch &sw : s_asoundswitch) {
        if (sw.groupNameHash == groupNameHash)
            return EnumTableEntry(sw.type, value);
    }
    return 0;
}

int32_t ClassIdFromTrait(int32_t trait)
{
    // One class id per trait value, resolved from the class names once.
    static const std::vector<int32_t> s_veccid = [] {
        std::vector<int32_t> vec(size_t(PEnumType(ktypeTrait)->cValue), -1);
        for (const STraitSkill &ts : s_atraitskill) {
            if (ts.trait >= 0 && size_t(ts.trait) < vec.size())
                vec[size_t(ts.trait)] = ClassIdFromName(ts.pszClass);
        }
        return vec;
    }();
    return trait >= 0 && size_t(trait) < s_veccid.size() ? s_veccid[size_t(trait)] : -1;
}
