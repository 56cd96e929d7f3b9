#include "ne/environ/grassparametersdata.h"

#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SGrassParametersData, kcidGrassParametersData)

SGrassParametersData *g_apgrassType[kcGrassType] = {};

void SGrassParametersData::Activate(SLoadable *pload)
{
    g_texman.RegisterGrassTextures(static_cast<SGrassParametersData *>(pload));
}

void SGrassParametersData::Deactivate(SLoadable *pload)
{
    g_texman.UnregisterGrassTextures(static_cast<SGrassParametersData *>(pload));
}
