#include "extern/qvapp/Src/qvthreadname.h"

#include <cstring>
#include <pthread.h>

namespace qv {

void SetThreadNameLegacy(const char *pszName)
{
    constexpr size_t kcchThreadName = 15;
    char sz[kcchThreadName + 1] = {};
    if (pszName)
        std::strncpy(sz, pszName, kcchThreadName);
    pthread_setname_np(pthread_self(), sz);
}

} // namespace qv
