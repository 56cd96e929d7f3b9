#include "ne/render/shaderlib.h"

#include "ne/core/hashname.h"
#include "ne/render/fxfile.h"

CShaderLibrary g_shaderlib;

void CShaderLibrary::AddEffect(SFxFile *pfxfile)
{
    const uint64_t key = uint64_t(pfxfile->m_hashName);
    m_mapEffect.Insert(FoldKey64(key), key, reinterpret_cast<uintptr_t>(pfxfile));
}

void CShaderLibrary::RemoveEffect(SFxFile *pfxfile)
{
    const uint64_t key = uint64_t(pfxfile->m_hashName);
    m_mapEffect.FRemoveValue(FoldKey64(key), key, reinterpret_cast<uintptr_t>(pfxfile));
}

SFxFile *FindShaderEffectByHash(const CShaderLibrary *plib, uint64_t hash)
{
    const uint64_t *pqw = plib->m_mapEffect.PFind(FoldKey64(hash), hash);
    return pqw ? reinterpret_cast<SFxFile *>(uintptr_t(*pqw)) : nullptr;
}

SFxFile *FindShaderEffect(const CShaderLibrary *plib, const char *pszName)
{
    return FindShaderEffectByHash(plib, uint64_t(HashName(pszName)));
}
