#include "ne/render/shader.h"

#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

#include <cstddef>

// Pack data is linked in place: the fields others read sit at fixed offsets. The record derives
// from its header, so offsetof is conditionally supported; GCC supports it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SShader, m_aslot) == 48);
static_assert(offsetof(SShader, m_asamplerdesc) == 64);
static_assert(offsetof(SShader, m_cbConstant) == 80);
static_assert(offsetof(SShader, m_pvConstant) == 88);
static_assert(offsetof(SShader, m_abRangeConstant) == 96);
static_assert(offsetof(SShader, m_qwReserved144) == 144);
#pragma GCC diagnostic pop

extern const uint32_t g_cbSShader = sizeof(SShader);
extern const uint32_t g_cbSShaderUI = sizeof(SShaderUI);

void *PvCreateSShader(void *)
{
    return PvCreateData<SShader>(kcidShader);
}

void DestroySShader(void *pv)
{
    DestroyData<SShader>(pv);
}

void *PvCreateSShaderUI(void *)
{
    return PvCreateData<SShaderUI>(kcidShaderUI);
}

void DestroySShaderUI(void *pv)
{
    DestroyData<SShaderUI>(pv);
}

void SShader::OnShaderLinked(SLoadable *pload)
{
    g_texman.RegisterShaderTextures(static_cast<SShader *>(pload));
}

void SShader::OnShaderUnlinked(SLoadable *pload)
{
    g_texman.UnregisterShaderTextures(static_cast<SShader *>(pload));
}

bool FFormatNeedsConversion(uint32_t format)
{
    return format == 0 || format == 6 || format == 7 || format == 8 || format == 14;
}
