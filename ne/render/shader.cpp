#include "ne/render/shader.h"

#include "ne/core/hashmap.h"
#include "ne/core/hashname.h"
#include "ne/file/texman.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"
#include "ne/reflect/classfactory.h"

#include <cstddef>
#include <mutex>

// Pack data is linked in place: the fields others read sit at fixed offsets. The record derives
// from its header, so offsetof is conditionally supported; GCC supports it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SShader, m_aslot) == 48);
static_assert(offsetof(SShader, m_asamplerdesc) == 64);
static_assert(offsetof(SShader, m_cbConstant) == 80);
static_assert(offsetof(SShader, m_pvConstant) == 88);
static_assert(offsetof(SShader, m_rangeConstant) == 96);
static_assert(offsetof(SShader, m_qwReserved144) == 144);
#pragma GCC diagnostic pop

QM_DEFINE_DATA_FACTORY(SShader, kcidShader)

QM_DEFINE_DATA_FACTORY(SShaderUI, kcidShaderUI)

namespace {

// Constant buffers shared by materials, keyed by the hash of their constant bytes alone (the
// hash is the identity). Link callbacks of several pack threads meet here: the lock covers the
// whole find-or-insert.
class CShaderConstantMap
{
public:
    ~CShaderConstantMap()
    {
        m_map.ForEach([](const CHashMap::SNode &node) { delete reinterpret_cast<SGpuRange *>(uintptr_t(node.value)); });
    }

    SGpuRange RangeFor(const void *pv, uint32_t cb)
    {
        const uint32_t hash = HashBytes997(cb, pv, 0);
        std::lock_guard<std::mutex> lock(m_lock);
        if (const uint64_t *pvalue = m_map.PFind(hash, hash))
            return *reinterpret_cast<const SGpuRange *>(uintptr_t(*pvalue));
        auto *prange = new SGpuRange;
        const int32_t id = CreateConstantBufferWithData(cb, pv);
        prange->Set(g_device.GpuAddressOf(g_device.PBufferById(id)), cb);
        prange->m_idBuffer = id;
        m_map.Insert(hash, hash, uint64_t(uintptr_t(prange)));
        return *prange;
    }

    int C()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_map.C();
    }

private:
    std::mutex m_lock;
    CHashMap m_map; // hash -> SGpuRange*, owned
};

CShaderConstantMap s_shaderconstmap;

} // namespace

int CSharedShaderConstantBuffers()
{
    return s_shaderconstmap.C();
}

void SShader::OnShaderLinked(SLoadable *pload)
{
    auto *pshader = static_cast<SShader *>(pload);
    // A negative length from a damaged pack counts as none: nothing is read.
    if (pshader->m_cbConstant > 0 && pshader->m_pvConstant)
        pshader->m_rangeConstant = s_shaderconstmap.RangeFor(pshader->m_pvConstant, uint32_t(pshader->m_cbConstant));
    else
        pshader->m_rangeConstant = SGpuRange{};
    g_texman.RegisterShaderTextures(pshader);
}

void SShader::OnShaderUnlinked(SLoadable *pload)
{
    g_texman.UnregisterShaderTextures(static_cast<SShader *>(pload));
}

bool FFormatNeedsConversion(uint32_t format)
{
    return format == 0 || format == 6 || format == 7 || format == 8 || format == 14;
}
