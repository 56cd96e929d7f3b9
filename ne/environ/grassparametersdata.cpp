#include "ne/environ/grassparametersdata.h"

#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbSGrassParametersData = sizeof(SGrassParametersData);

void *PvCreateSGrassParametersData(void *)
{
    return PvCreateData<SGrassParametersData>(kcidGrassParametersData);
}

void DestroySGrassParametersData(void *pv)
{
    DestroyData<SGrassParametersData>(pv);
}

void SGrassParametersData::Activate(SLoadable *pload)
{
    g_texman.RegisterGrassTextures(static_cast<SGrassParametersData *>(pload));
}

void SGrassParametersData::Deactivate(SLoadable *pload)
{
    g_texman.UnregisterGrassTextures(static_cast<SGrassParametersData *>(pload));
}
