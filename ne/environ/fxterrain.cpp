#include "ne/environ/fxterrain.h"

#include "ne/reflect/classrec.h"

const uint64_t CFxTerrain::s_ahashPuddleParam[s_cPuddleParam] = {
    0x5cf3eda79066d15bull, 0x7b37c6b0183e1e97ull, 0x608596c75c981c47ull,
    0x6a049a160d0f5db5ull, 0x3410b28ba6be8772ull,
};

extern const uint32_t g_cbCFxTerrain = sizeof(CFxTerrain);

void *PvCreateCFxTerrain(void *)
{
    return PvCreateFx<CFxTerrain>();
}

void DestroyCFxTerrain(void *pv)
{
    DeleteFxObject(pv);
}

void CFxTerrain::ResolveParams()
{
    CFx::ResolveParams();
    uint8_t reg = 0xff;
    uint8_t grfStage = 0;
    FindSamplerRegister(s_hashSampler, &reg, &grfStage, nullptr);
    m_wSampler = reg == 0xff ? s_wSamplerAbsent : uint16_t(reg | uint16_t(grfStage) << 8);
    for (int i = 0; i < s_cPuddleParam; ++i) {
        int16_t slot = -1;
        m_aregPuddle[i] = FindParamSlot(s_ahashPuddleParam[i], &slot) ? slot : int16_t(-1);
    }
}
