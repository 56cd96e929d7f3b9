#include "ne/render/texmanlookup.h"

#include "ne/file/pack.h"
#include "ne/file/texman.h"

CTextureView *FindTexmanTexture(CPack *ppack, uint64_t hash, int32_t kind)
{
    CTextureView *pres = g_texman.PFindResource(hash);
    if (pres)
        RequestTexmanResource(ppack, hash, kind);
    return pres;
}
