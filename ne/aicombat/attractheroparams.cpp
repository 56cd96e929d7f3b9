#include "ne/aicombat/attractheroparams.h"

#include "ne/object/lo.h"

extern const uint32_t g_cbCAttractHeroParams = sizeof(CAttractHeroParams);

namespace {

constexpr float kdtRepeatNone = -1.0f;
constexpr float kdtRepeatRoute = 21.5f;

CAttractHeroParams *PNew(float dtRepeat)
{
    auto *pparams = new CAttractHeroParams(dtRepeat);
    pparams->refcount = 1;
    return pparams;
}

} // namespace

CAttractHeroParams::~CAttractHeroParams()
{
    DropObjectRef(&m_ploTarget);
}

void CAttractHeroParams::SetTarget(CLo *plo)
{
    if (m_ploTarget == plo)
        return;
    DropObjectRef(&m_ploTarget);
    TakeObjectRef(&m_ploTarget, plo);
}

CAttractHeroParams *PAttractHeroParamsNew()
{
    return PNew(kdtRepeatNone);
}

CAttractHeroParams *PAttractHeroParamsNewForRoute()
{
    return PNew(kdtRepeatRoute);
}
