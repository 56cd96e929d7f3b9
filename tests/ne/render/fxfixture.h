#pragma once

#include "ne/reflect/classrec.h"
#include "ne/render/fx.h"
#include "ne/render/fxfile.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

// An effect file as a pack holds it, built in memory: the effect's tables and technique
// descriptions, with the effect made by its class factory. Tests fill the tables, then link.
struct STestEffect
{
    static constexpr int s_cTech = 4;

    // Parameter blocks: block 0 at the view constants' slot 0, block 1 at the material slot 12
    // with three defaults.
    struct SBlock
    {
        SFxParamBlock hdr;
        uint32_t adw[3];
    };
    SBlock ablock[2] = {{{0, 0, 0}, {}}, {{0, kslotMaterialConstants, 3}, {1, 2, 3}}};
    const SFxParamBlock *apblock[2] = {&ablock[0].hdr, &ablock[1].hdr};
    std::vector<SFxParam> vecparam;
    std::vector<SFxSampler> vecsampler;
    std::vector<SFxTextureSlot> vectexslot;
    std::vector<uint8_t> vecitexOfMaterial;
    std::vector<uint8_t> vecisamplerOfMaterial;
    std::vector<int32_t> vecglobparamk;
    std::vector<int32_t> vecfeature; // description 0's feature bits, for PResolved
    STechniqueDesc atd[s_cTech] = {};
    std::vector<SFxPair> avecpair[s_cTech][4]; // blocks, parameters, samplers, textures
    SFxFile *pfxfile;

    STestEffect()
    {
        pfxfile = static_cast<SFxFile *>(g_aclassrec[kcidFxFile].m_pfnCreate(nullptr));
        for (STechniqueDesc &td : atd)
            td.cidFx = kcidFx;
    }
    ~STestEffect()
    {
        // The lone technique lets go of its records while its effect file still exists.
        fxAlone.Destroy();
        fxAlone.m_pfxfile = nullptr;
        g_aclassrec[kcidFxFile].m_pfnDestroy(pfxfile);
    }
    STestEffect(const STestEffect &) = delete;
    STestEffect &operator=(const STestEffect &) = delete;

    // Points the effect and its descriptions at the tables as they stand.
    void Wire(int ctech)
    {
        SFxFile &fx = *pfxfile;
        fx.m_appblock = apblock;
        fx.m_cblock = 2;
        fx.m_aparam = vecparam.data();
        fx.m_cparam = int32_t(vecparam.size());
        fx.m_asampler = vecsampler.data();
        fx.m_csampler = int32_t(vecsampler.size());
        fx.m_atexslot = vectexslot.data();
        fx.m_ctexslot = int32_t(vectexslot.size());
        fx.m_aitexslotOfMaterial = vecitexOfMaterial.data();
        fx.m_cMaterialTexture = int32_t(vecitexOfMaterial.size());
        fx.m_aisamplerOfMaterial = vecisamplerOfMaterial.data();
        fx.m_cMaterialSampler = int32_t(vecisamplerOfMaterial.size());
        fx.m_aglobparamk = vecglobparamk.data();
        fx.m_cglobparamk = int32_t(vecglobparamk.size());
        fx.m_atechdesc = atd;
        fx.m_ctechdesc = ctech;
        for (int i = 0; i < s_cTech; ++i) {
            atd[i].apairBlock = avecpair[i][0].data();
            atd[i].cpairBlock = int32_t(avecpair[i][0].size());
            atd[i].apairParam = avecpair[i][1].data();
            atd[i].cpairParam = int32_t(avecpair[i][1].size());
            atd[i].apairSampler = avecpair[i][2].data();
            atd[i].cpairSampler = int32_t(avecpair[i][2].size());
            atd[i].apairTexture = avecpair[i][3].data();
            atd[i].cpairTexture = int32_t(avecpair[i][3].size());
        }
    }

    // A lone technique of description 0, wired to the effect but not placed in a slot.
    CFx *PFxAlone()
    {
        Wire(1);
        fxAlone.m_pfxfile = pfxfile;
        fxAlone.m_ptechdesc = &atd[0];
        return &fxAlone;
    }

    CFx fxAlone;
};

struct SFxDeleter
{
    void operator()(CFx *pfx) const { DeleteFxObject(pfx); }
};
using PFx = std::unique_ptr<CFx, SFxDeleter>;

// A technique of the class made by its factory from description 0 of the effect and resolved.
inline PFx PResolved(STestEffect &fx, int32_t cid, int32_t techk, bool fVariant, std::initializer_list<int> abit)
{
    fx.vecfeature.assign(abit.begin(), abit.end());
    STechniqueDesc &td = fx.atd[0];
    td.cidFx = cid;
    td.techk = techk;
    td.fVariant = fVariant ? 1 : 0;
    td.aiFeature = fx.vecfeature.data();
    td.ciFeature = int32_t(fx.vecfeature.size());
    fx.Wire(1);
    PFx pfx(static_cast<CFx *>(g_aclassrec[cid].m_pfnCreate(nullptr)));
    pfx->m_pfxfile = fx.pfxfile;
    pfx->m_ptechdesc = &td;
    pfx->ResolveParams();
    return pfx;
}
