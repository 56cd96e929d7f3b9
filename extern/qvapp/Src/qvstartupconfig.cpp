#include "extern/qvapp/Src/qvstartupconfig.h"

namespace qv {

void SQvStartupConfig::ClearStrings()
{
    commandLine = {};
    registryKey = {};
    productPath = {};
    crashTag = {};
    for (std::string &text : storeParams.aText)
        text = {};
}

} // namespace qv
