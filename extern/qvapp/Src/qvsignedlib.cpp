#include "extern/qvapp/Src/qvsignedlib.h"

#include "extern/standin/modules/modules.h"

#include <cstring>
#include <string>

namespace qv {

void *LoadSignedLibrary(const char *pszFileName)
{
    // A path in the name would let it point anywhere; only a plain file name is accepted.
    if (!pszFileName || !*pszFileName || std::strpbrk(pszFileName, "/\\") ||
        std::strcmp(pszFileName, "..") == 0 || std::strcmp(pszFileName, ".") == 0)
        return nullptr;
    const std::string path = modules::ProgramFolder() + pszFileName;
    if (!modules::FVerifySignature(path))
        return nullptr;
    return modules::Load(path);
}

} // namespace qv
