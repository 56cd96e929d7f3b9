#include "extern/standin/soundengine/soundengine.h"

#include "ne/core/utf.h"

#include <cstdlib>
#include <string>

namespace sndeng {

constinit SPluginRegistration *g_pAKPluginList = nullptr;

void *CCountingAlloc::Malloc(size_t cb)
{
    if (cFailNext > 0) {
        --cFailNext;
        return nullptr;
    }
    void *pv = std::malloc(cb);
    cLive += pv != nullptr;
    return pv;
}

void CCountingAlloc::Free(void *pv)
{
    if (!pv)
        return;
    --cLive;
    std::free(pv);
}

void *CCountingAlloc::MallocAligned(size_t cb, size_t cbAlign)
{
    if (cFailNext > 0) {
        --cFailNext;
        return nullptr;
    }
    void *pv = std::aligned_alloc(cbAlign, (cb + cbAlign - 1) / cbAlign * cbAlign);
    cLive += pv != nullptr;
    return pv;
}

void CCountingAlloc::FreeAligned(void *pv)
{
    Free(pv);
}

CPluginRegistrar::CPluginRegistrar(SPluginRegistration *preg)
{
    preg->pNext = g_pAKPluginList;
    g_pAKPluginList = preg;
}

SPluginRegistration *PFindPlugin(int32_t type, uint32_t company, uint32_t plugin)
{
    for (SPluginRegistration *preg = g_pAKPluginList; preg; preg = preg->pNext)
        if (preg->type == type && preg->company == company && preg->plugin == plugin)
            return preg;
    return nullptr;
}

uint32_t GetIDFromString(const char16_t *pwsz)
{
    std::string str;
    if (pwsz) {
        str.resize(Utf8FromUtf16(kcchUtfNulTerminated, pwsz, 0, nullptr) + 1);
        str.resize(Utf8FromUtf16(kcchUtfNulTerminated, pwsz, str.size(), str.data()));
    }
    uint32_t hash = 0x811c9dc5;
    for (unsigned char b : str) {
        if (b >= 'A' && b <= 'Z')
            b = uint8_t(b - 'A' + 'a');
        hash = (hash * 16777619u) ^ b;
    }
    return hash;
}

} // namespace sndeng
