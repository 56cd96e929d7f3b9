#include "ne/reflect/loadhooks.h"

#include "ne/aicombat/awarenessstate.h"
#include "ne/anim/animswitchdata.h"
#include "ne/btree/stunanimationmapdata.h"
#include "ne/character/stepdata.h"
#include "ne/gadget/gadgetdata.h"
#include "ne/btree/behaviornodedata.h"
#include "ne/converse/barkdata.h"
#include "ne/converse/barkerdata.h"
#include "ne/converse/conversationdata.h"
#include "ne/converse/rewardtables.h"
#include "ne/converse/segmentdata.h"
#include "ne/coop/archetypedata.h"
#include "ne/environ/grassparametersdata.h"
#include "ne/environ/particleemitterdata.h"
#include "ne/environ/particlefragmentset.h"
#include "ne/environ/particlemeshdata.h"
#include "ne/environ/particlesystemdata.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/worldenvironment.h"
#include "ne/file/ramfilesys.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/flavordata.h"
#include "ne/object/lodata.h"
#include "ne/object/sodata.h"
#include "ne/online/activityset.h"
#include "ne/profile/gearmgr.h"
#include "ne/reflect/loadable.h"
#include "ne/render/bitmap.h"
#include "ne/render/csfile.h"
#include "ne/render/fxfile.h"
#include "ne/scene/ambientlight.h"
#include "ne/scene/ambientprobes.h"
#include "ne/render/shader.h"
#include "ne/scene/iblprobedata.h"
#include "ne/scene/light.h"
#include "ne/sound/soundbank.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/voicelinedb.h"
#include "ne/ui/fontdata.h"
#include "ne/ui/mapiconsetdata.h"
#include "ne/ui/tbdbdata.h"
#include "ne/ui/worldmap3ddata.h"
#include "ne/world/proxyfiledata.h"
#include "ne/world/ruledata.h"

namespace {

enum class Chain
{
    None,   // the parent's hook is not run
    Before, // the parent's hook first
    After,  // the parent's hook last
};

void ActivateTbdb(SLoadable *pload)
{
    STbdbData::OnLoad(static_cast<STbdbData *>(pload));
}

void DeactivateTbdb(SLoadable *pload)
{
    STbdbData::OnUnload(static_cast<STbdbData *>(pload));
}

void ActivateRamFile(SLoadable *pload)
{
    g_ramfilesys.Register(static_cast<SRamFileData *>(pload));
}

void DeactivateRamFile(SLoadable *pload)
{
    g_ramfilesys.Unregister(static_cast<SRamFileData *>(pload));
}

// The task-graph data object is the graph image itself (its loadable header fills the bytes
// the manager does not read): activating it binds the graph, deactivating it drops it.
void ActivateTaskGraph(SLoadable *pload)
{
    g_taskgraphmgr.OnGraphLinked(reinterpret_cast<const STaskGraphImage *>(pload));
}

void DeactivateTaskGraph(SLoadable *)
{
    g_taskgraphmgr.ResetTaskGraph();
}

struct SHookBody
{
    int32_t cid;
    int slot;
    PfnLoadHook pfn;
};

// The own work of the hooks whose owners are built. A hook whose owner is not
// built yet keeps its place in the table and its chaining to the parent, so
// the pack's calls and their order already hold.
constexpr SHookBody s_ahookbody[] = {
    {kcidBitmap, kslotActivate, OnBitmapLinked},
    {kcidBitmap, kslotDeactivate, OnBitmapUnlinked},
    {kcidFontData, kslotActivate, SFontData::OnLoad},
    {kcidFontData, kslotDeactivate, SFontData::OnUnload},
    {kcidVldbData, kslotActivate, SVldbData::Activate},
    {kcidVldbData, kslotDeactivate, SVldbData::Deactivate},
    {702, kslotActivate, ActivateTbdb},
    {702, kslotDeactivate, DeactivateTbdb},
    {703, kslotActivate, ActivateRamFile},
    {703, kslotDeactivate, DeactivateRamFile},
    {kcidTerrainNodeLoaded, kslotActivate, STerrainNodeLoaded::OnLoaded},
    {kcidTerrainNodeLoaded, kslotDeactivate, STerrainNodeLoaded::OnUnload},
    {kcidFxFile, kslotPostLoad, SFxFile::OnFxFileLinked},
    {kcidFxFile, kslotDeactivate, SFxFile::OnFxFileUnlinked},
    {kcidCsFile, kslotActivate, SCsFile::OnCsFileLinked},
    {kcidCsFile, kslotDeactivate, SCsFile::OnCsFileUnlinked},
    {kcidShader, kslotPostLoad, SShader::OnShaderLinked},
    {kcidShader, kslotDeactivate, SShader::OnShaderUnlinked},
    {kcidAmbientLightProbes, kslotActivate, OnAmbientLightProbesLoaded},
    {kcidAmbientLightProbes, kslotDeactivate, OnAmbientLightProbesUnloaded},
    {kcidSkyVisibilityProbes, kslotActivate, OnSkyVisibilityProbesLoaded},
    {kcidSkyVisibilityProbes, kslotDeactivate, OnSkyVisibilityProbesUnloaded},
    {712, kslotUnlink, SLoData::UnlinkDefinition},
    {712, kslotDeactivate, SLoData::ResetDefinitionSlot},
    {kcidSoData, kslotPostLoad, SSoData::PostLoad},
    {kcidSoData, kslotActivate, SSoData::Activate},
    {kcidSoData, kslotDeactivate, SSoData::Deactivate},
    {kcidWorldMap3dData, kslotPostLoad, SWorldMap3dData::PostLoad},
    {kcidLightData, kslotActivate, SLightData::Activate},
    {kcidMapIconSetData, kslotPostLoad, SMapIconSetData::PostLoad},
    {kcidMapIconSetData, kslotActivate, SMapIconSetData::Activate},
    {kcidParticleMeshData, kslotPostLoad, SParticleMeshData::PostLoad},
    {kcidStepData, kslotDeactivate, SStepData::Deactivate},
    {kcidStepSwapData, kslotActivate, SStepSwapData::Activate},
    {kcidStepSwapData, kslotDeactivate, SStepSwapData::Deactivate},
    {kcidGadgetData, kslotActivate, SGadgetData::Activate},
    {kcidGadgetData, kslotDeactivate, SGadgetData::Deactivate},
    {kcidAnimSwitchData, kslotActivate, SAnimSwitchData::OnLoaded},
    {kcidStunAnimationMapData, kslotActivate, SStunAnimationMapData::ResolveClassIds},
    {kcidFlavorData, kslotActivate, SFlavorData::Reroll},
    {kcidLootTableData, kslotActivate, SLootTableData::Activate},
    {kcidLootTableData, kslotDeactivate, SLootTableData::Deactivate},
    {kcidExperienceTableData, kslotActivate, SExperienceTableData::Activate},
    {kcidExperienceTableData, kslotDeactivate, SExperienceTableData::Deactivate},
    {kcidAwarenessStateData, kslotActivate, SAwarenessStateData::Activate},
    {kcidAwarenessStateData, kslotDeactivate, SAwarenessStateData::Deactivate},
    {1064, kslotPostLoad, SWorldData::PostLoad},
    {kcidConversationData, kslotActivate, SConversationData::Activate},
    {kcidConversationData, kslotDeactivate, SConversationData::Deactivate},
    {kcidRuleData, kslotActivate, SRuleData::Activate},
    {kcidSegmentData, kslotActivate, SSegmentData::Activate},
    {kcidBarkData, kslotActivate, SBarkData::Activate},
    {kcidBarkerData, kslotActivate, SBarkerData::Activate},
    {kcidParticleSystemNewData, kslotUnlink, SParticleSystemNewData::OnParticleDefinitionUnlinked},
    {kcidBehaviorNodeData, kslotActivate, SBehaviorNodeData::Activate},
    {kcidIblProbeData, kslotPostLoad, SIblProbeData::RequestCube},
    {kcidTerrainData, kslotActivate, STerrainData::OnLoaded},
    {kcidTerrainData, kslotDeactivate, STerrainData::OnUnload},
    {kcidParticleEmitterNewData, kslotPostLoad, SParticleEmitterNewData::RequestTextures},
    {kcidParticleEmitterNewData, kslotActivate, SParticleEmitterNewData::Link},
    {kcidParticleEmitterNewData, kslotDeactivate, SParticleEmitterNewData::Unlink},
    {kcidParticleFragmentSetData, kslotActivate, SParticleFragmentSetData::Link},
    {kcidParticleFragmentSetData, kslotDeactivate, SParticleFragmentSetData::Unlink},
    {kcidGrassParametersData, kslotActivate, SGrassParametersData::Activate},
    {kcidGrassParametersData, kslotDeactivate, SGrassParametersData::Deactivate},
    {kcidTaskGraphData, kslotActivate, ActivateTaskGraph},
    {kcidTaskGraphData, kslotDeactivate, DeactivateTaskGraph},
    {kcidProxyFileData, kslotPostLoad, SProxyFileData::OnLoad},
    {kcidProxyFileData, kslotDeactivate, SProxyFileData::OnUnload},
    {kcidSagewindArchetypeData, kslotActivate, SSagewindArchetypeData::Activate},
    {kcidSagewindArchetypeData, kslotDeactivate, SSagewindArchetypeData::Deactivate},
    {kcidGearData, kslotActivate, SGearData::Activate},
    {kcidGearData, kslotDeactivate, SGearData::Deactivate},
    {kcidSoundBankData, kslotActivate, SSoundBankData::SoundBankLoaded},
    {kcidSoundBankData, kslotDeactivate, SSoundBankData::SoundBankUnloading},
    {kcidSoundInfoData, kslotActivate, SSoundInfoData::Activate},
    {kcidSoundInfoData, kslotDeactivate, SSoundInfoData::Deactivate},
    {kcidWqActivitySetData, kslotActivate, CActivitySet::Init},
    {kcidWqActivitySetData, kslotDeactivate, CActivitySet::Unload},
};

void RunOverride(int32_t cid, int slot, Chain chain, SLoadable *pload)
{
    PfnLoadHook pfnParent = PfnHookOfSlot(g_aclassrec[cid].m_pclassrecParent, slot);
    if (chain == Chain::Before && pfnParent)
        pfnParent(pload);
    for (const SHookBody &body : s_ahookbody) {
        if (body.cid == cid && body.slot == slot)
            body.pfn(pload);
    }
    if (chain == Chain::After && pfnParent)
        pfnParent(pload);
}

#define LOAD_HOOK(cid, Name, Slot, ChainKind)                                                                \
    void Slot##Name(SLoadable *pload)                                                                        \
    {                                                                                                        \
        RunOverride(cid, kslot##Slot, Chain::ChainKind, pload);                                              \
    }
#include "ne/reflect/data/loadhooks.inc"
#undef LOAD_HOOK

struct SHookRow
{
    int32_t cid;
    int slot;
    PfnLoadHook pfn;
};

constexpr SHookRow s_ahookrow[] = {
#define LOAD_HOOK(cid, Name, Slot, ChainKind) {cid, kslot##Slot, Slot##Name},
#include "ne/reflect/data/loadhooks.inc"
#undef LOAD_HOOK
};

} // namespace

PfnLoadHook PfnLoadHookOverride(int32_t cid, int slot)
{
    for (const SHookRow &row : s_ahookrow) {
        if (row.cid == cid && row.slot == slot)
            return row.pfn;
    }
    return nullptr;
}

PfnLoadHook PfnHookOfSlot(const SClassRecord *pclassrec, int slot)
{
    if (!pclassrec)
        return nullptr;
    switch (slot) {
    case kslotPostLoad:
        return pclassrec->m_pmfnPostLoad;
    case kslotActivate:
        return pclassrec->m_pmfnActivate;
    case kslotUnlink:
        return pclassrec->m_pmfnUnlink;
    case kslotDeactivate:
        return pclassrec->m_pmfnDeactivate;
    }
    return nullptr;
}
