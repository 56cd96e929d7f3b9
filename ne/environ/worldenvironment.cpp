#include "ne/environ/worldenvironment.h"

#include "ne/cine/polycutplayer.h"
#include "ne/environ/renderparams.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/render/texmanlookup.h"
#include "ne/ui/uipreload.h"
#include "ne/reflect/classfactory.h"

#include <unordered_map>

namespace {

// The tables hash a 64-bit name by the XOR of its two halves.
struct SHashHalves
{
    size_t operator()(uint64_t hash) const { return size_t(uint32_t(hash) ^ uint32_t(hash >> 32)); }
};
using CEffectTextureTable = std::unordered_map<uint64_t, CTextureView *, SHashHalves>;

CEffectTextureTable &EffectTextureTable(int i)
{
    static CEffectTextureTable s_atable[2];
    return s_atable[i];
}

// The request class the world environment asks its textures under, the probe texture included.
constexpr int32_t kresWorldEnvironment = 9;

constexpr const char *kapszWave[kcWaveTexture] = {"Wave Height", "Wave Normal", "Wave Gloss"};

bool FGiven(uint64_t hash)
{
    return hash != ~0ull;
}

template <int N> bool FAnyGiven(const uint64_t (&ahash)[N])
{
    for (uint64_t hash : ahash) {
        if (FGiven(hash))
            return true;
    }
    return false;
}

template <int N> void CopyHashes(uint64_t (&ahashTo)[N], const uint64_t (&ahashFrom)[N])
{
    for (int i = 0; i < N; ++i)
        ahashTo[i] = ahashFrom[i];
}

template <int N> void ResetHashes(uint64_t (&ahash)[N])
{
    for (uint64_t &hash : ahash)
        hash = ~0ull;
}

// Every texture the definition names is requested for the pack holding the definition, so the
// streaming keeps it while that pack is loaded.
CTextureView *PFind(const SWorldData *pdata, uint64_t hash)
{
    return FGiven(hash) ? FindTexmanTexture(pdata->m_ppackOwner, hash, kresWorldEnvironment) : nullptr;
}

void ReleaseWaveTexture(CTextureView &view)
{
    view.ReleaseTexture();
    view = CTextureView{};
}

bool FFindOverride(int iTable, uint64_t hash, CTextureView **ppres)
{
    const CEffectTextureTable &table = EffectTextureTable(iTable);
    const auto it = table.find(hash);
    *ppres = it != table.end() ? it->second : nullptr;
    return it != table.end();
}

void ApplyPolycutRows(CRenderParamBlock &block, const SRenderParamRow *arow, int cRow)
{
    if (cRow <= 0 || !arow)
        return;
    for (SRenderParamRow &row : block.m_arow)
        row.fSet = 0;
    block.ApplyRows(arow, cRow);
}

} // namespace

extern const uint32_t g_cbCWorld = sizeof(CWorld);

void *PvCreateCWorld(void *pvArena)
{
    return PvCreateBasic<CWorld>(pvArena);
}

void DestroyCWorld(void *pv)
{
    DeleteVirtualObject(pv);
}

void SWorldData::PostLoad(SLoadable *pload)
{
    auto *pdata = static_cast<SWorldData *>(pload);
    RequestTexmanResource(pdata->m_ppackOwner, pdata->m_hashProbe, kresWorldEnvironment);
}

QM_DEFINE_DATA_FACTORY(SWorldData, kcidWorldData)

SWorldEnvironment g_worldenvironment;

const SWorldData *CWorld::PData() const
{
    return m_pdata && FClassIdIsA(m_pdata->m_cid, kcidWorldData) ? static_cast<const SWorldData *>(m_pdata)
                                                                 : nullptr;
}

void CWorld::ApplyEnvironment()
{
    CLo::RefreshWorldState();
    const SWorldData *pdata = PData();
    if (!pdata)
        return;
    SWorldEnvironment &env = g_worldenvironment;
    if (FGiven(pdata->m_hashSnowWetness))
        env.presSnowWetness = PFind(pdata, pdata->m_hashSnowWetness);
    for (int i = 0; i < pdata->m_cShared && pdata->m_ashared; ++i) {
        const SWorldSharedTexture &shared = pdata->m_ashared[i];
        CTextureView *pres = PFind(pdata, shared.hash);
        if (pres && shared.index >= 0 && shared.index < kcWorldSharedTexture)
            env.apresShared[shared.index] = pres;
    }
    for (int i = 0; i < 2; ++i) {
        if (FGiven(pdata->m_ahashGlobal[i]))
            env.apresGlobal[i] = PFind(pdata, pdata->m_ahashGlobal[i]);
    }
    if (FGiven(pdata->m_hashProbe))
        env.presProbe = PFind(pdata, pdata->m_hashProbe);
    if (pdata->m_cWave > 0) {
        env.cWave = pdata->m_cWave;
        env.nWave = pdata->m_nWave;
        for (int i = 0; i < kcWaveTexture; ++i) {
            // A second apply replaces the textures instead of leaking them.
            ReleaseWaveTexture(env.aviewWave[i]);
            env.aviewWave[i] = pdata->m_aviewWave[i];
            env.aviewWave[i].SetTexture(nullptr); // pack data holds no texture of ours
            CreateGpuTexture(kapszWave[i], &env.aviewWave[i], nullptr, kGpuTextureKindPlain);
        }
    }
    if (FGiven(pdata->m_hashGlobal240))
        env.presGlobal240 = PFind(pdata, pdata->m_hashGlobal240);
    if (FAnyGiven(pdata->m_ahashGroundImpact))
        CopyHashes(env.ahashGroundImpact, pdata->m_ahashGroundImpact);
    if (FAnyGiven(pdata->m_ahashBlood))
        CopyHashes(env.ahashBlood, pdata->m_ahashBlood);
    if (FAnyGiven(pdata->m_ahashSnow))
        CopyHashes(env.ahashSnow, pdata->m_ahashSnow);
    if (FGiven(pdata->m_hashGlobal368))
        env.presGlobal368 = PFind(pdata, pdata->m_hashGlobal368);
    for (int iTable = 0; iTable < 2; ++iTable) {
        const SWorldHashList &list = pdata->m_alistOverride[iTable];
        for (int i = 0; i < list.c && list.ahash; ++i) {
            if (CTextureView *pres = PFind(pdata, list.ahash[i]))
                EffectTextureTable(iTable).emplace(list.ahash[i], pres);
        }
    }
    ApplyPolycutRows(g_polycutParamBlocks[1], pdata->m_arowPolycut1, pdata->m_cRowPolycut1);
    ApplyPolycutRows(g_polycutParamBlocks[0], pdata->m_arowPolycut0, pdata->m_cRowPolycut0);
    for (int i = 0; i < pdata->m_listUi.c && pdata->m_listUi.ahash; ++i)
        UiPreloadAddHash(pdata->m_listUi.ahash[i]);
}

void CWorld::WithdrawEnvironment()
{
    if (const SWorldData *pdata = PData()) {
        SWorldEnvironment &env = g_worldenvironment;
        if (FGiven(pdata->m_hashSnowWetness))
            env.presSnowWetness = nullptr;
        if (FGiven(pdata->m_hashSnowWetness2))
            env.presSnowWetness2 = nullptr;
        for (int i = 0; i < 2; ++i) {
            if (FGiven(pdata->m_ahashGlobal[i]))
                env.apresGlobal[i] = nullptr;
        }
        if (FGiven(pdata->m_hashProbe))
            env.presProbe = nullptr;
        if (FGiven(pdata->m_hashGlobal240))
            env.presGlobal240 = nullptr;
        if (FGiven(pdata->m_hashGlobal368))
            env.presGlobal368 = nullptr;
        if (pdata->m_cShared > 0) {
            for (CTextureView *&pres : env.apresShared)
                pres = nullptr;
        }
        if (pdata->m_cWave > 0) {
            env.cWave = env.nWave = 0;
            for (CTextureView &view : env.aviewWave)
                ReleaseWaveTexture(view);
        }
        if (FAnyGiven(pdata->m_ahashGroundImpact))
            ResetHashes(env.ahashGroundImpact);
        if (FAnyGiven(pdata->m_ahashBlood))
            ResetHashes(env.ahashBlood);
        if (FAnyGiven(pdata->m_ahashSnow))
            ResetHashes(env.ahashSnow);
        for (int iTable = 0; iTable < 2; ++iTable) {
            const SWorldHashList &list = pdata->m_alistOverride[iTable];
            for (int i = 0; i < list.c && list.ahash; ++i)
                EffectTextureTable(iTable).erase(list.ahash[i]);
        }
    }
    CLo::Despawn();
}

bool FindEffectTextureOverride(uint64_t hash, CTextureView **ppres)
{
    return FFindOverride(0, hash, ppres);
}

bool FindEffectTextureOverride2(uint64_t hash, CTextureView **ppres)
{
    return FFindOverride(1, hash, ppres);
}
