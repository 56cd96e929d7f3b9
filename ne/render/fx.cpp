#include "ne/render/fx.h"

#include "ne/gfx/pipelinestatetable.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/render/commandcontext.h"
#include "ne/math/vec.h"
#include "ne/render/constblocklayout.h"
#include "ne/render/engineconstwriters.h"
#include "ne/render/fxfile.h"
#include "ne/render/passkinds.h"
#include "ne/render/renderstate.h"
#include "ne/render/renderview.h"
#include "ne/render/samplerdesc.h"
#include "ne/render/shader.h"

#include <cstring>
#include <initializer_list>

extern const uint32_t g_cbCFx = sizeof(CFx);

CFx::SSlotKindTable CFx::s_aSlotTable[CFx::s_cSlotKind];

const uint64_t g_ahashFxStdConst[CFx::s_cStdConst] = {
    0xc8c554a18da2c558, 0xd49020bd8b2c91f9, 0x820b9bfb948477e7, 0x8e7269458c2c2f24, 0xa5c8765dee84fa19,
    0x4c6e85e2085cc885, 0xa59bbf6a67ce87dc, 0xd125a5aabe0a18d7, 0x0a93d8bd9b3b4fb1, 0x3d7a35a9bedd5fdb,
    0xd48cb398d2bad6a5, 0xd7924eb44fdb4d6f, 0x05022f01d4eabfb9, 0x09e2cbe2c967fca9, 0x0b6fc76998ca8879,
    0xa872dca13521ef38, 0x867331621ac85b8a, 0x002c3dcb25df80e6, 0x319a28b4267eb1f5,
};

const uint8_t g_aslotkOfPassk[70] = {
    0, 9,  10, 11, 0,  0, 0,  18, 2, 4, 2,  3,  5,  2,  6,  6,  6,  5,  7,  0, 19, 0, 0,  0,
    7, 0,  0,  18, 18, 0, 0,  0,  0, 1, 23, 0,  17, 0,  8,  8,  8,  0,  0,  0, 0,  0, 12, 13,
    0, 20, 20, 0,  0,  0, 14, 0,  0, 0, 17, 17, 17, 17, 17, 17, 17, 17, 15, 0, 0,  0,
};

const uint8_t g_acwGlobParam[11] = {9, 1, 1, 12, 1, 1, 1, 1, 1, 2, 2};

int32_t g_lodBiasOverride = 0;

namespace {

constexpr uint64_t kqwSlotFree = 1ull << 56; // the top byte of a free entry
constexpr uint32_t kpasskNoOverrides = 27;   // draws with the state its pass set
constexpr uint32_t kpasskLodBiasLast = 59;   // pass kinds below it take the LOD-bias override
constexpr uint8_t kstageDepthCompare = 3;

constexpr uint64_t s_ahashObjectParam[5] = {
    0xec1078f3754e015f, 0xf87685c610ace4c0, 0x6f1e517da6d828d5, 0xcfdef0d0df2c08b3, 0xbd64a05ddc730110,
};

struct SSlotTableInit
{
    SSlotTableInit() { ResetFxSlotTable(); }
};
const SSlotTableInit s_slottableinit;

// A technique's list pairs index its effect's tables; an index past a table's length (damaged
// data) reads as absent.
const SFxParam *PParamOfPair(const SFxFile *pfxfile, SFxPair pair)
{
    return pfxfile && pair.index < pfxfile->m_cparam ? &pfxfile->m_aparam[pair.index] : nullptr;
}

const SFxParamBlock *PBlockAt(const SFxFile *pfxfile, int32_t iblock)
{
    return pfxfile && iblock < pfxfile->m_cblock ? pfxfile->m_appblock[iblock] : nullptr;
}

const SFxTextureSlot *PTexSlotOfPair(const SFxFile *pfxfile, SFxPair pair)
{
    return pfxfile && pair.index < pfxfile->m_ctexslot ? &pfxfile->m_atexslot[pair.index] : nullptr;
}

const SFxSampler *PSamplerOfPair(const SFxFile *pfxfile, SFxPair pair)
{
    return pfxfile && pair.index < pfxfile->m_csampler ? &pfxfile->m_asampler[pair.index] : nullptr;
}

} // namespace

void ResetFxSlotTable()
{
    for (CFx::SSlotKindTable &table : CFx::s_aSlotTable) {
        for (int i = 0; i < CFx::s_cSlotEntry; ++i)
            table.aqw[i] = kqwSlotFree | uint32_t(i + 1 < CFx::s_cSlotEntry ? i + 1 : -1);
        table.iHead = 0;
    }
}

int32_t IFxSlotTake(uint32_t slotk, CFx *pfx)
{
    if (slotk >= uint32_t(CFx::s_cSlotKind))
        return -1;
    CFx::SSlotKindTable &table = CFx::s_aSlotTable[slotk];
    const int32_t i = table.iHead;
    if (i < 0)
        return -1;
    table.iHead = int32_t(uint32_t(table.aqw[i]));
    table.aqw[i] = reinterpret_cast<uintptr_t>(pfx);
    return i;
}

bool FAnyObjectFeature(const uint64_t agrfFeature[7])
{
    for (int bit : {67, 140, 46, 296, 298, 297, 127, 270, 276, 277}) {
        if (agrfFeature[bit >> 6] & (1ull << (bit & 63)))
            return true;
    }
    return false;
}

void *PvCreateCFx(void *)
{
    return PvCreateFx<CFx>();
}

void DestroyCFx(void *pv)
{
    DeleteFxObject(pv);
}

CFx::CFx() : m_aryinput(MEMK_Ary), m_arypso(MEMK_Ary) {}

CFx::~CFx()
{
    Destroy();
}

void CFx::Destroy()
{
    ReleaseSlotSteps();
    m_arypso.Free();
    m_aryinput.Free();
}

void CFx::ReleaseSlot()
{
    ReleaseSlotSteps();
}

// Not virtual, so the destructor releases the slot itself whatever a subclass made of
// ReleaseSlot.
void CFx::ReleaseSlotSteps()
{
    g_psotable.OnProgramRecords(this);
    if (m_islot < 0)
        return;
    if (m_slotk < uint32_t(s_cSlotKind) && m_islot < s_cSlotEntry) {
        SSlotKindTable &table = s_aSlotTable[m_slotk];
        table.aqw[m_islot] = kqwSlotFree | uint32_t(table.iHead);
        table.iHead = m_islot;
    }
    m_islot = -1;
}

void CFx::OnDrawItem(const SItemRun *, const void *, uint32_t) {}

bool CFx::FFlagA() const
{
    return true;
}

bool CFx::FAnimatesStream5() const
{
    return false;
}

bool CFx::FAnimatesStream7() const
{
    return false;
}

bool CFx::FAnimatesStream8() const
{
    return false;
}

bool CFx::ApplyRenderState(SItemRun *prun)
{
    if (m_passk == kpasskNoOverrides)
        return false;
    CCommandContext *pctx = prun->pctx;
    const bool fTwoSided = m_ptechdesc && (m_ptechdesc->grf & kgrfTechTwoSided);
    const SRasterState rasterSaved = pctx->m_rsPending.raster;
    if (fTwoSided) {
        SRasterState raster = rasterSaved;
        raster.cull = 0;
        SetPendingRaster(pctx, raster);
    }
    if (m_fStencilOverride)
        SetPendingStencilWord(pctx,
                              uint32_t(m_bStencilRef) << 24 | uint32_t(m_bStencilWriteMask) << 16 | 0xFF00);
    const bool fResult = DrawItems(prun);
    if (m_fStencilOverride)
        SetPendingStencilWord(pctx, 0xFF00);
    if (fTwoSided)
        SetPendingRaster(pctx, rasterSaved);
    if (m_fInstanced)
        pctx->SetInstanceCount(1);
    return fResult;
}

void CFx::BindResources(CCommandContext *pctx) const
{
    pctx->SetTechnique(this);
    const bool fDepthCompare = (m_fDepthCompareA && (m_slotk == 10 || m_slotk == 11 || m_slotk == 15)) ||
                               (m_fDepthCompareB && (m_slotk == 10 || m_slotk == 11));
    for (int32_t i = 0; m_ptechdesc && i < m_ptechdesc->cpairSampler; ++i) {
        const SFxPair pair = m_ptechdesc->apairSampler[i];
        const SFxSampler *psampler = PSamplerOfPair(m_pfxfile, pair);
        if (!psampler)
            continue;
        CSamplerDesc desc;
        std::memcpy(&desc, psampler->abDesc, sizeof(desc));
        const auto fLinear = [](uint32_t filter) { return filter == 1 || filter == 3; };
        if (g_lodBiasOverride != 0 && m_passk < kpasskLodBiasLast && fLinear(desc.MinFilter()) &&
            fLinear(desc.MagFilter()) && desc.MipFilter() == 2 &&
            (desc.AddressU() == 0 || desc.AddressV() == 0)) {
            desc.SetLodBias(g_lodBiasOverride);
            desc.MarkPerFrame();
        }
        if (fDepthCompare && pair.stage == kstageDepthCompare) {
            // Compared depth is filtered without anisotropy.
            const auto filterCompared = [](uint32_t filter) {
                return filter == 3 ? 1u : filter == 2 ? 0u : filter;
            };
            desc.SetAnisotropy(0);
            desc.SetMipFilter(m_slotk == 15 ? 1 : 2);
            desc.SetMinFilter(filterCompared(desc.MinFilter()));
            desc.SetMagFilter(filterCompared(desc.MagFilter()));
        }
        pctx->SetSamplerSlots(int(psampler->reg), 1, &desc);
    }
    pctx->SetContextConstants(m_pblockMaterial);
}

void CFx::UploadConstants(CCommandContext *pctx, const CView *pview) const
{
    if (m_grfEngineConst == 0)
        return;
    if (pview) {
        const SVec4 s = {m_flScalar, m_flScalar, m_flScalar, m_flScalar};
        WriteViewConstants(pview, s, (m_grfConst & 0x2) != 0, m_grfEngineConst, pctx,
                           ConstRecordRef(pctx, CONSTRECK_View));
    }
    constexpr uint32_t kstagePixel = 2;
    FlushEngineConstRecord(pctx, CONSTRECK_View, kstagePixel);
}

bool CFx::DrawItemRun(SItemRun *prun)
{
    BindResources(prun->pctx);
    UploadConstants(prun->pctx, prun->pview ? prun->pview->m_pview : nullptr);
    return ApplyRenderState(prun);
}

bool CFx::DrawItems(SItemRun *)
{
    return false;
}

const SClassRecord *CFx::PDescriptor() const
{
    return &g_aclassrec[kcidFx];
}

int32_t CFx::ClassId() const
{
    return kcidFx;
}

bool CFx::FFlagB() const
{
    return false;
}

bool CFx::FHasFeature(int bit) const
{
    return bit >= 0 && bit < s_cFeatureBit && (m_agrfFeature[bit >> 6] & (1ull << (bit & 63)));
}

bool CFx::FHasAnyFeature(std::initializer_list<int> abit) const
{
    for (int bit : abit) {
        if (FHasFeature(bit))
            return true;
    }
    return false;
}

void CFx::ResolveParams()
{
    const STechniqueDesc *ptd = m_ptechdesc;
    if (!ptd)
        return;
    for (int32_t i = 0; i < ptd->ciFeature; ++i) {
        const int32_t bit = ptd->aiFeature[i];
        if (bit >= 0 && bit < s_cFeatureBit)
            m_agrfFeature[bit >> 6] |= 1ull << (bit & 63);
    }
    if (FHasFeature(140) || FHasFeature(98) || FHasFeature(109) || FHasFeature(208))
        m_grfConst |= 4;

    for (int i = 0; i < s_cStdConst; ++i) {
        for (int32_t irec = 0; irec < ptd->cstdconst; ++irec) {
            const SFxStdConstRecord &rec = ptd->astdconst[irec];
            if (rec.hash == g_ahashFxStdConst[i]) {
                m_grfStdConst |= 1u << i;
                m_astdconst[i] = {rec.reg, rec.stage};
                break;
            }
        }
    }

    m_pblockMaterial = nullptr;
    for (int32_t i = 0; i < ptd->cpairBlock; ++i) {
        const SFxParamBlock *pblock = PBlockAt(m_pfxfile, ptd->apairBlock[i].index);
        if (pblock && pblock->slot == kslotMaterialConstants) {
            m_pblockMaterial = pblock;
            break;
        }
    }

    m_grfEngineConst = MaskOfParamsInList(PConstBlockLayout(kidLayoutView));
    BindMaterialAnims(&m_animbind, this);
    g_psotable.OnProgramLoad(this);
}

bool CFx::FindParamEntry(uint64_t hash, int16_t *pslot, uint32_t *pdwExtra) const
{
    *pslot = -1;
    if (!m_ptechdesc)
        return false;
    for (int32_t i = 0; i < m_ptechdesc->cpairParam; ++i) {
        const SFxParam *pparam = PParamOfPair(m_pfxfile, m_ptechdesc->apairParam[i]);
        if (!pparam || pparam->hash != hash)
            continue;
        const SFxParamBlock *pblock = PBlockAt(m_pfxfile, pparam->iblock);
        if (!pblock || pblock->slot != kslotMaterialConstants)
            continue;
        *pslot = pparam->slot;
        if (pdwExtra)
            *pdwExtra = pparam->dwExtra;
        return true;
    }
    return false;
}

bool CFx::FindParamSlot(uint64_t hash, int16_t *pslot) const
{
    return FindParamEntry(hash, pslot, nullptr);
}

void CFx::FindObjectParamSlots(int16_t aslot[5]) const
{
    for (int i = 0; i < 5; ++i)
        FindParamSlot(s_ahashObjectParam[i], &aslot[i]);
}

void CFx::FindTextureBinding(uint64_t hash, uint8_t *preg, uint8_t *pgrfStage) const
{
    *preg = 0xFF;
    if (!m_ptechdesc)
        return;
    for (int32_t i = 0; i < m_ptechdesc->cpairTexture; ++i) {
        const SFxPair pair = m_ptechdesc->apairTexture[i];
        const SFxTextureSlot *pslot = PTexSlotOfPair(m_pfxfile, pair);
        if (pslot && pslot->hash == hash) {
            *preg = pslot->reg;
            *pgrfStage |= uint8_t(1u << LookupFxSlotKind(pair.stage));
        }
    }
}

void CFx::FindTextureRegister(uint8_t stage, uint64_t hash, uint8_t *preg) const
{
    *preg = 0xFF;
    if (!m_ptechdesc)
        return;
    for (int32_t i = 0; i < m_ptechdesc->cpairTexture; ++i) {
        const SFxPair pair = m_ptechdesc->apairTexture[i];
        const SFxTextureSlot *pslot = PTexSlotOfPair(m_pfxfile, pair);
        if (pair.stage == stage && pslot && pslot->hash == hash) {
            *preg = pslot->reg;
            return;
        }
    }
}

void CFx::FindSamplerRegister(uint64_t hash, uint8_t *preg, uint8_t *pgrfStage, void *pvDesc) const
{
    *preg = 0xFF;
    if (!m_ptechdesc)
        return;
    for (int32_t i = 0; i < m_ptechdesc->cpairSampler; ++i) {
        const SFxPair pair = m_ptechdesc->apairSampler[i];
        const SFxSampler *psampler = PSamplerOfPair(m_pfxfile, pair);
        if (psampler && psampler->hash == hash) {
            *preg = uint8_t(psampler->reg);
            *pgrfStage |= uint8_t(1u << LookupFxSlotKind(pair.stage));
            if (pvDesc)
                std::memcpy(pvDesc, psampler->abDesc, sizeof(psampler->abDesc));
            return;
        }
    }
}

uint32_t CFx::MaskOfParamsInList(const CConstBlockLayout *playout) const
{
    if (!playout || !m_ptechdesc)
        return 0;
    uint32_t grf = 0;
    for (int32_t i = 0; i < m_ptechdesc->cpairParam; ++i) {
        const SFxParam *pparam = PParamOfPair(m_pfxfile, m_ptechdesc->apairParam[i]);
        const SFxParamBlock *pblock = pparam ? PBlockAt(m_pfxfile, pparam->iblock) : nullptr;
        if (pblock && pblock->slot == playout->m_id)
            grf |= playout->LookupBits(pparam->hash);
    }
    return grf;
}

void CFx::MaskOfObjectParams(uint32_t *pgrf) const
{
    *pgrf = MaskOfParamsInList(PConstBlockLayout(kidLayoutLayerRequest));
}

int32_t CFx::TechniqueKind() const
{
    return m_ptechdesc ? m_ptechdesc->techk : 0;
}

bool CFx::FTechniqueVariant() const
{
    return m_ptechdesc && m_ptechdesc->fVariant != 0;
}

bool CFx::FIsOfClass(int32_t cid) const
{
    const SClassRecord *pclassrec = PDescriptor();
    return pclassrec && FClassIdIsA(pclassrec->m_cid, cid);
}

const void *CFx::PMaterialAnimData(const SShader *pshader, int32_t kind) const
{
    if (!m_pfxfile || !pshader || !pshader->m_aflParams)
        return nullptr;
    const float *pfl = pshader->m_aflParams;
    const int32_t ckind = m_pfxfile->m_cAnimKind < 8 ? m_pfxfile->m_cAnimKind : 8;
    for (int32_t i = 0; i < ckind; ++i) {
        const int32_t kindAt = m_pfxfile->m_aanimk[i];
        if (kindAt == kind)
            return pfl;
        const int cw = CwMaterialAnimData(kindAt);
        if (cw < 0)
            return nullptr;
        pfl += cw;
    }
    return nullptr;
}

void CFx::BuildInputElements()
{
    m_aryinput.m_c = 0;
    m_islotNullVb = -1;
    if (!m_ptechdesc || !m_ptechdesc->pbInput)
        return;
    uint32_t islot = 0;
    uint32_t aibSlot[8] = {};
    for (int32_t i = 0; i < m_ptechdesc->cInput; ++i) {
        const uint8_t *pb = m_ptechdesc->pbInput + 6 * i;
        const uint32_t bSemantic = pb[2], bIndex = pb[3];
        uint32_t bFormat = pb[4];
        SFxInputElement elem;
        if (pb[0] == 0xFF) {
            elem = {bSemantic | bIndex << 8 | bFormat << 16 | islot << 24, 0x40000000};
            m_islotNullVb = int32_t(islot);
            m_aryinput.Append(elem);
            continue;
        }
        if (m_ptechdesc->fOneSlotPerElement) {
            if (bSemantic == 0)
                bFormat = 13; // four 16-bit signed normalised channels
            elem = {bSemantic | bIndex << 8 | bFormat << 16 | islot << 24, 0};
            ++islot;
        } else {
            // Eight input slots keep running offsets: a record naming another is damaged.
            if (pb[0] >= 8)
                continue;
            elem = {bSemantic | bIndex << 8 | bFormat << 16 | uint32_t(pb[0]) << 24,
                    aibSlot[pb[0]] & 0x3FFFFFFF};
            aibSlot[pb[0]] += pb[5];
            if (pb[0] > islot)
                islot = pb[0];
        }
        if (pb[1] != 0)
            elem.offset |= 0xC0000000;
        m_aryinput.Append(elem);
    }
}

void DeleteFxObject(void *pv)
{
    delete static_cast<CFx *>(pv);
}
