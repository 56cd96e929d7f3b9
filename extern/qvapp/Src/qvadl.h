#pragma once

#include <cstdint>

// The AMD driver service (service slot 11). The machine here has no such driver, so the service
// is absent and its callers take their paths without it; this is the part of its interface that
// they name.
namespace qv {

class IQvADL
{
public:
    virtual ~IQvADL() = default;
    // The multi-GPU (Crossfire) transfer hint of a Direct3D 11 resource, or the API kind - 1
    // when it does not apply.
    virtual int32_t AfrTransferHint(void *presource, uint32_t kind) = 0;
};

} // namespace qv
