#include "ne/converse/proximitypacks.h"
#include "ne/environ/environpacks.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/object/objectgroup.h"

// Index binding: packs of some kinds carry the index their owner's table gives their name.

namespace {

enum : uint32_t
{
    ktableNone = 0,
    ktableGroups = 1,
    ktableEnviron = 2,
    ktableModels = 3,
    ktableProximity = 4,
};

constexpr uint64_t kHashNone = ~0ull;

uint32_t TableOfKind(int kind)
{
    switch (kind) {
    case 8:
        return ktableProximity;
    case 12:
        return ktableGroups;
    case 24:
    case 25:
        return ktableEnviron;
    case 26:
    case 27:
    case 28:
        return ktableModels;
    default:
        return ktableNone;
    }
}

uint32_t Word(uint32_t table, int32_t index)
{
    return index >= 0 && index <= 0xffff ? uint32_t(index) | (table << 16) : 0;
}

// Gives every pack of the table's kinds its word again; with fMask, packs spawned now set
// their bit in the table's mask.
template <typename FMask> void Rebind(CPackSet *pset, uint32_t table, bool fUnbind, FMask setMask)
{
    for (CPack *ppack : pset->m_apack) {
        if (TableOfKind(ppack->m_kind) != table)
            continue;
        ppack->m_wBinding = fUnbind ? 0 : PackBindingWord(ppack->m_kind, ppack->m_hashName);
        if (ppack->m_wBinding && ppack->m_statePublic == kstatePackSpawned)
            setMask(int32_t(ppack->m_wBinding & 0xffff));
    }
}

} // namespace

uint32_t PackBindingWord(int kind, uint64_t hashName)
{
    switch (TableOfKind(kind)) {
    case ktableProximity:
        return Word(ktableProximity, g_proximitypacks.EntryIndex(hashName));
    case ktableGroups:
        return Word(ktableGroups, ObjectGroup::IndexOfGroupPack(hashName));
    case ktableEnviron:
        return Word(ktableEnviron, EnvironPackIndex(hashName));
    case ktableModels:
        return hashName == kHashNone ? 0 : Word(ktableModels, ObjectGroup::IndexOfModelPack(hashName));
    default:
        return 0;
    }
}

void PackBindingStateChanged(const CPack *ppack, int32_t stateOld, int32_t stateNew)
{
    const uint32_t table = ppack->m_wBinding >> 16;
    const int32_t index = int32_t(ppack->m_wBinding & 0xffff);
    if (table == ktableProximity)
        g_proximitypacks.OnPackStateChanged(index, stateOld, stateNew);
    else if (table == ktableGroups)
        ObjectGroup::SetBit(index, stateOld, stateNew);
}

void CPackSet::RebindKind8()
{
    g_proximitypacks.ClearLoadedMask();
    Rebind(this, ktableProximity, false,
           [](int32_t index) { g_proximitypacks.OnPackStateChanged(index, 0, kstatePackSpawned); });
}

void CPackSet::RebindKind12()
{
    ObjectGroup::ClearBits();
    Rebind(this, ktableGroups, false,
           [](int32_t index) { ObjectGroup::SetBit(index, 0, kstatePackSpawned); });
}

void CPackSet::RebindKinds26To28()
{
    Rebind(this, ktableModels, false, [](int32_t) {});
}

void CPackSet::RebindKinds24To25()
{
    Rebind(this, ktableEnviron, false, [](int32_t) {});
}

void CPackSet::UnbindKinds26To28()
{
    Rebind(this, ktableModels, true, [](int32_t) {});
}

void CPackSet::UnbindKinds24To25()
{
    Rebind(this, ktableEnviron, true, [](int32_t) {});
}
