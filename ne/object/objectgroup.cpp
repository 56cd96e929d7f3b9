#include "ne/object/objectgroup.h"

#include "ne/core/bitset.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"

#include <unordered_map>
#include <vector>

namespace {

constexpr int32_t kstateSpawned = 6;

std::unordered_map<uint64_t, int32_t> s_mpGroupPack; // main thread
std::unordered_map<uint64_t, int32_t> s_mpModelPack;
CBitSet s_agrfGroup; // bit index: the group's pack is spawned

int32_t IndexIn(const std::unordered_map<uint64_t, int32_t> &mp, uint64_t hash)
{
    const auto it = mp.find(hash);
    return it == mp.end() ? -1 : it->second;
}

} // namespace

void ObjectGroup::BindRecord()
{
    // No object group exists before a world is loaded; nothing to bind.
}

void ObjectGroup::UpdateTimeOfDaySchedules(float tPrev, float tNow)
{
    (void)tPrev;
    (void)tNow;
}

int32_t ObjectGroup::IndexOfGroupPack(uint64_t hashPack)
{
    return IndexIn(s_mpGroupPack, hashPack);
}

int32_t ObjectGroup::IndexOfModelPack(uint64_t hashPack)
{
    return IndexIn(s_mpModelPack, hashPack);
}

void ObjectGroup::SetGroupPackIndex(uint64_t hashPack, int32_t index)
{
    s_mpGroupPack[hashPack] = index;
}

void ObjectGroup::SetModelPackIndex(uint64_t hashPack, int32_t index)
{
    s_mpModelPack[hashPack] = index;
}

void ObjectGroup::ClearPackTables()
{
    s_mpGroupPack.clear();
    s_mpModelPack.clear();
}

void ObjectGroup::SetBit(int32_t index, int32_t stateOld, int32_t stateNew)
{
    (void)stateOld;
    if (index < 0 || index > 0xffff)
        return;
    if (index >= s_agrfGroup.CBit())
        s_agrfGroup.Resize(index + 1);
    if (stateNew == kstateSpawned)
        s_agrfGroup.SetBit(index);
    else
        s_agrfGroup.ClearBit(index);
}

bool ObjectGroup::FBit(int32_t index)
{
    return index >= 0 && index < s_agrfGroup.CBit() && s_agrfGroup.FIsSet(index);
}

void ObjectGroup::ClearBits()
{
    s_agrfGroup.ClearRange(0, s_agrfGroup.CBit());
}

namespace {

constexpr int32_t kclassReqHeroSite = 4;
constexpr int kkindPackObjectGroup = 12;

CPackReq *s_preqHeroSite = nullptr; // counted

} // namespace

void ObjectGroup::Update()
{
    if (s_preqHeroSite)
        return;
    s_preqHeroSite = PPackReqNew(&g_packpager, kclassReqHeroSite, 0.0f);
    if (s_preqHeroSite)
        g_packpager.InsertReq(s_preqHeroSite);
}

void ObjectGroup::Refresh(uint64_t hashSitePack)
{
    Update();
    if (!s_preqHeroSite)
        return;
    g_packpager.ClearReqEntries(s_preqHeroSite);
    g_packpager.AddReqEntry(s_preqHeroSite, hashSitePack, kkindPackObjectGroup);
}

void ObjectGroup::Release()
{
    if (s_preqHeroSite)
        g_packpager.ClearReqEntries(s_preqHeroSite);
}

CPackReq *ObjectGroup::PHeroSiteReq()
{
    return s_preqHeroSite;
}

void ObjectGroup::FreeHeroSiteReq()
{
    if (!s_preqHeroSite)
        return;
    // The request leaves the pager as its last reference goes.
    CBasic *pbasicReq = s_preqHeroSite;
    s_preqHeroSite = nullptr;
    DropObjectRef(&pbasicReq);
}
