#include "ne/core/namedint.h"

SNamedInt &SNamedInt::Init(const char *psz, int32_t value)
{
    // AssignSz copies before it lets the old block go, so psz may even be the current name.
    m_name.AssignSz(psz);
    m_value = value;
    return *this;
}
