#include "ne/render/samplerindex.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr uint32_t kshiftCachedIndex = 25;
constexpr uint32_t kmaskCachedIndex = 0x7fu << kshiftCachedIndex;
constexpr uint32_t kaddrClamp = 1;

// The persistent sampler table: distinct descriptions (their cached index cleared) in the order
// they were first asked for.
std::mutex s_lockSampler;
std::map<std::array<uint32_t, 4>, int32_t> s_mapSampler;

void SetField(CSamplerDesc *pdesc, uint32_t ibit, uint32_t cbit, uint32_t value)
{
    pdesc->SetField(ibit, cbit, value);
    pdesc->m_adw[1] &= ~kmaskCachedIndex;
}

CSamplerDesc SharedSampler(uint32_t filter)
{
    CSamplerDesc desc;
    ResetSamplerDesc(&desc);
    SetSamplerFilter(&desc, filter, filter);
    SetSamplerAddress(&desc, kaddrClamp, kaddrClamp, kaddrClamp);
    return desc;
}

} // namespace

CSamplerDesc g_samplerPoint = SharedSampler(0);
CSamplerDesc g_samplerLinear = SharedSampler(1);

void ResetSamplerDesc(CSamplerDesc *pdesc)
{
    pdesc->m_adw[0] = 0x50000;
    pdesc->m_adw[1] = 0xfff000;
    pdesc->m_adw[2] = 0;
    pdesc->m_adw[3] = 0;
}

void SetSamplerAddress(CSamplerDesc *pdesc, uint32_t u, uint32_t v, uint32_t w)
{
    SetField(pdesc, 0, 3, u);
    SetField(pdesc, 3, 3, v);
    SetField(pdesc, 6, 3, w);
}

void SetSamplerFilter(CSamplerDesc *pdesc, uint32_t mag, uint32_t min)
{
    SetField(pdesc, 14, 2, mag);
    SetField(pdesc, 12, 2, min);
}

void SetSamplerBits18(CSamplerDesc *pdesc, uint32_t value)
{
    SetField(pdesc, 18, 2, value);
}

void SetSamplerBits24(CSamplerDesc *pdesc, uint32_t value)
{
    SetField(pdesc, 24, 3, value);
}

int32_t GetSamplerIndex(CSamplerDesc *pdesc)
{
    const uint32_t cached = (pdesc->m_adw[1] & kmaskCachedIndex) >> kshiftCachedIndex;
    const bool fPerFrame = (pdesc->m_adw[1] & CSamplerDesc::s_grfPerFrame) != 0;
    if (cached != 0 && !fPerFrame)
        return int32_t(cached) - 1;
    std::array<uint32_t, 4> key;
    std::memcpy(key.data(), pdesc->m_adw, sizeof(key));
    key[1] &= ~kmaskCachedIndex;
    int32_t index;
    {
        std::lock_guard<std::mutex> lock(s_lockSampler);
        index = s_mapSampler.emplace(key, int32_t(s_mapSampler.size())).first->second;
    }
    // Seven bits hold index + 1; a later index is looked up again each time.
    if (!fPerFrame && index < 0x7f - 1)
        pdesc->m_adw[1] = (pdesc->m_adw[1] & ~kmaskCachedIndex) | (uint32_t(index + 1) << kshiftCachedIndex);
    return index;
}

void InitSharedSamplers()
{
    g_samplerPoint = SharedSampler(0);
    g_samplerLinear = SharedSampler(1);
}
