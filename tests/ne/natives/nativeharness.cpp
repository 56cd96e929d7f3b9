#include "tests/ne/natives/nativeharness.h"

#include "ne/core/hashname.h"
#include "ne/core/heap.h"
#include "ne/file/packlinknative.h"
#include "ne/script/splicecallsite.h"
#include "ne/symbols/builtinsymbol.h"
#include "tests/ne/script/splicetest.h"

#include <gtest/gtest.h>

namespace {

} // namespace

CNativeHarness::CNativeHarness(int32_t cid, const char *pszName)
    : CNativeHarness(PBuiltinSymbolFind(cid, uint64_t(HashName(pszName)), kgrfScopeLink))
{
    EXPECT_NE(m_psym, nullptr) << pszName;
}

CNativeHarness::CNativeHarness(const SBuiltinSymbol *psym) : m_psym(psym)
{
    if (!m_psym)
        return;
    const int32_t cParam = m_psym->m_pSignature ? m_psym->m_pSignature->m_cParam : 0;
    m_aib.resize(size_t(cParam));
    m_cbBlock = CbSpliceArgBlock(m_psym->m_splicetype, m_psym->m_pSignature, m_aib.data());
    EXPECT_LE(m_cbBlock, int32_t(sizeof(m_ab)));
}

void CNativeHarness::CallDirect(CBasic *pbasic)
{
    ASSERT_NE(m_psym, nullptr);
    ASSERT_NE(m_psym->m_pfnNative, nullptr) << m_psym->m_pchzName;
    m_psym->m_pfnNative(pbasic, m_ab, m_grf);
}

bool CNativeHarness::FCallCompiled(CBasic *pbasic, const std::vector<SArg> &aryarg, splicetype typeResult,
                                   void *pvOut, int32_t cbOut, bool *pfMarshalled, PfnHandler pfn,
                                   uint32_t grfSupplied)
{
    EXPECT_NE(m_psym, nullptr);
    if (!m_psym || aryarg.size() > size_t(SCallSite::s_cEntryMax))
        return false;
    // The compiled block in the script's layout, then the object the method is called on.
    std::vector<SCallSiteEntry> aentry;
    for (const SArg &arg : aryarg)
        aentry.push_back({uint64_t(HashName(arg.strName.c_str())), arg.type, 0, 0});
    const int32_t cbCompiled = CbCallSiteLayout(typeResult, aentry.data(), int32_t(aentry.size()));
    const int32_t cbArea = (cbCompiled + 7) / 8 * 8 + 8;
    std::vector<uint8_t> abArea(size_t(cbArea), 0);
    for (size_t i = 0; i < aryarg.size(); ++i)
        std::memcpy(abArea.data() + aentry[i].m_ib, aryarg[i].ab.data(), aryarg[i].ab.size());
    std::memcpy(abArea.data() + cbArea - 8, &pbasic, sizeof(pbasic));

    const uint32_t grfCompiled = (aryarg.size() >= 32 ? ~0u : (1u << aryarg.size()) - 1) & grfSupplied;
    SCallSite *psite =
        BuildCallSite(m_psym->m_hash, true, typeResult, aentry.data(), int32_t(aentry.size()),
                      splicetype(m_psym->m_splicetype), m_psym->m_pSignature, PAllocatorCrt(), grfCompiled);
    if (psite)
        psite->m_grfSupplied = grfCompiled;
    if (pfMarshalled)
        *pfMarshalled = psite != nullptr;

    const int32_t cbResult = SpliceTypeSize(typeResult);
    // The common frame of a test function, then the call.
    std::string str = std::string("scopeframe\n.u64 0\n.u32 256\n") + "pushdata x=" + std::to_string(cbArea) +
                      " y=16\n.align 16\n.u8";
    for (uint8_t b : abArea)
        str += " " + std::to_string(b);
    str += "\n" + std::string(psite ? "ncallpacked" : "ncall") + " x=" + std::to_string(cbArea) +
           " y=" + std::to_string(VarkFromSpliceType(typeResult)) + "\n.align 8\n";
    if (psite)
        str += ".u64 " + std::to_string(uintptr_t(psite)) + "\n";
    else
        str += ".u32 " + std::to_string(grfCompiled) + "\n";
    str += ".u64 &native\n";
    if (cbArea > cbResult)
        str += "pop x=" + std::to_string(cbArea - cbResult) + "\n";
    str += "ret x=" + std::to_string(cbResult) + " y=" + std::to_string(cbResult) +
           " z=" + std::to_string(VarkFromSpliceType(typeResult)) + "\n";
    alignas(16) uint8_t abResult[64] = {};
    const bool fReturned = FRunNativeProgram(str, pfn ? pfn : m_psym->m_pfnNative, typeResult, abResult);
    if (psite)
        PAllocatorCrt()->FreeRaw(psite);
    if (pvOut && cbOut > 0)
        std::memcpy(pvOut, abResult, size_t(std::min<int32_t>(cbOut, sizeof(abResult))));
    return fReturned;
}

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
