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

QM_DEFINE_DATA_FACTORY(SShader, kcidShader)

QM_DEFINE_DATA_FACTORY(SShaderUI, kcidShaderUI)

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
