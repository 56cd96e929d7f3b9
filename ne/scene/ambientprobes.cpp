#include "ne/scene/ambientprobes.h"

#include "ne/reflect/classfactory.h"

#include <cstddef>

// Pack memory images: the fields others read sit at fixed offsets. offsetof on a derived record
// is conditionally supported; GCC supports it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SAmbientLightProbes, m_aSh) == 24 && offsetof(SAmbientLightProbes, m_hashKey) == 56);
static_assert(offsetof(SSkyVisibilityProbes, m_aSkyVisSh) == 24);
static_assert(offsetof(SSkyVisibilityProbes, m_aSkyVisColorSh) == 40);
static_assert(offsetof(SSkyVisibilityProbes, m_aSkyVisWord) == 56);
static_assert(offsetof(SSkyVisibilityProbes, m_aLightId) == 72);
static_assert(offsetof(SSkyVisibilityProbes, m_hashKey) == 104);
#pragma GCC diagnostic pop
static_assert(sizeof(SProbeArray<float>) == 16);

QM_DEFINE_DATA_FACTORY(SAmbientLightProbes, kcidAmbientLightProbes)

QM_DEFINE_DATA_FACTORY(SSkyVisibilityProbes, kcidSkyVisibilityProbes)
