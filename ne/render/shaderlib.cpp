#include "ne/render/shaderlib.h"

#include "ne/core/hashname.h"
#include "ne/file/pack.h"
#include "ne/file/packticket.h"
#include "ne/render/bitmap.h"
#include "ne/render/fxfile.h"
#include "ne/script/basic.h"

CShaderLibrary g_shaderlib;

void CShaderLibrary::Destroy()
{
    ReleasePackTicket(&m_pticketShaders);
    CBasic *pbasicPack = m_ppackShaders;
    m_ppackShaders = nullptr;
    DropObjectRef(&pbasicPack);
    for (SBitmap *&pbitmap : m_apbitmapSlot)
        ReleaseBitmap(&pbitmap);
    for (CTextureView *&pview : m_apviewTexmanSlot)
        pview = nullptr;
    DestroyHashMap(&m_mapEffect);
}

void CShaderLibrary::AddEffect(SFxFile *pfxfile)
{
    const uint64_t key = uint64_t(pfxfile->m_hashName);
    m_mapEffect.Insert(FoldKey64(key), key, reinterpret_cast<uintptr_t>(pfxfile));
}

namespace {

// The node after pnode in walk order, from bucket ibucket: its chain's next, else the head of
// the next bucket that has one.
CHashMap::SNode *PnodeAfter(const CHashMap &map, int *pibucket, CHashMap::SNode *pnode)
{
    if (pnode && pnode->pNext)
        return pnode->pNext;
    while (++*pibucket < map.m_cBucket) {
        if (map.m_apBucket[*pibucket])
            return map.m_apBucket[*pibucket];
    }
    return nullptr;
}

} // namespace

void CShaderLibrary::RemoveEffect(SFxFile *pfxfile)
{
    const uint64_t key = uint64_t(pfxfile->m_hashName);
    const uint32_t hash = FoldKey64(key);
    const uint64_t value = reinterpret_cast<uintptr_t>(pfxfile);
    for (SEffectWalk *pwalk = m_pwalkFirst; pwalk; pwalk = pwalk->pwalkNext) {
        if (pwalk->pnode && pwalk->pnode->key == key && pwalk->pnode->value == value)
            pwalk->pnode = PnodeAfter(m_mapEffect, &pwalk->ibucket, pwalk->pnode);
    }
    m_mapEffect.FRemoveValue(hash, key, value);
}

void CShaderLibrary::BeginWalk(SEffectWalk *pwalk)
{
    pwalk->ibucket = -1;
    pwalk->pnode = PnodeAfter(m_mapEffect, &pwalk->ibucket, nullptr);
    pwalk->pwalkNext = m_pwalkFirst;
    m_pwalkFirst = pwalk;
}

SFxFile *CShaderLibrary::PNextEffect(SEffectWalk *pwalk)
{
    CHashMap::SNode *pnode = pwalk->pnode;
    if (!pnode)
        return nullptr;
    pwalk->pnode = PnodeAfter(m_mapEffect, &pwalk->ibucket, pnode);
    return reinterpret_cast<SFxFile *>(uintptr_t(pnode->value));
}

void CShaderLibrary::EndWalk(SEffectWalk *pwalk)
{
    for (SEffectWalk **ppwalk = &m_pwalkFirst; *ppwalk; ppwalk = &(*ppwalk)->pwalkNext) {
        if (*ppwalk == pwalk) {
            *ppwalk = pwalk->pwalkNext;
            return;
        }
    }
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
