// Model and shader parameters of a solid object's model instance, and the material parameter
// blocks of its parts.

#include "ne/object/so.h"
#include "ne/render/globset.h"

#include <cstring>

bool CSo::SetModelParam(int iPart, int32_t kind, const void *pvValue)
{
    if (!m_pModelInstance || !pvValue)
        return false;
    bool fSet = false;
    for (SModelParam &param : m_pModelInstance->m_aparam) {
        if (param.def.kind != kind)
            continue;
        if (iPart == -1 ? param.fOverridden : param.def.iPart != iPart)
            continue;
        std::memcpy(param.abValue, pvValue, size_t(CbModelParamValue(kind)));
        fSet = true;
        if (iPart != -1) {
            param.fOverridden = true;
            break;
        }
    }
    if (fSet)
        m_pModelInstance->m_grfParams |= kfGlobSetParamsChanged;
    return fSet;
}

void CSo::SetModelShaderParam(const SXform &rot)
{
    float aflValue[9];
    for (int i = 0; i < 3; ++i) {
        aflValue[3 * i] = rot.row[i].x;
        aflValue[3 * i + 1] = rot.row[i].y;
        aflValue[3 * i + 2] = rot.row[i].z;
    }
    static_assert(sizeof(aflValue) == kcbModelParamValue);
    SetModelParam(-1, 0, aflValue);
}

void CSo::ApplyShaderParams(const SParamListEntry *aentry, int centry)
{
    if (!m_pModelInstance)
        return;
    for (int i = 0; i < centry; ++i) {
        const SParamListEntry &entry = aentry[i];
        for (SModelParam &param : m_pModelInstance->m_aparam) {
            if (param.def.kind != 0)
                continue;
            if (entry.hash == ~0ull ? param.fOverridden : param.def.hashName != entry.hash)
                continue;
            std::memcpy(param.abValue, entry.abValue, sizeof(param.abValue));
            if (entry.hash != ~0ull)
                param.fOverridden = true;
            m_pModelInstance->m_grfParams |= kfGlobSetParamsChanged;
        }
    }
}

void CSo::ApplyMaterialParams(const SParamListEntry *aentry, int centry)
{
    CGlobSet *pinst = m_pModelInstance;
    const SGlobSetModel *pmodel = pinst ? pinst->m_pmodel : nullptr;
    if (!pmodel || !pmodel->apart)
        return;
    for (int i = 0; i < centry; ++i) {
        for (int32_t ipart = 0; ipart < pmodel->cPart; ++ipart) {
            const SGlobSetPart &part = pmodel->apart[ipart];
            if (part.hashShaderGroup != aentry[i].hash || !(part.grf & kfGlobSetPartMaterialParams))
                continue;
            if (pinst->m_amatparam.size() < size_t(pmodel->cPart))
                pinst->m_amatparam.resize(size_t(pmodel->cPart));
            SGlobMaterialParams &block = pinst->m_amatparam[size_t(ipart)];
            std::memcpy(block.abValue, aentry[i].abValue, sizeof(block.abValue));
            block.fOverridden = true;
            pinst->m_grfParams |= kfGlobSetParamsChanged;
        }
    }
}
