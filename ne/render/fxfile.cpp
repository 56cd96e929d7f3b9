#include "ne/render/fxfile.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/hashname.h"
#include "ne/file/pack.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/render/fx.h"
#include "ne/render/fxobject.h"
#include "ne/render/shaderlib.h"

#include <cstring>
#include <initializer_list>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SFxFile, m_cidInstance) == 24 && offsetof(SFxFile, m_hashName) == 32);
static_assert(offsetof(SFxFile, m_cMaterialTexture) == 48 && offsetof(SFxFile, m_cThird) == 60);
static_assert(offsetof(SFxFile, m_aanimk) == 68 && offsetof(SFxFile, m_aifxForPass) == 120);
static_assert(offsetof(SFxFile, m_atechdesc) == 152 && offsetof(SFxFile, m_apfx) == 168);
static_assert(offsetof(SFxFile, m_appblock) == 184 && offsetof(SFxFile, m_aparam) == 200);
static_assert(offsetof(SFxFile, m_asampler) == 216 && offsetof(SFxFile, m_atexslot) == 232);
static_assert(offsetof(SFxFile, m_aitexslotOfMaterial) == 248 &&
              offsetof(SFxFile, m_aisamplerOfMaterial) == 264);
static_assert(offsetof(SFxFile, m_aglobparamk) == 280 && offsetof(SFxFile, m_pfnDraw) == 296);
static_assert(offsetof(SFxFile, m_fOwnsTechniques) == 180 && sizeof(SFxFile) == 304);
#pragma GCC diagnostic pop

QM_DEFINE_DATA_FACTORY(SFxFile, kcidFxFile)

namespace {

struct SMetaName
{
    const char *psz;
    uint8_t metak;
    int64_t hash;
};

// Hashed on first use.
SMetaName s_ametaname[] = {
    {"blend_meta", 1, 0},
    {"basic_meta", 2, 0},
    {"ui_meta", 3, 0},
    {"cloth2_meta", 0, 0},
};
bool s_fMetaHashed = false;

uint8_t MetaKindOfName(int64_t hashName)
{
    if (!s_fMetaHashed) {
        for (SMetaName &meta : s_ametaname)
            meta.hash = HashName(meta.psz);
        s_fMetaHashed = true;
    }
    for (const SMetaName &meta : s_ametaname) {
        if (meta.hash == hashName)
            return meta.metak;
    }
    return 0;
}

int8_t OwnerPackKind(const SLoadable *pload)
{
    return pload->m_ppackOwner ? pload->m_ppackOwner->m_kind : -1;
}

// Appends a binding for every pair of a technique's list that reads the table entry a
// material index feeds; bindings past the room are dropped. PfnReg gives an entry's register.
template <class PfnReg>
void AppendMaterialBindings(const uint8_t *aiOfMaterial, int32_t cMaterial, const SFxPair *apair,
                            int32_t cpair, int32_t cTable, PfnReg pfnReg, SFxMaterialBinding *abind,
                            uint32_t *pcbind, uint32_t cbindMax)
{
    for (int32_t t = 0; t < cMaterial && aiOfMaterial; ++t) {
        const uint8_t ientry = aiOfMaterial[t];
        for (int32_t i = 0; i < cpair && ientry < cTable; ++i) {
            if (apair[i].index == ientry && *pcbind < cbindMax)
                abind[(*pcbind)++] = {pfnReg(ientry), apair[i].stage, uint16_t(t)};
        }
    }
}

// A technique's material textures and samplers, and the effect's counts.
void BindMaterialTables(CFx *pfx, const SFxFile *pfxfile)
{
    const STechniqueDesc &td = *pfx->m_ptechdesc;
    AppendMaterialBindings(
        pfxfile->m_aitexslotOfMaterial, pfxfile->m_cMaterialTexture, td.apairTexture, td.cpairTexture,
        pfxfile->m_ctexslot, [pfxfile](uint8_t i) { return pfxfile->m_atexslot[i].reg; }, pfx->m_atexbind,
        &pfx->m_ctexbind, CFx::s_cTextureBindingMax);
    AppendMaterialBindings(
        pfxfile->m_aisamplerOfMaterial, pfxfile->m_cMaterialSampler, td.apairSampler, td.cpairSampler,
        pfxfile->m_csampler, [pfxfile](uint8_t i) { return uint8_t(pfxfile->m_asampler[i].reg); },
        pfx->m_asampbind, &pfx->m_csampbind, CFx::s_cSamplerBindingMax);
    pfx->m_cMaterialTexture = pfxfile->m_cMaterialTexture;
    pfx->m_cMaterialSampler = pfxfile->m_cMaterialSampler;
    pfx->m_cThird = pfxfile->m_cThird;
}

// The word offset of each instance-parameter kind: the widths of the effect's kinds below it.
void SetInstanceParamOffsets(CFx *pfx, const SFxFile *pfxfile)
{
    for (int j = 0; j < 11; ++j) {
        uint32_t cw = 0;
        for (int32_t i = 0; i < pfxfile->m_cglobparamk && pfxfile->m_aglobparamk; ++i) {
            const int32_t kind = pfxfile->m_aglobparamk[i];
            if (kind >= 0 && kind < j)
                cw += g_acwGlobParam[kind];
        }
        pfx->m_aibInstanceParam[j] = uint8_t(cw);
    }
}

CFx *PFxNewOfDesc(SFxFile *pfxfile, const STechniqueDesc &td)
{
    const SClassRecord *pclassrec = PClassRecordFromClassId(td.cidFx);
    if (!FClassIdIsA(td.cidFx, kcidFx) || !pclassrec->m_pfnCreate) {
        qv::LogChannel("Render",
                       "Effect %lld: technique %llx names class %d, which is no effect class; skipped\n",
                       static_cast<long long>(pfxfile->m_hashName),
                       static_cast<unsigned long long>(td.hashName), td.cidFx);
        return nullptr;
    }
    auto *pfx = static_cast<CFx *>(pclassrec->m_pfnCreate(nullptr));
    pfx->m_pfxfile = pfxfile;
    pfx->m_ptechdesc = &td;
    return pfx;
}

// Deletes the techniques the effect built; a list it did not build is only forgotten.
void DestroyTechniques(SFxFile *pfxfile)
{
    if (pfxfile->m_fOwnsTechniques) {
        for (int32_t i = 0; i < pfxfile->m_cfx; ++i)
            delete pfxfile->m_apfx[i];
        delete[] pfxfile->m_apfx;
    }
    pfxfile->m_apfx = nullptr;
    pfxfile->m_cfx = 0;
    pfxfile->m_fOwnsTechniques = 0;
}

} // namespace

SFxFile::SFxFile()
{
    std::memset(m_aifxForPass, s_ipassNone, sizeof(m_aifxForPass));
}

SFxFile::~SFxFile()
{
    DestroyTechniques(this);
}

void SFxFile::OnFxFileLinked(SLoadable *pload)
{
    auto *pfxfile = static_cast<SFxFile *>(pload);
    // The technique list is built here whatever the loaded words held: the effect owns it from
    // now until it is unlinked.
    pfxfile->m_apfx = nullptr;
    pfxfile->m_cfx = 0;
    pfxfile->m_fOwnsTechniques = 1;
    const int32_t ctech = pfxfile->m_atechdesc && pfxfile->m_ctechdesc > 0 ? pfxfile->m_ctechdesc : 0;
    if (ctech > 0)
        pfxfile->m_apfx = new CFx *[size_t(ctech)]();
    for (int32_t i = 0; i < ctech; ++i) {
        const STechniqueDesc &td = pfxfile->m_atechdesc[i];
        CFx *pfx = PFxNewOfDesc(pfxfile, td);
        // A technique that cannot be made keeps its index, so the per-pass table still holds.
        pfxfile->m_cfx = i + 1;
        if (!pfx)
            continue;
        BindMaterialTables(pfx, pfxfile);
        SetInstanceParamOffsets(pfx, pfxfile);
        pfx->BuildInputElements();
        pfx->ResolveParams();
        if (pfx->m_passk < sizeof(g_aslotkOfPassk))
            pfx->m_slotk = g_aslotkOfPassk[pfx->m_passk];
        pfx->m_fDepthCompareA = (td.grf & kgrfTechDepthCompareA) ? 1 : 0;
        pfx->m_fDepthCompareB = (td.grf & kgrfTechDepthCompareB) ? 1 : 0;
        pfx->m_islot = IFxSlotTake(pfx->m_slotk, pfx);
        pfx->m_itech = i;
        pfxfile->m_apfx[i] = pfx;
    }

    if (OwnerPackKind(pfxfile) == kpackkShaders)
        g_shaderlib.AddEffect(pfxfile);

    static constexpr struct
    {
        int32_t cid;
        PfnFxDraw pfn;
    } s_adraw[] = {
        {kcidFxHairRuby, DrawHairItem},
        {kcidFxSubsurface, DrawSubsurfaceItem},
        {kcidFxFurMeta, DrawFurItem},
        {kcidFxSwordMeta, DrawSwordItem},
    };
    for (const auto &draw : s_adraw) {
        if (pfxfile->FHasTechniqueOfClass(draw.cid)) {
            pfxfile->m_pfnDraw = draw.pfn;
            break;
        }
    }

    pfxfile->m_metak = MetaKindOfName(int64_t(pfxfile->m_hashName));
}

void SFxFile::OnFxFileUnlinked(SLoadable *pload)
{
    auto *pfxfile = static_cast<SFxFile *>(pload);
    if (OwnerPackKind(pfxfile) == kpackkShaders)
        g_shaderlib.RemoveEffect(pfxfile);
    DestroyTechniques(pfxfile);
}

CFx *SFxFile::PTechnique(uint64_t hash) const
{
    for (int32_t i = 0; i < m_cfx; ++i) {
        if (m_apfx[i] && m_apfx[i]->m_ptechdesc && m_apfx[i]->m_ptechdesc->hashName == hash)
            return m_apfx[i];
    }
    return nullptr;
}

CFx *SFxFile::PFxOfClass(int32_t cid) const
{
    for (int32_t i = 0; i < m_cfx; ++i) {
        if (m_apfx[i] && m_apfx[i]->FIsOfClass(cid))
            return m_apfx[i];
    }
    return nullptr;
}

CFx *SFxFile::PFxForPass(int ipass) const
{
    if (ipass < 0 || ipass >= s_cPass)
        return nullptr;
    const uint8_t ifx = m_aifxForPass[ipass];
    if (ifx == s_ipassNone || ifx >= m_cfx || !m_apfx)
        return nullptr;
    return m_apfx[ifx];
}

bool SFxFile::FTechniquesHaveFeatureA() const
{
    for (int32_t i = 0; i < m_cfx; ++i) {
        if (m_apfx[i] && (m_apfx[i]->FHasFeature(67) || m_apfx[i]->FHasFeature(140)))
            return true;
    }
    return false;
}

bool SFxFile::FTechniquesHaveFeatureSetB() const
{
    for (int32_t i = 0; i < m_cfx; ++i) {
        if (!m_apfx[i])
            continue;
        for (int bit : {259, 260, 293, 294, 295, 437, 436, 438}) {
            if (m_apfx[i]->FHasFeature(bit))
                return true;
        }
    }
    return false;
}

float SFxFile::ScalarParam() const
{
    return m_cfx > 0 && m_apfx[0] ? m_apfx[0]->m_flScalar : 0.0f;
}

void *SFxFile::PNewInstance() const
{
    const SClassRecord *pclassrec = PClassRecordFromClassId(m_cidInstance);
    if (!FClassIdIsA(m_cidInstance, kcidFx) || !pclassrec->m_pfnCreate)
        return nullptr;
    auto *pfx = static_cast<CFx *>(pclassrec->m_pfnCreate(nullptr));
    pfx->m_pfxfile = const_cast<SFxFile *>(this);
    return pfx;
}
