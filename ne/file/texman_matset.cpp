#include "ne/environ/grassparametersdata.h"
#include "ne/environ/terraindata.h"
#include "ne/file/texman.h"
#include "ne/object/lohandle.h"
#include "ne/render/shader.h"
#include "ne/render/textureview.h"

#include <algorithm>

namespace {

constexpr uint8_t kkindPlainExpected = 0; // a slot expecting plain textures
constexpr uint8_t kkindTexture2d = 1;

uint8_t ConversionFlag(const SShaderTextureSlot &slot, uint8_t kind, uint32_t format)
{
    return slot.kindExpected == kkindPlainExpected && kind == kkindTexture2d &&
           FFormatNeedsConversion(format);
}

} // namespace

void CTexman::RegisterShaderTextures(SShader *pshader)
{
    FinishJobs();
    const uint16_t idSet = TakeMaterialSetId(pshader->m_pageStream & 3);
    pshader->m_idSet = idSet;
    if (idSet != 0)
        m_amatset[idSet] = {pshader->m_amt, pshader->m_cmt};
    for (int32_t i = 0; i < pshader->m_cSlot; ++i) {
        SShaderTextureSlot &slot = pshader->m_aslot[i];
        if (slot.pviewPrebound) {
            slot.pview = slot.pviewPrebound;
            slot.fConvert = ConversionFlag(slot, slot.pviewPrebound->Kind(), slot.pviewPrebound->m_texformat);
            continue;
        }
        if (slot.key == ~0ull)
            continue;
        const uint16_t itex = FHasResource(slot.key);
        if (i < pshader->m_cmt)
            pshader->m_amt[i].itex = itex;
        if (itex != 0) {
            slot.pview = &m_aview[itex];
            slot.fConvert = ConversionFlag(slot, m_atex[itex].kind, m_atex[itex].format);
        } else {
            const CTextureView &view = DefaultTextureView(slot.kindDefault);
            slot.pview = &view;
            slot.fConvert = ConversionFlag(slot, view.Kind(), view.m_texformat);
        }
    }
}

void CTexman::UnregisterShaderTextures(SShader *pshader)
{
    FinishJobs();
    ReturnMaterialSetId(pshader->m_idSet);
    pshader->m_idSet = 0;
}

void CTexman::RegisterTerrainLayers(STerrainData *pterrain)
{
    FinishJobs();
    for (int32_t l = 0; l < pterrain->m_cLayer; ++l) {
        STerrainLayer &layer = pterrain->m_alayer[l];
        layer.m_idSet = TakeMaterialSetId(0);
        if (layer.m_idSet != 0)
            m_amatset[layer.m_idSet] = {layer.m_amt, layer.m_cmt};
        for (int i = 0; i < STerrainLayer::s_cSlot; ++i) {
            const uint16_t itex = layer.m_akey[i] == ~0ull ? 0 : FHasResource(layer.m_akey[i]);
            if (i < layer.m_cmt)
                layer.m_amt[i].itex = itex;
            // Each slot has its own built-in stand-in; slot 0's is the default texture.
            layer.m_apview[i] = itex != 0 ? &m_aview[itex] : &DefaultTextureView(i);
        }
    }
}

void CTexman::UnregisterTerrainLayers(STerrainData *pterrain)
{
    FinishJobs();
    for (int32_t l = 0; l < pterrain->m_cLayer; ++l) {
        STerrainLayer &layer = pterrain->m_alayer[l];
        ReturnMaterialSetId(layer.m_idSet);
        layer.m_idSet = 0;
    }
}

void CTexman::RegisterGrassTextures(SGrassParametersData *pgrass)
{
    FinishJobs();
    pgrass->m_idSet = TakeMaterialSetId(0);
    if (pgrass->m_idSet != 0)
        m_amatset[pgrass->m_idSet] = {pgrass->m_amt, pgrass->m_cmt};
    for (int i = 0; i < SGrassParametersData::s_cSlot; ++i) {
        const uint16_t itex = pgrass->m_akey[i] == ~0ull ? 0 : FHasResource(pgrass->m_akey[i]);
        if (i < pgrass->m_cmt)
            pgrass->m_amt[i].itex = itex;
        pgrass->m_apview[i] = itex != 0 ? &m_aview[itex] : nullptr;
    }
}

void CTexman::UnregisterGrassTextures(SGrassParametersData *pgrass)
{
    FinishJobs();
    SSlotRef::Clear(&pgrass->m_pvSlot, &pgrass->m_iSlot);
    ReturnMaterialSetId(pgrass->m_idSet);
    pgrass->m_idSet = 0;
}

bool CTexman::FMaterialResident(const SShader *pshader, uint8_t skip)
{
    FinishJobs();
    if (!pshader || pshader->m_idSet >= m_amatset.size())
        return true;
    const SMaterialSet &set = m_amatset[pshader->m_idSet];
    for (int32_t i = 0; i < set.c; ++i) {
        const uint16_t itex = set.pmt[i].itex;
        if (itex == 0 || itex >= m_atex.size())
            continue;
        const STexture &tex = m_atex[itex];
        const STextureState &state = m_astate[itex];
        const STexmanQualityCaps caps = TexmanQualityCaps(m_quality, state.cls);
        const int skipOk =
            state.sizeClass > caps.sizeCap ? std::max<int>(skip, SkipForced(tex, state, state.cls)) : skip;
        if (state.skipCur > skipOk)
            return false;
    }
    return true;
}
