#include "tests/ne/natives/nativeharness.h"
#include "tests/ne/script/splicetest.h"

// Kept apart from the symbol side: the script thread's signature record and the symbol table's
// share a name.
bool FRunNativeProgram(const std::string &strProgram, void (*pfnNative)(CBasic *, void *, uint32_t),
                       splicetype typeResult, void *pvResult)
{
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(strProgram, "native", reinterpret_cast<splicetest::PfnTestThunk>(pfnNative),
                                  &image);
    if (!image.PbCode())
        return false;
    CSpliceThread *pthread = splicetest::PRun(image, pvResult, typeResult);
    const bool fReturned = pthread->m_endMode == kSpliceEndReturned;
    pthread->Release();
    return fReturned;
}
