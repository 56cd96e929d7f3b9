#pragma once

#include <cstdint>

// The NVIDIA driver service (service slot 12). The machine here has no such driver, so the
// service is absent and its callers take their paths without it; this is the part of its
// interface that they name.
namespace qv {

class IQvNvidia
{
public:
    virtual ~IQvNvidia() = default;
    // The multi-GPU (SLI) hint of a Direct3D 11 resource: kind 0 and 1 clear and set
    // inter-frame content sync. The driver's status, or the API kind - 1 when it does not apply.
    virtual int32_t SliResourceHint(void *presource, uint32_t kind) = 0;
};

} // namespace qv
