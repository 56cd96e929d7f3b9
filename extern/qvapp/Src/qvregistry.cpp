#include "extern/qvapp/Src/qvregistry.h"

#include <vector>

namespace qv {

bool FQueryRegistryDword(reg::HKey hk, const char *pszName, uint32_t *pdw)
{
    uint32_t dw = 0;
    uint32_t cb = sizeof(dw);
    if (reg::QueryValue(hk, pszName, nullptr, &dw, &cb) != reg::kOk || cb != sizeof(dw))
        return false;
    *pdw = dw;
    return true;
}

bool FQueryRegistryText(reg::HKey hk, const char *pszName, std::string *pText)
{
    uint32_t type = 0;
    uint32_t cb = 0;
    if (reg::QueryValue(hk, pszName, &type, nullptr, &cb) != reg::kOk || type != reg::kTypeSz)
        return false;
    std::vector<char> buf(size_t(cb) + 1, '\0');
    if (reg::QueryValue(hk, pszName, nullptr, buf.data(), &cb) != reg::kOk)
        return false;
    *pText = buf.data();
    return true;
}

} // namespace qv
