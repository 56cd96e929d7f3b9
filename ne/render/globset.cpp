#include "ne/render/globset.h"

CGlobSet *CGlobSet::Create(const SGlobSetDef *pdef, CSo *pso, uint8_t bSpawn)
{
    CGlobSet *pinst = new CGlobSet;
    pinst->m_pdef = pdef;
    pinst->m_pso = pso;
    pinst->m_bSpawn = bSpawn;
    if (pdef) {
        pinst->m_kind = pdef->m_kind;
        pinst->m_grfPassMask = pdef->m_grfPassMask;
        for (int32_t i = 0; i < pdef->m_cparamdef; ++i)
            pinst->m_aparam.push_back(SModelParam{pdef->m_aparamdef[i]});
    }
    return pinst;
}

void CGlobSet::Delete(CGlobSet *pinst)
{
    delete pinst;
}
